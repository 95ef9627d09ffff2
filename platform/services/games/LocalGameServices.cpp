#include "platform/services/games/LocalGameServices.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/services/games/LeaderboardScreen.h"

namespace vorlix {
namespace {

constexpr const char* SIGN_IN = "Game services sign-in: ";
constexpr const char* SAVED_GAMES = "Saved games: ";
constexpr const char* INSTALL_ID_KEY = "installId";
// Conflict copies resolved in one open before it gives up (a copy that cannot be removed
// would otherwise be offered for ever).
constexpr int MAX_CONFLICT_ROUNDS = 16;

// The account's user name: what the player is called on the leaderboard.
std::string ProfileName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name &&
                                                       *entry->pw_name != '\0') {
        return entry->pw_name;
    }
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        return user;
    }
    return {};
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

std::string RandomId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string id;
    for (int i = 0; i < 12; ++i) {
        id += "0123456789abcdef"[digit(device)];
    }
    return id;
}

}  // namespace

LocalGameServices::LocalGameServices(Settings settings) : mSettings(std::move(settings)) {}

LocalGameServices::~LocalGameServices() = default;

void LocalGameServices::Initialize(const Configuration& configuration) {
    mInitialized = true;
    mSavedGames = configuration.savedGames;
}

void LocalGameServices::Authenticate(Completion onDone) {
    if (!mInitialized) {
        Log::Error(std::string(SIGN_IN) + "the services are not initialised");
        Post([onDone = std::move(onDone)] {
            if (onDone) onDone(false);
        });
        return;
    }
    if (mAuthenticated) {
        Post([onDone = std::move(onDone)] {
            if (onDone) onDone(true);
        });
        return;
    }
    // Presses during a pending sign-in share its answer.
    mSignInWaiting.push_back(std::move(onDone));
    if (mSignInPending) {
        return;
    }
    mSignInPending = true;
    Post(
        [this] {
            std::string reason;
            const bool success = SignInNow(reason);
            if (!success) {
                Log::Warning(std::string(SIGN_IN) + "failed: " + reason);
            }
            mSignInPending = false;
            std::vector<Completion> waiting = std::move(mSignInWaiting);
            mSignInWaiting.clear();
            for (Completion& done : waiting) {
                if (done) done(success);
            }
        },
        mSettings.signInDelaySeconds);
}

bool LocalGameServices::SignInNow(std::string& reason) {
    const bool refused = mSignInOverride ? !*mSignInOverride : mSettings.signInFails;
    if (refused) {
        reason = "refused by the configuration (\"signIn\": \"fail\")";
        return false;
    }
    const std::string name = ProfileName();
    if (name.empty()) {
        reason = "the user's profile cannot be read";
        return false;
    }
    if (!mStore || !mStore->isOpen()) {
        mStore = std::make_unique<LeaderboardStore>(mSettings.dataDir);
    }
    if (!mStore->isOpen()) {
        reason = "the store " + mStore->filePath().string() + " cannot be opened";
        return false;
    }
    std::string installId = mStore->Setting(INSTALL_ID_KEY);
    if (installId.empty()) {
        installId = RandomId();
        mStore->SetSetting(INSTALL_ID_KEY, installId);
    }
    mFolder = std::make_unique<CloudSaveFolder>(mSettings.cloudDir, mSettings.dataDir,
                                                name + "@" + HostName() + "/" + installId);
    mUserName = name;
    mAuthenticated = true;
    Log::Info(std::string(SIGN_IN) + "signed in as " + name);
    return true;
}

void LocalGameServices::SignOut() {
    if (!mAuthenticated) {
        return;
    }
    mAuthenticated = false;
    mHandles.clear();
    CloseLeaderboardUI();
    Log::Info(std::string(SIGN_IN) + "signed out");
}

void LocalGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    Completion onDone) {
    bool stored = false;
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: a score reported while signed out is not stored");
    } else if (leaderboardId.empty()) {
        Log::Error("Leaderboard: no leaderboard id is configured; the score is not stored");
    } else {
        stored = mStore->Add({leaderboardId, mUserName, score, static_cast<std::int64_t>(std::time(nullptr))});
        if (stored) {
            mLastScore = score;
        }
    }
    Post([onDone = std::move(onDone), stored] {
        if (onDone) onDone(stored);
    });
}

void LocalGameServices::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: the screen is not shown while signed out");
        return;
    }
    if (leaderboardOpen()) {
        return;
    }
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return;
    }
    LeaderboardScreen::Content content;
    content.texts = mLeaderboardTexts;
    content.player = mUserName;
    content.best = mStore->Best(leaderboardId, mUserName);
    content.history = mStore->History(leaderboardId, mUserName);
    LeaderboardScreen& screen = LeaderboardScreen::Open(*engine, content);
    mScreen = &screen.gameObject();
}

bool LocalGameServices::leaderboardOpen() const {
    const GameObject* screen = mScreen.get();
    return screen != nullptr && !screen->destroyPending() && !screen->beingDestroyed();
}

void LocalGameServices::CloseLeaderboardUI() {
    if (leaderboardOpen()) {
        GameObject* screen = mScreen.get();
        Destroy(*screen);
    }
    mScreen = nullptr;
}

void LocalGameServices::OnInput(Engine& engine) {
    if (!leaderboardOpen()) {
        return;
    }
    auto* keyboard = engine.GetSystem<Keyboard>();
    if (keyboard == nullptr) {
        return;
    }
    const bool back = keyboard->WasPressed(Key::Back);
    keyboard->Consume();
    if (back) {
        CloseLeaderboardUI();
    }
}

// --- Saved games ---

void LocalGameServices::OpenWithManualConflictResolution(const std::string& name,
                                                         DataSource source,
                                                         bool prefetchDataOnConflict,
                                                         SavedGameConflictCallback onConflict,
                                                         SavedGameOpenCallback onOpened) {
    StartOpen(std::make_shared<OpenRequest>(OpenRequest{
        name, source, ConflictResolutionStrategy::UseManual, prefetchDataOnConflict,
        std::move(onConflict), std::move(onOpened)}));
}

void LocalGameServices::OpenWithAutomaticConflictResolution(const std::string& name,
                                                            DataSource source,
                                                            ConflictResolutionStrategy strategy,
                                                            SavedGameOpenCallback onOpened) {
    // An automatic open that names the manual strategy has nobody to ask: the newer wins.
    if (strategy == ConflictResolutionStrategy::UseManual) {
        strategy = ConflictResolutionStrategy::UseMostRecentlyModified;
    }
    StartOpen(std::make_shared<OpenRequest>(
        OpenRequest{name, source, strategy, false, nullptr, std::move(onOpened)}));
}

void LocalGameServices::StartOpen(std::shared_ptr<OpenRequest> request) {
    if (!SavedGamesReady()) {
        Log::Warning(std::string(SAVED_GAMES) + "open of \"" + request->name +
                     "\" while signed out or with saved games off");
        return FinishOpen(request, SavedGameRequestStatus::AuthenticationError);
    }
    if (!CloudSaveFolder::ValidName(request->name)) {
        Log::Error(std::string(SAVED_GAMES) + "\"" + request->name +
                   "\" is not a saved-game name (letters, digits, '_' and '-')");
        return FinishOpen(request, SavedGameRequestStatus::BadInputError);
    }
    ContinueOpen(request);
}

void LocalGameServices::ContinueOpen(const std::shared_ptr<OpenRequest>& request) {
    if (!SavedGamesReady()) {
        return FinishOpen(request, SavedGameRequestStatus::AuthenticationError);
    }
    if (Writing(request->name)) {
        // The open reads what this machine's own commits leave, not what they replace.
        Post([this, request] { ContinueOpen(request); });
        return;
    }
    if (++request->rounds > MAX_CONFLICT_ROUNDS) {
        Log::Error(std::string(SAVED_GAMES) + "the conflicts of \"" + request->name +
                   "\" cannot be cleared");
        return FinishOpen(request, SavedGameRequestStatus::InternalError);
    }
    const std::string& name = request->name;
    std::string error;
    std::optional<CloudSaveFolder::Version> cloud = mFolder->ReadCloud(name, error);
    std::optional<CloudSaveFolder::Local> local = mFolder->ReadLocal(name);
    if (!cloud) {
        if (request->source == DataSource::ReadCacheOrNetwork && local) {
            Log::Warning(std::string(SAVED_GAMES) + error + "; opened from this machine's copy");
            return FinishOpen(request, SavedGameRequestStatus::Success, NewHandle(local->version));
        }
        Log::Error(std::string(SAVED_GAMES) + error);
        return FinishOpen(request, SavedGameRequestStatus::TimeoutError);
    }

    if (local && local->pendingBase) {
        CloudSaveFolder::Local settled = *local;
        settled.pendingBase.reset();
        if (*local->pendingBase == cloud->metadata.version) {
            // Nobody wrote since: the waiting commit simply goes up now.
            if (auto written = mFolder->WriteCloud(name, local->version.data,
                                                   cloud->metadata.version + 1, error)) {
                cloud = CloudSaveFolder::Version{*written, local->version.data};
                settled.version = *cloud;
                mFolder->WriteLocal(name, settled);
            }
        } else {
            CloudSaveFolder::Version unmerged = local->version;
            return OfferConflict(request, *cloud, std::move(unmerged),
                                 [this, name, settled] { mFolder->WriteLocal(name, settled); });
        }
    }
    const std::vector<std::filesystem::path> copies = mFolder->ConflictCopies(name);
    if (!copies.empty()) {
        const std::filesystem::path copy = copies.front();
        return OfferConflict(request, *cloud, mFolder->ReadCopy(name, copy), [copy] {
            std::error_code ignored;
            std::filesystem::remove(copy, ignored);
            if (ignored) {
                Log::Error(std::string(SAVED_GAMES) + copy.string() +
                           " cannot be removed: " + ignored.message());
            }
        });
    }
    if (!local || local->version.metadata.version != cloud->metadata.version ||
        local->version.data != cloud->data) {
        mFolder->WriteLocal(name, CloudSaveFolder::Local{*cloud, std::nullopt});
    }
    FinishOpen(request, SavedGameRequestStatus::Success, NewHandle(*cloud));
}

void LocalGameServices::OfferConflict(const std::shared_ptr<OpenRequest>& request,
                                      CloudSaveFolder::Version original,
                                      CloudSaveFolder::Version unmerged,
                                      std::function<void()> dropUnmerged) {
    // Each side is told apart by its own number (neither is an open handle).
    original.metadata.handle = mNextHandle++;
    unmerged.metadata.handle = mNextHandle++;
    auto choose = [this, request, original, unmerged,
                   dropUnmerged = std::move(dropUnmerged)](const SavedGameMetadata& chosen) {
        if (chosen.handle != original.metadata.handle && chosen.handle != unmerged.metadata.handle) {
            Log::Error(std::string(SAVED_GAMES) + "the conflict of \"" + request->name +
                       "\" was answered with neither version");
            return FinishOpen(request, SavedGameRequestStatus::BadInputError);
        }
        if (chosen.handle == unmerged.metadata.handle && SavedGamesReady()) {
            mWriter.WaitIdle();
            std::string error;
            if (!mFolder->WriteCloud(request->name, unmerged.data,
                                     original.metadata.version + 1, error)) {
                Log::Error(std::string(SAVED_GAMES) + "the chosen version of \"" + request->name +
                           "\" cannot be written (" + error + ")");
                return FinishOpen(request, SavedGameRequestStatus::InternalError);
            }
        }
        dropUnmerged();
        ContinueOpen(request);
    };
    switch (request->strategy) {
        case ConflictResolutionStrategy::UseManual: {
            SavedGameConflictResolver resolver(std::move(choose));
            SavedGameData originalData = request->prefetch ? original.data : SavedGameData();
            SavedGameData unmergedData = request->prefetch ? unmerged.data : SavedGameData();
            Post([request, resolver, original = original.metadata, unmerged = unmerged.metadata,
                  originalData = std::move(originalData),
                  unmergedData = std::move(unmergedData)] {
                if (request->onConflict) {
                    request->onConflict(resolver, original, originalData, unmerged, unmergedData);
                }
            });
            return;
        }
        case ConflictResolutionStrategy::UseOriginal:
            return choose(original.metadata);
        case ConflictResolutionStrategy::UseUnmerged:
            return choose(unmerged.metadata);
        case ConflictResolutionStrategy::UseMostRecentlyModified:
            // ISO 8601 times in UTC sort as text.
            return choose(unmerged.metadata.time >= original.metadata.time ? unmerged.metadata
                                                                           : original.metadata);
    }
}

void LocalGameServices::FinishOpen(const std::shared_ptr<OpenRequest>& request,
                                   SavedGameRequestStatus status, SavedGameMetadata game) {
    Post([request, status, game = std::move(game)] {
        if (request->onOpened) {
            request->onOpened(status, game);
        }
    });
}

SavedGameMetadata LocalGameServices::NewHandle(const CloudSaveFolder::Version& version) {
    SavedGameMetadata game = version.metadata;
    game.handle = mNextHandle++;
    mHandles[game.handle] = Handle{game.name, game.version, version.data};
    return game;
}

void LocalGameServices::ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) {
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    SavedGameData data;
    const auto handle = mHandles.find(game.handle);
    if (!SavedGamesReady()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (handle == mHandles.end() || handle->second.name != game.name) {
        Log::Error(std::string(SAVED_GAMES) + "read of a saved game that was not opened");
        status = SavedGameRequestStatus::BadInputError;
    } else {
        // What was opened, as a snapshot: a later commit elsewhere does not change it.
        data = handle->second.data;
    }
    Post([onRead = std::move(onRead), status, data = std::move(data)] {
        if (onRead) onRead(status, data);
    });
}

void LocalGameServices::KeepPending(const Handle& handle, const SavedGameData& data) {
    CloudSaveFolder::Local local;
    local.version.metadata = {handle.name, handle.version, mFolder->writer(), "", 0};
    local.version.data = data;
    local.pendingBase = handle.version;
    mFolder->WriteLocal(handle.name, local);
}

void LocalGameServices::CommitUpdate(const SavedGameMetadata& game,
                                     const SavedGameMetadataUpdate& update,
                                     std::vector<std::uint8_t> data,
                                     SavedGameWriteCallback onWritten) {
    (void)update;  // empty: nothing of the description, cover or played time changes
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    const auto found = mHandles.find(game.handle);
    if (!SavedGamesReady()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (found == mHandles.end() || found->second.name != game.name) {
        Log::Error(std::string(SAVED_GAMES) + "commit to a saved game that was not opened");
        status = SavedGameRequestStatus::BadInputError;
    } else if (data.size() > CloudSaveFolder::MAX_DATA_BYTES) {
        Log::Error(std::string(SAVED_GAMES) + "a commit of " + std::to_string(data.size()) +
                   " bytes is too large");
        status = SavedGameRequestStatus::BadInputError;
    } else {
        Handle& handle = found->second;
        std::string error;
        // While this machine's commits are being written, it is the last writer it knows of.
        const auto cloud =
            Writing(handle.name) ? std::nullopt : mFolder->ReadCloud(handle.name, error, false);
        if (cloud && cloud->metadata.version != handle.version) {
            Log::Warning(std::string(SAVED_GAMES) + "\"" + handle.name +
                         "\" changed elsewhere since it was opened; the commit waits on this "
                         "machine for the next open");
            KeepPending(handle, data);
            status = SavedGameRequestStatus::ConflictPending;
        } else {
            const Handle before = handle;
            ++handle.version;
            handle.data = data;
            const std::uint64_t id = mNextWrite++;
            mWrites[id] = Commit{game, before, data, std::move(onWritten)};
            mWriter.Push({id, *mFolder, handle.name, std::move(data), handle.version});
            return;
        }
    }
    Post([onWritten = std::move(onWritten), status, game] {
        if (onWritten) onWritten(status, game);
    });
}

bool LocalGameServices::Writing(const std::string& name) const {
    for (const auto& [id, commit] : mWrites) {
        if (commit.handle.name == name) {
            return true;
        }
    }
    return false;
}

void LocalGameServices::OnFrameBegin(Engine& engine) {
    if (mWaitForWrites && !mWrites.empty()) {
        mWriter.WaitIdle();
    }
    CollectWrites();
    GameServices::OnFrameBegin(engine);
}

void LocalGameServices::CollectWrites() {
    if (mWrites.empty()) {
        return;
    }
    for (CloudWriter::Done& done : mWriter.TakeDone()) {
        const auto found = mWrites.find(done.id);
        if (found == mWrites.end()) {
            continue;
        }
        Commit commit = std::move(found->second);
        mWrites.erase(found);
        SavedGameRequestStatus status = SavedGameRequestStatus::Success;
        SavedGameMetadata result = commit.game;
        if (done.written) {
            result = *done.written;
            result.handle = commit.game.handle;
        } else {
            Log::Error(std::string(SAVED_GAMES) + "\"" + commit.handle.name +
                       "\" cannot be written (" + done.error + "); kept on this machine");
            if (mFolder) {
                KeepPending(commit.handle, commit.data);
            }
            // The handle goes back to what the cloud still holds.
            if (auto handle = mHandles.find(commit.game.handle); handle != mHandles.end()) {
                handle->second = commit.handle;
            }
            status = SavedGameRequestStatus::ConflictPending;
        }
        if (commit.onWritten) {
            commit.onWritten(status, result);
        }
    }
}

bool LocalGameServices::IsOpen(const SavedGameMetadata& game) const {
    const auto handle = mHandles.find(game.handle);
    if (!SavedGamesReady() || handle == mHandles.end()) {
        return false;
    }
    if (Writing(handle->second.name)) {
        return true;
    }
    std::string error;
    const auto cloud = mFolder->ReadCloud(handle->second.name, error, false);
    // A cloud out of reach says nothing of other writers: the commit will wait locally.
    return !cloud || cloud->metadata.version == handle->second.version;
}

std::optional<std::vector<std::uint8_t>> LocalGameServices::Peek(const std::string& name) const {
    if (!CloudSaveFolder::ValidName(name)) {
        return std::nullopt;
    }
    // Signed out or not, the file is what it is; peeking needs no writer.
    const CloudSaveFolder folder(mSettings.cloudDir, mSettings.dataDir, std::string());
    std::string error;
    const auto cloud = folder.ReadCloud(name, error, false);
    if (!cloud || cloud->data.empty()) {
        return std::nullopt;
    }
    return cloud->data;
}

}  // namespace vorlix
