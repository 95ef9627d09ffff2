// The singleton bases, the mediator base and the delayed calls helper.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/engine/Mediator.h"
#include "platform/engine/ProtectedSingleton.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/WaitTimeHelper.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace vorlix::singletontest {

using testing::EngineTest;

// Checks four ways of getting at a component by its type. Instance() looks in the engine and
// creates an object when it finds none; GetInstance() does so too, but throws when there are two
// and makes its object survive scene loads. The protected variant looks and logs an error but
// creates nothing, and a mediator looks on its own object alone. In each case a target that was
// destroyed must not be handed out again, which is why the tests destroy, run a frame and ask once
// more. The fixture is EngineTest under another name.
class Service : public SingletonBehaviour<Service> {};
class BaseService : public SingletonBehaviour<BaseService> {};
class SpecialService : public BaseService {};
class Helper : public Singleton<Helper> {};
class Hidden : public ProtectedSingleton<Hidden> {
public:
    // Forwards to the base's accessor so that the test can call it from outside the class; Put
    // does the same for the setter.
    static Hidden* Peek() { return instance(); }
    static void Put(Hidden* value) { setInstance(value); }
};
class Panel : public Component {};
class PanelMediator : public Mediator<Panel> {
public:
    Panel* target() { return Target(); }
};

using SingletonTest = EngineTest;

TEST_F(SingletonTest, InstanceCreatesOneObjectAndLooksAgainOnceItIsDestroyed) {
    Service& first = Service::Instance();
    EXPECT_EQ(first.gameObject().name(), "Service");
    EXPECT_EQ(&Service::Instance(), &first);
    EXPECT_EQ(mEngine.FindObjectsOfType<Service>().size(), 1u);

    // Added while the first one is in use, so it is ignored until that one is destroyed. Then the
    // search finds it and nothing new is created.
    Service& placed = mEngine.CreateObject("placed").AddComponent<Service>();
    EXPECT_EQ(&Service::Instance(), &first) << "duplicates are not looked for";
    Destroy(first.gameObject());
    Frames(1);
    EXPECT_EQ(&Service::Instance(), &placed);

    // Destroys the component but not the object "placed". With no Service left, the next call
    // makes a new object, as its name shows.
    Destroy(placed);
    Frames(1);
    Service& fresh = Service::Instance();
    EXPECT_EQ(fresh.gameObject().name(), "Service");
    EXPECT_TRUE(fresh.created());
    EXPECT_FALSE(fresh.gameObject().survivesSceneLoad());
}

TEST_F(SingletonTest, InstanceFindsSubclassesAndIsNotKeptAcrossSceneLoads) {
    mEngine.RegisterScene(
        "a", [](Scene& scene) { scene.CreateObject("special").AddComponent<SpecialService>(); });
    ASSERT_TRUE(mEngine.LoadScene("a"));
    Ref<BaseService> first = &BaseService::Instance();
    EXPECT_NE(dynamic_cast<SpecialService*>(first.get()), nullptr);
    // Loading the same scene again replaces its objects, so the Ref to the first one must read
    // none.
    ASSERT_TRUE(mEngine.LoadScene("a"));
    EXPECT_FALSE(first);
    BaseService& second = BaseService::Instance();
    EXPECT_TRUE(second.created());
    // The name proves that the object placed by the scene was found; a created one would be named
    // after the class.
    EXPECT_EQ(second.gameObject().name(), "special");
    EXPECT_EQ(mEngine.FindObjectsOfType<BaseService>().size(), 1u);
}

TEST_F(SingletonTest, GetInstanceRefusesTwoAndCreatesASurvivorWhenThereIsNone) {
    Helper& one = mEngine.CreateObject("one").AddComponent<Helper>();
    Helper& two = mEngine.CreateObject("two").AddComponent<Helper>();
    try {
        // Expected to throw; the line after it is reached, and reports a failure, when it does
        // not.
        Helper::GetInstance();
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "More than 1 instance of singleton class!");
    }
    Destroy(one);
    Frames(1);
    EXPECT_EQ(&Helper::GetInstance(), &two) << "nothing was cached by the failed call";

    Destroy(two);
    Frames(1);
    mEngine.RegisterScene("next", [](Scene&) {});
    Helper& created = Helper::GetInstance();
    // The object carries the class name with its namespaces, unlike the plain "Service" above.
    EXPECT_EQ(created.gameObject().name(), "vorlix::singletontest::Helper");
    EXPECT_TRUE(created.gameObject().survivesSceneLoad());
    ASSERT_TRUE(mEngine.LoadScene("next"));
    // The load in between left this object alone, so the same instance comes back and no second
    // one is made.
    EXPECT_EQ(&Helper::GetInstance(), &created);
    EXPECT_EQ(mEngine.FindObjectsOfType<Helper>().size(), 1u);
}

TEST_F(SingletonTest, ProtectedInstanceIsLoggedAndNoneWhenMissing) {
    {
        LogCapture log;
        EXPECT_EQ(Hidden::Peek(), nullptr);
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "Instance of vorlix::singletontest::Hidden not found!"));
        EXPECT_EQ(mEngine.FindObjectOfType<Hidden>(), nullptr) << "nothing is created";
    }
    Hidden& a = mEngine.CreateObject("a").AddComponent<Hidden>();
    Hidden& b = mEngine.CreateObject("b").AddComponent<Hidden>();
    // Two instances are no error here: the first one is returned.
    EXPECT_EQ(Hidden::Peek(), &a);
    // A value set by hand takes precedence over the search until it is destroyed, after which the
    // search finds a again.
    Hidden::Put(&b);
    EXPECT_EQ(Hidden::Peek(), &b);
    Destroy(b);
    Frames(1);
    EXPECT_EQ(Hidden::Peek(), &a);
}

TEST_F(SingletonTest, MediatorTargetIsOnItsOwnObject) {
    GameObject& left = mEngine.CreateObject("left");
    Panel& leftPanel = left.AddComponent<Panel>();
    PanelMediator& leftMediator = left.AddComponent<PanelMediator>();
    GameObject& right = mEngine.CreateObject("right");
    PanelMediator& rightMediator = right.AddComponent<PanelMediator>();
    EXPECT_EQ(leftMediator.target(), &leftPanel);
    // The left object does have a Panel, so a search across the engine would wrongly find one
    // here.
    EXPECT_EQ(rightMediator.target(), nullptr) << "never another object's target";

    Panel& rightPanel = right.AddComponent<Panel>();
    // The earlier empty answer must not stick: a target added later is found.
    EXPECT_EQ(rightMediator.target(), &rightPanel);
    Destroy(rightPanel);
    Frames(1);
    EXPECT_EQ(rightMediator.target(), nullptr);
}

TEST_F(SingletonTest, ScheduledCallsRunOnGameTimeOnTheSurvivingHelper) {
    mEngine.RegisterScene("next", [](Scene&) {});
    int calls = 0;
    // 0.5 s is 30 frames of 1/60 s, so the count is still 0 after 29 frames and becomes 1 in the
    // next.
    WaitTimeHelper::ScheduleNewFunctionCall(0.5, [&calls] { ++calls; });
    // An empty function is accepted; its time passes within the 29 frames below without upsetting
    // the other call.
    WaitTimeHelper::ScheduleNewFunctionCall(0.1, nullptr);
    EXPECT_TRUE(WaitTimeHelper::GetInstance().gameObject().survivesSceneLoad());
    // Loaded while the call is still waiting, so the call is lost unless the helper survives.
    ASSERT_TRUE(mEngine.LoadScene("next"));
    Frames(29);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(60);
    // Another second of frames leaves the count at 1: a scheduled call runs once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mEngine.FindObjectsOfType<WaitTimeHelper>().size(), 1u);
}

}  // namespace vorlix::singletontest
