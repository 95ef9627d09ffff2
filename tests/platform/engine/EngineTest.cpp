// Objects, components, scenes and the frame, driven frame by frame through the headless runner.
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transient.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace vorlix {
namespace {

using testing::DrawMarker;
using testing::EngineTest;
using testing::Journal;
using testing::Probe;
using testing::Scripted;

// Steps an engine frame by frame and compares an ordered list of strings with the expected one.
// Probe components push "label.hook" entries into the fixture's mJournal, Scripted components run
// a lambda from inside a frame, and Take() swaps the list out, so a comparison covers what
// happened since the previous Take(). A Take() whose result is dropped clears setup entries and
// can't be removed without changing the next comparison. The empty component classes serve lookups
// by type, while Holder and Fragile serve template copies. Several tests build a second Engine in
// an inner scope to watch it shut down.
class Base : public Component {};
class Derived : public Base {};
class Other : public Component {};

// A component whose scene-set values and Refs a template copy carries over.
class Holder : public Component {
public:
    int value = 0;
    // Points at an object inside the template, so a copy has to hold its own kid here and not the
    // template's.
    Ref<GameObject> child;
    Ref<Probe> probe;
    // Points outside the copied tree, so a copy is expected to keep the very same target.
    Ref<GameObject> outside;
    // Transient keeps this out of the copy: the template's vector holds one entry and the copy's
    // is expected empty.
    Transient<std::vector<int>> cache;
};

TEST_F(EngineTest, SceneLoadCreatesAllBeforeActivatingAndStartsBeforeTheFirstFrame) {
    // The check at the end of the builder needs an empty journal, so the hooks of these objects
    // have to wait until the builder has returned. That is also why c can be switched off here
    // before its probe could be activated.
    mEngine.RegisterScene("level", [this](Scene& scene) {
        GameObject& a = scene.CreateObject("a");
        a.AddComponent<Probe>(mJournal, "A");
        scene.CreateObject("b", &a).AddComponent<Probe>(mJournal, "B");
        GameObject& c = scene.CreateObject("c");
        c.SetActive(false);
        c.AddComponent<Probe>(mJournal, "C");
        EXPECT_TRUE(mJournal.empty()) << "nothing is created while the builder runs";
    });
    // Its entry lands after the last activation and before the first start, which fixes when
    // listeners are called.
    mEngine.OnSceneLoaded.Add(
        [this](Scene& scene) { mJournal.push_back("loaded " + scene.name()); });

    ASSERT_TRUE(mEngine.LoadScene("level"));
    EXPECT_EQ(mEngine.activeScene().name(), "level");
    // C is created although its object is inactive, but it gets no activation. The three created
    // entries come before the first activated one, so a hook run on activation can rely on its
    // neighbours having been created.
    EXPECT_EQ(Take(), (Journal{"A.created", "B.created", "C.created", "A.activated", "B.activated",
                               "loaded level"}));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.start", "B.start", "A.frame", "B.frame"}));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"A.frame", "B.frame"}));

    mEngine.FindObject("c")->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"C.activated"}));
    Frames(1);
    // C gets its start ahead of the others' frame hooks and its own first frame in the same pass.
    EXPECT_EQ(Take(), (Journal{"C.start", "A.frame", "B.frame", "C.frame"}));

    // The component's own switch: no frames, no second start.
    Probe& b = *mEngine.FindObject("b")->GetComponent<Probe>();
    // Switching off the component leaves its object active, hence the two different answers below.
    b.setEnabled(false);
    EXPECT_FALSE(b.isActiveAndEnabled());
    EXPECT_TRUE(b.gameObject().activeInHierarchy());
    Frames(1);
    b.setEnabled(true);
    Frames(1);
    // B comes back between A and C, so switching a component off and on does not move it to the
    // end of the order.
    EXPECT_EQ(Take(), (Journal{"B.deactivated", "A.frame", "C.frame", "B.activated", "A.frame",
                               "B.frame", "C.frame"}));

    // An inactive parent takes its children with it; a disabled component stays quiet.
    b.setEnabled(false);
    // Drops the B.deactivated entry just written, so that the last comparison shows the parent's
    // switch alone.
    Take();
    GameObject& a = *mEngine.FindObject("a");
    a.SetActive(false);
    EXPECT_FALSE(b.gameObject().activeInHierarchy());
    // activeSelf is the object's own switch and stays on; activeInHierarchy also takes the parents
    // into account.
    EXPECT_TRUE(b.gameObject().activeSelf());
    a.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"A.deactivated", "A.activated"}));
}

TEST_F(EngineTest, ComponentsMadeAtRunTimeAreCreatedAtOnceAndStartInTheNextFrame) {
    GameObject& host = mEngine.CreateObject("host");
    int made = 0;
    host.AddComponent<Scripted>().onFrame = [&](Scripted&) {
        // Spawns in the first frame alone; without the counter the second frame would add another
        // probe and its entries.
        if (made++ == 0) {
            mEngine.CreateObject("spawned").AddComponent<Probe>(mJournal, "P");
            mJournal.push_back("spawned");
        }
    };
    Frames(1);
    // Both hooks come before "spawned", so they ran inside AddComponent. There is no P.start yet,
    // because the object was made from a frame hook, after this frame's starts.
    EXPECT_EQ(Take(), (Journal{"P.created", "P.activated", "spawned"}));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"P.start", "P.frame"}));

    // Started by another's OnStart: starts in the same pass and gets this frame.
    GameObject& late = mEngine.CreateObject("late");
    // Switched off before the probe is added, so that L is created here but not activated until
    // the starter turns it on.
    late.SetActive(false);
    late.AddComponent<Probe>(mJournal, "L");
    mEngine.CreateObject("starter").AddComponent<Scripted>().onStart = [&](Scripted&) {
        late.SetActive(true);
    };
    Take();
    Frames(1);
    // L.start stands before P.frame: a component activated during the starts still joins them, and
    // the frame hooks wait until they are through.
    EXPECT_EQ(Take(), (Journal{"L.activated", "L.start", "P.frame", "L.frame"}));
}

TEST_F(EngineTest, FindsByTypeIncludingSubclassesButNeverTemplates) {
    GameObject& x = mEngine.CreateObject("x");
    Other& other = x.AddComponent<Other>();
    Derived& derived = x.AddComponent<Derived>();
    GameObject& y = mEngine.CreateObject("y");
    y.SetActive(false);
    Base& base = mEngine.CreateObject("inner", &y).AddComponent<Base>();
    mEngine.CreateTemplate("template").AddComponent<Base>();

    // Derived satisfies a search for Base. The other match sits on "inner", made later and under
    // an inactive parent, so the first result is the one on x.
    EXPECT_EQ(mEngine.FindObjectOfType<Base>(), &derived);
    EXPECT_EQ(mEngine.FindObjectOfType<Derived>(), &derived);
    EXPECT_EQ(mEngine.FindObjectsOfType<Base>(), (std::vector<Base*>{&derived, &base}));
    // Passing false leaves out inactive objects. "inner" is on by itself but lies under y, which
    // is off, so its component drops out.
    EXPECT_EQ(mEngine.FindObjectsOfType<Base>(false), (std::vector<Base*>{&derived}));
    // Asked through a component, the lookup covers the object that component is on, siblings
    // included.
    EXPECT_EQ(other.GetComponent<Base>(), &derived);
    EXPECT_EQ(other.GetComponent<Other>(), &other);
    // Looks at y itself and not below it, so the Base on its child is not seen.
    EXPECT_EQ(y.GetComponent<Base>(), nullptr);
    // The true argument admits inactive objects, which is needed here because y and therefore
    // "inner" are inactive.
    EXPECT_EQ(y.GetComponentInChildren<Base>(true), &base);
    // The upward search begins with the object itself, so it finds its own component before it
    // looks at a parent.
    EXPECT_EQ(base.gameObject().GetComponentInParent<Base>(), &base);
    EXPECT_EQ(mEngine.FindObject("inner"), &base.gameObject());
    EXPECT_EQ(mEngine.FindObject("inner", false), nullptr);
    EXPECT_EQ(mEngine.FindObject("template"), nullptr);

    // Survivors are found too.
    GameObject& kept = mEngine.CreateObject("kept");
    Other& keptOther = kept.AddComponent<Other>();
    kept.setSurvivesSceneLoad(true);
    EXPECT_EQ(mEngine.FindObjectsOfType<Other>(), (std::vector<Other*>{&other, &keptOther}));
}

TEST_F(EngineTest, TemplateCopyCarriesChildrenComponentsAndInnerRefs) {
    GameObject& outsider = mEngine.CreateObject("outsider");
    GameObject& parent = mEngine.CreateObject("parent");
    GameObject& original = mEngine.CreateTemplate("piece");
    Holder& holder = original.AddComponent<Holder>();
    GameObject& kid = original.CreateChild("kid");
    Probe& kidProbe = kid.AddComponent<Probe>(mJournal, "K");
    // With the kid off, its copy is created but not activated, which lets the test turn it on
    // later and watch that step apart.
    kid.SetActive(false);
    holder.value = 7;
    holder.child = &kid;
    holder.probe = &kidProbe;
    holder.outside = &outsider;
    holder.cache.push_back(1);
    EXPECT_TRUE(kid.isTemplate());
    // Components on a template get no created hook; that is left to the copies.
    EXPECT_FALSE(kidProbe.created());

    // Passing a component copies its whole object, children included, and returns the matching
    // component of the copy rather than the object.
    Holder& copyHolder = mEngine.Instantiate(holder, &parent);
    GameObject& copy = copyHolder.gameObject();
    EXPECT_EQ(Take(), (Journal{"K.created"})) << "created at once; the copied child is inactive";
    EXPECT_FALSE(copy.isTemplate());
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(copy.name(), "piece");
    ASSERT_EQ(copy.childCount(), 1u);
    GameObject& copyKid = copy.child(0);
    EXPECT_EQ(copyKid.name(), "kid");
    EXPECT_FALSE(copyKid.activeSelf());
    EXPECT_EQ(copyHolder.value, 7);
    EXPECT_EQ(copyHolder.child.get(), &copyKid);
    // The Ref to a component is redirected just as the Ref to an object is: it names the probe on
    // the copied kid.
    EXPECT_EQ(copyHolder.probe.get(), copyKid.GetComponent<Probe>());
    EXPECT_EQ(copyHolder.outside.get(), &outsider);
    EXPECT_TRUE(copyHolder.cache.empty());
    EXPECT_TRUE(copyHolder.created());
    EXPECT_TRUE(copyHolder.isActiveAndEnabled());

    // Reaches the copy alone: the journal gets one K.activated, and the template's own probe stays
    // uncreated.
    copyKid.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"K.activated"}));
    EXPECT_FALSE(kidProbe.created()) << "the template itself stays untouched";
    EXPECT_EQ(holder.child.get(), &kid);

    // A second copy is its own object; copying at the root puts it in the active scene.
    GameObject& second = mEngine.Instantiate(original);
    EXPECT_EQ(second.parent(), nullptr);
    EXPECT_NE(second.GetComponent<Holder>(), &copyHolder);
    // Two copies exist by now, and the template's own Holder is not counted.
    EXPECT_EQ(mEngine.FindObjectsOfType<Holder>().size(), 2u);
}

// Its copy constructor fails when told to.
class Fragile : public Component {
public:
    // Has to be spelled out, because declaring a copy constructor suppresses the implicit default
    // one, and AddComponent<Fragile>() passes no arguments.
    Fragile() = default;
    // Names the base explicitly; a hand-written copy constructor that leaves it out would
    // default-construct Component instead of copying it.
    Fragile(const Fragile& other) : Component(other) {
        if (sFail) {
            throw std::runtime_error("no copy");
        }
    }
    // Static because the copy is made inside Instantiate, where the test has no instance to set it
    // on. It is shared by the whole class, so it has to go back to false after use.
    static inline bool sFail = false;
};

TEST_F(EngineTest, AFailedCopyLeavesNothingBehind) {
    GameObject& original = mEngine.CreateTemplate("piece");
    original.AddComponent<Probe>(mJournal, "P");
    // The failing component sits on the child, so the copy breaks below the root and there is a
    // root to clean up.
    original.CreateChild("kid").AddComponent<Fragile>();
    Fragile::sFail = true;
    EXPECT_THROW(mEngine.Instantiate(original), std::runtime_error);
    Fragile::sFail = false;
    // Nothing half-made may stay in the scene. The empty journal after the next frame adds that no
    // hook of the broken copy ran, neither created nor destroyed.
    EXPECT_EQ(mEngine.activeScene().rootCount(), 0u);
    Frames(1);
    EXPECT_TRUE(mJournal.empty());
    // The same template has to remain usable after the failure, and gives a normal copy once the
    // switch is off.
    mEngine.Instantiate(original);
    EXPECT_EQ(Take(), (Journal{"P.created", "P.activated"}));
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject& parent = mEngine.CreateObject("parent");
    parent.AddComponent<Probe>(mJournal, "P");
    GameObject& child = parent.CreateChild("child");
    child.AddComponent<Probe>(mJournal, "C");
    GameObject& loose = mEngine.CreateObject("loose");
    Probe& looseProbe = loose.AddComponent<Probe>(mJournal, "L");
    loose.AddComponent<Other>();
    // After the frame that destroys them, the references to parent, child and looseProbe no longer
    // name live objects. These Refs are what the test may still ask.
    Ref<GameObject> parentRef = &parent;
    Ref<GameObject> childRef = &child;
    Ref<Probe> looseRef = &looseProbe;
    // Gets the three starts and first frames out of the way, so that the next list holds the
    // destruction alone.
    Frames(1);
    Take();

    // Asked for in the frame, child first: both still run in it, then go once each.
    mEngine.CreateObject("killer").AddComponent<Scripted>().onStart = [&](Scripted&) {
        Destroy(child);
        Destroy(parent);
        // Takes a component, not an object, so "loose" itself must stay.
        Destroy(looseProbe);
        EXPECT_TRUE(parent.destroyPending());
        mJournal.push_back("asked");
    };
    Frames(1);
    // Deactivations for the whole batch come before the first destroyed entry. Within each group
    // the parent precedes its child, although the child was asked for first.
    EXPECT_EQ(Take(),
              (Journal{"asked", "P.frame", "C.frame", "L.frame", "P.deactivated", "C.deactivated",
                       "L.deactivated", "P.destroyed", "C.destroyed", "L.destroyed"}));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(looseRef.get(), nullptr);
    EXPECT_EQ(mEngine.FindObject("parent"), nullptr);
    EXPECT_EQ(loose.componentCount(), 1u) << "only the component went";
    // A further frame must add nothing, so no request is carried out twice.
    Frames(1);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(EngineTest, ReparentingFollowsTheNewParentsActivity) {
    GameObject& shelf = mEngine.CreateObject("shelf");
    GameObject& hidden = mEngine.CreateObject("hidden");
    hidden.SetActive(false);
    GameObject& item = shelf.CreateChild("item");
    item.AddComponent<Probe>(mJournal, "I");
    GameObject& other = shelf.CreateChild("other");
    Take();

    item.SetParent(&hidden);
    EXPECT_EQ(item.parent(), &hidden);
    EXPECT_EQ(shelf.childCount(), 1u);
    EXPECT_FALSE(item.activeInHierarchy());
    // Makes the item a root object. Its own switch was never turned off, so leaving the hidden
    // parent is enough to activate it again.
    item.SetParent(nullptr);
    EXPECT_EQ(item.parent(), nullptr);
    EXPECT_TRUE(item.activeInHierarchy());
    EXPECT_EQ(Take(), (Journal{"I.deactivated", "I.activated"}));

    // Moving under a parent appends: "other" moved up to index 0 when the item left, so the item
    // returns at index 1 and not at its old place.
    item.SetParent(&shelf);
    EXPECT_EQ(item.siblingIndex(), 1u);
    item.SetAsFirstSibling();
    EXPECT_EQ(&shelf.child(0), &item);
    EXPECT_EQ(shelf.FindChild("other"), &other);

    LogCapture log;
    // The item is a child of the shelf at this point, so this would close a loop. The call is
    // refused with one logged error and the shelf keeps having no parent.
    shelf.SetParent(&item);
    EXPECT_EQ(shelf.parent(), nullptr) << "an object never goes under its own child";
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(EngineTest, SceneLoadAskedForInAFrameHappensAtItsEndAndSurvivorsStay) {
    mEngine.RegisterScene("one", [this](Scene& scene) {
        GameObject& keeper = scene.CreateObject("keeper");
        keeper.AddComponent<Probe>(mJournal, "K");
        // Marked while the scene is being built; the later load of "two" then leaves it in place.
        keeper.setSurvivesSceneLoad(true);
        scene.CreateObject("local").AddComponent<Probe>(mJournal, "L");
    });
    mEngine.RegisterScene("two", [this](Scene& scene) {
        scene.CreateObject("newcomer").AddComponent<Probe>(mJournal, "N");
    });
    mEngine.OnSceneLoaded.Add(
        [this](Scene& scene) { mJournal.push_back("loaded " + scene.name()); });
    // Called between frames, so the scene is there on return. The call made from inside a frame
    // further down is only noted and carried out when the frame ends.
    ASSERT_TRUE(mEngine.LoadScene("one"));
    Frames(1);
    // Held as a Ref so that the check after the second load can tell whether the object survived.
    Ref<GameObject> keeper = mEngine.FindObject("keeper");
    EXPECT_TRUE(keeper->survivesSceneLoad());
    Take();

    GameObject& trigger = mEngine.CreateObject("trigger");
    trigger.AddComponent<Scripted>().onStart = [this](Scripted&) {
        EXPECT_TRUE(mEngine.LoadScene("two"));
        EXPECT_TRUE(mEngine.sceneLoadPending());
        EXPECT_EQ(mEngine.activeScene().name(), "one");
        mJournal.push_back("asked");
    };
    Frames(1);
    // K and L still get their frame after the request. Then L goes before N is created, so the two
    // scenes' objects do not overlap, and K shows neither a deactivation nor a new activation.
    EXPECT_EQ(Take(), (Journal{"asked", "K.frame", "L.frame", "L.deactivated", "L.destroyed",
                               "N.created", "N.activated", "loaded two"}));
    EXPECT_EQ(mEngine.activeScene().name(), "two");
    EXPECT_FALSE(mEngine.sceneLoadPending());
    EXPECT_TRUE(keeper);
    EXPECT_EQ(mEngine.FindObject("local"), nullptr);
    EXPECT_EQ(mEngine.FindObject("trigger"), nullptr);
    Frames(1);
    // There is no K.start here: the survivor carries on and does not start again in the new scene.
    EXPECT_EQ(Take(), (Journal{"N.start", "K.frame", "N.frame"}));

    LogCapture log;
    // An unknown name returns false, logs an error and leaves the current scene running.
    EXPECT_FALSE(mEngine.LoadScene("nowhere"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: there is no scene named \"nowhere\""));
    EXPECT_EQ(mEngine.activeScene().name(), "two");
}

TEST_F(EngineTest, RefReadsNoneOnceItsTargetIsDestroyedOrItsEngineIsGone) {
    Ref<Base> base;
    EXPECT_FALSE(base);
    Ref<Derived> derived;
    {
        // A second engine in its own scope, so that it is destroyed while the Refs declared
        // outside are still alive.
        Engine engine;
        derived = &engine.CreateObject("d").AddComponent<Derived>();
        // A Ref to a derived type converts to a Ref to its base and names the same component.
        base = derived;
        EXPECT_EQ(base.get(), derived.get());
        Ref<Derived> copy = derived;
        EXPECT_TRUE(copy == derived);
        // A new object in the freed place is not the old one.
        Destroy(derived->gameObject());
        // Destruction waits for the end of a frame, so one has to run; it needs no time to pass.
        engine.RunFrame(0.0);
        EXPECT_FALSE(derived);
        // Points derived at the new component while base keeps its old target, so the two must now
        // differ.
        derived = &engine.CreateObject("e").AddComponent<Derived>();
        EXPECT_FALSE(base);
        EXPECT_TRUE(derived);
    }
    EXPECT_FALSE(derived);
}

TEST_F(EngineTest, FrameRunsItsStepsInOrder) {
    mEngine.AddSystem(std::make_unique<DrawMarker>(mJournal));
    GameObject& object = mEngine.CreateObject("o");
    Scripted& scripted = object.AddComponent<Scripted>();
    scripted.onStart = [this](Scripted&) { mJournal.push_back("start"); };
    // Lives outside the lambda so that the handle can be checked after its component has gone.
    TimerHandle call;
    scripted.onFrame = [this, &call](Scripted& self) {
        mJournal.push_back("frame");
        // The delay is zero, yet no "timed" entry is expected in this frame or the next: the owner
        // is destroyed at the end of this one.
        call = self.CallAfter(0.0, [this] { mJournal.push_back("timed"); });
        Destroy(self.gameObject());
    };
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"start", "frame", "draw"}));
    EXPECT_FALSE(call.pending()) << "its component is gone";
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"draw"})) << "a call of a destroyed component does not run";
}

TEST_F(EngineTest, AFailingHookIsLoggedAndTheFrameGoesOn) {
    mEngine.CreateObject("faulty").AddComponent<Scripted>().onFrame = [](Scripted&) {
        throw std::runtime_error("broken");
    };
    mEngine.CreateObject("fine").AddComponent<Probe>(mJournal, "F");
    LogCapture log;
    Frames(2);
    // One error for each of the two frames, so a component that throws is not switched off and is
    // called again.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scripted.OnFrame on \"faulty\" failed: broken"));
    EXPECT_EQ(Take(), (Journal{"F.created", "F.activated", "F.start", "F.frame", "F.frame"}));
}

TEST_F(EngineTest, ShutdownDeactivatesAndDestroysEveryObject) {
    // Has to be declared before the engine's scope, because the engine's destructor still writes
    // into it.
    Journal journal;
    {
        Engine engine;
        engine.CreateObject("plain").AddComponent<Probe>(journal, "P");
        GameObject& kept = engine.CreateObject("kept");
        kept.AddComponent<Probe>(journal, "K");
        kept.setSurvivesSceneLoad(true);
        GameObject& off = engine.CreateObject("off");
        // Its deactivation happens here and is cleared below, so at shutdown O is expected to
        // report destroyed alone.
        off.AddComponent<Probe>(journal, "O").setEnabled(false);
        journal.clear();
    }
    // Sorting drops the order across objects from the check; what counts is which entries appear
    // and how often.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Journal{"K.deactivated", "K.destroyed", "O.destroyed", "P.deactivated",
                                "P.destroyed"}));
}

TEST_F(EngineTest, ClockCountsGameRealAndElapsedTime) {
    Frames(3);
    // The runner passes 1/60 s for each frame, so three frames make 0.05 s.
    EXPECT_DOUBLE_EQ(mEngine.time().gameTime(), 3.0 / 60.0);
    EXPECT_FLOAT_EQ(mEngine.time().elapsed(), 1.0f / 60.0f);
    EXPECT_DOUBLE_EQ(mEngine.time().realTime(), 3.0 / 60.0);
    EXPECT_EQ(mEngine.frameCount(), 3u);

    // Paused game time; real time goes on.
    mRunner.clock().Advance(0.5);
    // The frame is told that no time passed while the clock moved 0.5 s: game time stays at 0.05 s
    // and real time reads 0.55 s.
    mEngine.RunFrame(0.0);
    EXPECT_DOUBLE_EQ(mEngine.time().gameTime(), 3.0 / 60.0);
    EXPECT_DOUBLE_EQ(mEngine.time().realTime(), 3.0 / 60.0 + 0.5);

    // A measured frame after a stall counts at most maxElapsed.
    mRunner.clock().Advance(2.0);
    // Without an argument the frame measures its time from the clock, which has just jumped by 2
    // s.
    mEngine.RunFrame();
    EXPECT_FLOAT_EQ(mEngine.time().elapsed(), static_cast<float>(mEngine.time().maxElapsed()));
}

TEST_F(EngineTest, HeadlessRunnerStopsAfterTheFrameInWhichQuitWasAsked) {
    int frames = 0;
    mEngine.CreateObject("quitter").AddComponent<Scripted>().onFrame = [&](Scripted&) {
        if (++frames == 5) {
            mEngine.RequestQuit();
        }
    };
    // The request comes during the fifth frame, and that frame is completed and counted.
    EXPECT_EQ(mRunner.RunUntilQuit(), 5);
    // The quit request stays in force, so a later run makes no frames at all.
    EXPECT_EQ(mRunner.Run(10), 0);
    EXPECT_EQ(frames, 5);

    // Needs a fresh engine, since the fixture's has already been asked to quit. At 0.5 s a frame,
    // four frames make 2.0 s and one second takes two frames.
    Engine engine;
    HeadlessRunner runner(engine, 0.5);
    EXPECT_EQ(runner.Run(4), 4);
    EXPECT_DOUBLE_EQ(engine.time().gameTime(), 2.0);
    EXPECT_EQ(runner.RunSeconds(1.0), 2);
}

}  // namespace
}  // namespace vorlix
