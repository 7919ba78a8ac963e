// The folder services over a fake folder interface that keeps a versioned set like the service:
// refused edits, gap moves, conflicts replayed and given up after four, folders kept on the device
// while the service is down and pushed by the first sync after a restart, pruning by the live ids,
// the collapsed list, and the character folders' own keys.

#include "core/services/chat_folders_service.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/services/testing/held_gate.h"
#include "core/storage/account_prefs.h"
#include "features/character/data/services/character_services.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The service side: a set with a version that every accepted save raises.
struct FolderServer {
    // The whole state of the service side. It outlives the service under test, so replacing the
    // service with make() keeps what was saved here.
    ChatFolderSet set;
    bool down = false;
    int conflictsAhead = 0;  // saves refused with 409 even when their base is current
    int saves = 0;
    int fetches = 0;
    QList<qint64> basedOn;
};

// A call passes the gate before it is counted or touches the server state, so a held call shows in
// neither `saves` nor `fetches`, and it answers from the state at release time, not at call time.
class FakeFoldersApi : public ChatFoldersApi {
public:
    explicit FakeFoldersApi(FolderServer& server) : server_(server) {}

    QCoro::Task<ChatFolderSet> fetch() override {
        co_await gate.pass();
        ++server_.fetches;
        if (server_.down) {
            throw ChatFoldersUnavailable(u"GET 503"_s);
        }
        const ChatFolderSet answer = server_.set;  // a copy: GCC 12 moves from a returned member
        co_return answer;
    }
    // The attempt and its base are recorded before the refusals, so `saves` and `basedOn` include
    // saves that were refused or failed.
    QCoro::Task<ChatFolderSet> save(ChatFolderSet set, qint64 basedOn) override {
        co_await gate.pass();
        ++server_.saves;
        server_.basedOn.append(basedOn);
        if (server_.down) {
            throw ChatFoldersUnavailable(u"PUT 503"_s);
        }
        if (server_.conflictsAhead > 0) {
            --server_.conflictsAhead;
            // Raising the version makes the base of the refused save stale as well, so a retry
            // without a new fetch would still conflict.
            server_.set.updatedAt += 1;  // somebody else saved meanwhile
            throw ChatFoldersConflict();
        }
        if (basedOn != server_.set.updatedAt) {
            throw ChatFoldersConflict();
        }
        // The new version is counted from the server's own, not taken from the incoming set: a
        // save based on 7 leaves version 8.
        server_.set = set.withVersion(server_.set.updatedAt + 1);
        const ChatFolderSet answer = server_.set;
        co_return answer;
    }

    testing::HeldGate gate;

private:
    FolderServer& server_;
};

// Returns the folders' ids, in the set's order, not their display names.
QStringList namesOf(const ChatFolderSet& set) {
    QStringList names;
    for (const ChatFolder& folder : set.folders) {
        names.append(folder.id);
    }
    return names;
}

class ChatFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        // Written before make(), because the constructor restores the account found under this
        // key.
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
        make();
        run(folders_->load(u"me"_s));
    }
    // Also stands for an app restart: the new service gets the same preferences and server, so
    // only what was cached or sent survives. The service owns the interface, so `api_` has to be
    // taken again each time.
    void make() {
        auto api = std::make_unique<FakeFoldersApi>(server_);
        api_ = api.get();
        folders_ = std::make_unique<ChatFoldersService>(std::move(api), *prefs_);
    }
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    void run(QCoro::Task<>&& task) { testing::await(std::move(task)); }
    // A missing or unreadable cache gives an empty object here, not a failure.
    QJsonObject cached() const {
        return QJsonDocument::fromJson(
                   prefs_->getString(folders_->cacheKey(u"me"_s)).value_or(QString()).toUtf8())
            .object();
    }

    QTemporaryDir dir_;
    FolderServer server_;
    // Declared before `folders_`, as is `server_`, so that the service is destroyed before the
    // things it refers to.
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ChatFoldersService> folders_;
    FakeFoldersApi* api_ = nullptr;
};

TEST_F(ChatFoldersTest, AFiftyFirstFolderOrARepeatedIdIsRefusedWithoutARequest) {
    // Takes the ids from f0 up to the limit, each of them accepted and saved, so the next folder
    // is the first one over the limit.
    for (int i = 0; i < ChatFolderEdits::kMaxFolders; ++i) {
        ASSERT_TRUE(run(folders_->create(u"f%1"_s.arg(i), u"Folder"_s)));
    }
    const int saves = server_.saves;
    EXPECT_FALSE(run(folders_->create(u"f50"_s, u"One too many"_s)));
    EXPECT_FALSE(run(folders_->create(u"f0"_s, u"Again"_s)));
    EXPECT_EQ(server_.saves, saves);
    EXPECT_EQ(server_.set.folders.size(), ChatFolderEdits::kMaxFolders);
    EXPECT_FALSE(folders_->hasUnsaved());
}

TEST_F(ChatFoldersTest, MovesToAGapCountTheGapsBetweenFolders) {
    for (const QString& id : {u"A"_s, u"B"_s, u"C"_s}) {
        run(folders_->create(id, id));
    }
    // In A B C, gap 2 lies between B and C. Once A is taken out, that gap is index 1, which gives
    // B A C.
    EXPECT_TRUE(run(folders_->moveToGap(u"A"_s, 2)));
    EXPECT_EQ(namesOf(folders_->folders()), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    // Gap 3 is the end of the list, one past the last index.
    EXPECT_TRUE(run(folders_->moveToGap(u"A"_s, 3)));
    EXPECT_EQ(namesOf(folders_->folders()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    // A is already last, so the gap right behind it changes nothing and the answer is false.
    EXPECT_FALSE(run(folders_->moveToGap(u"A"_s, 3)));
    EXPECT_EQ(namesOf(server_.set), namesOf(folders_->folders()));
}

TEST_F(ChatFoldersTest, FourConflictsInARowGiveUpOnTheLastFetchedVersion) {
    async::testing::LogCapture log;
    // With the server at version v, the saves based on v, v+1, v+2 and v+3 are all refused. Three
    // fetches come in between, the last giving v+3, and the fourth refusal raises the server to
    // v+4 without another fetch.
    server_.conflictsAhead = 4;
    EXPECT_TRUE(run(folders_->create(u"f1"_s, u"Mine"_s)));
    EXPECT_EQ(server_.saves, 4);
    EXPECT_EQ(server_.fetches, 1 + 3);  // the load's, then one per replayed conflict
    EXPECT_EQ(log.count(QtWarningMsg, u"Chat folders: gave up after 4 conflicts"_s), 1);
    EXPECT_EQ(folders_->folders().updatedAt,
              server_.set.updatedAt - 1);  // the fourth conflict's bump came later
    EXPECT_EQ(namesOf(folders_->folders()), QStringList{u"f1"_s});
    EXPECT_EQ(folders_->pendingCount(), 1);
    EXPECT_TRUE(folders_->hasUnsaved());

    // The next edit flushes with a fresh count and sends both.
    EXPECT_TRUE(run(folders_->create(u"f2"_s, u"Other"_s)));
    // This flush starts from the stale v+3, so its first save conflicts too. The fetch that
    // follows brings v+4, and f1 and f2 are replayed on it in the order they were made.
    EXPECT_EQ(namesOf(server_.set), (QStringList{u"f1"_s, u"f2"_s}));
    EXPECT_FALSE(folders_->hasUnsaved());
}

TEST_F(ChatFoldersTest, EditsReplayedAfterAConflictKeepWhatStillApplies) {
    run(folders_->create(u"gone"_s, u"Gone"_s));
    run(folders_->create(u"kept"_s, u"Kept"_s));
    // Another device deletes "gone" while this one adds chats to it and renames "kept".
    api_->gate.hold = true;
    // Both edits are started but not awaited: with the gate held neither can finish, which leaves
    // room to change the server underneath them.
    auto add = testing::started(folders_->addChats(u"gone"_s, {u"c1"_s}, u"sheet"_s));
    auto rename = testing::started(folders_->rename(u"kept"_s, u"Renamed"_s));
    // The raised version is what makes the held save conflict. Without it the save would simply
    // overwrite the deletion.
    server_.set = ChatFolderEdits::delete_(u"gone"_s)(server_.set).withVersion(server_.set.updatedAt + 1);
    api_->gate.hold = false;
    api_->gate.releaseAll();
    testing::spinUntil([&] { return add->done && rename->done; });
    // On the fetched set, adding to "gone" finds no folder and has no effect, while the rename of
    // "kept" still applies.
    EXPECT_EQ(namesOf(server_.set), QStringList{u"kept"_s});
    EXPECT_EQ(server_.set.folders.at(0).name, u"Renamed"_s);
    EXPECT_EQ(folders_->folders(), server_.set);
    EXPECT_FALSE(folders_->hasUnsaved());
}

TEST_F(ChatFoldersTest, OfflineFoldersSurviveARestartAndGoWithTheFirstSync) {
    async::testing::LogCapture log;
    server_.down = true;
    EXPECT_TRUE(run(folders_->create(u"f1"_s, u"Offline"_s)));
    EXPECT_EQ(
        log.count(QtWarningMsg, u"Chat folders: kept on this device: ChatFoldersUnavailable(PUT 503)"_s), 1);
    // The mark sits in the same JSON object as the set, so ChatFolderSet::fromJson can read the
    // cached object directly.
    EXPECT_TRUE(cached().value("unsaved"_L1).toBool());
    EXPECT_EQ(namesOf(ChatFolderSet::fromJson(cached())), QStringList{u"f1"_s});

    // Meanwhile another device saved its own set.
    server_.set = ChatFolderSet{{ChatFolder{u"other"_s, u"Other"_s, {}}}, 7};
    server_.down = false;
    // Drops the base recorded by the failed offline save, so the list below holds only what the
    // sync after the restart sends.
    server_.basedOn.clear();
    make();
    EXPECT_EQ(namesOf(folders_->folders()), QStringList{u"f1"_s});
    EXPECT_TRUE(folders_->hasUnsaved());
    run(folders_->load(u"me"_s));
    // The sync fetches version 7 first and names it as the base, so the save is accepted as
    // version 8 and replaces the other device's folder.
    EXPECT_EQ(server_.basedOn, QList<qint64>{7});
    EXPECT_EQ(namesOf(server_.set), QStringList{u"f1"_s});
    EXPECT_EQ(folders_->folders().updatedAt, 8);
    EXPECT_FALSE(cached().value("unsaved"_L1).toBool());
}

TEST_F(ChatFoldersTest, LiveIdsPruneOnlyWhenTheyHaveIds) {
    run(folders_->create(u"f1"_s, u"F"_s));
    run(folders_->addChats(u"f1"_s, {u"a"_s, u"b"_s}, u"drag"_s));
    QSet<QString> live;
    // Captured by reference, so assigning `live` below changes what the service sees without
    // installing a new function.
    folders_->setLiveIds([&live] { return live; });
    EXPECT_TRUE(run(folders_->rename(u"f1"_s, u"G"_s)));
    EXPECT_EQ(server_.set.folders.at(0).chatIds,
              (QStringList{u"a"_s, u"b"_s}));  // a cached list prunes nothing
    // "b" is no longer live, so the next edit prunes it from the set that is sent.
    live = {u"a"_s};
    EXPECT_TRUE(run(folders_->rename(u"f1"_s, u"H"_s)));
    EXPECT_EQ(server_.set.folders.at(0).chatIds, QStringList{u"a"_s});
}

TEST_F(ChatFoldersTest, DeletingACollapsedFolderAlwaysDropsItFromTheCollapsedList) {
    folders_->toggleCollapsed(u"old"_s);
    EXPECT_TRUE(folders_->isCollapsed(u"old"_s));
    // No folder "old" exists, so the shown set does not change and the answer is false, yet the id
    // still leaves the collapsed list in memory and in the preferences.
    EXPECT_FALSE(run(folders_->delete_(u"old"_s)));
    EXPECT_FALSE(folders_->isCollapsed(u"old"_s));
    EXPECT_EQ(prefs_->getStringList(folders_->collapsedKey(u"me"_s)), QStringList{});

    folders_->toggleCollapsed(u"x"_s);
    folders_->reset();
    EXPECT_TRUE(folders_->collapsed().isEmpty());
    EXPECT_TRUE(folders_->folders().isEmpty());
    // The reset left the stored list alone and forgot the account, so loading the same user counts
    // as a change of account and restores it.
    run(folders_->load(u"me"_s));
    EXPECT_TRUE(folders_->isCollapsed(u"x"_s));
}

TEST_F(ChatFoldersTest, AnUnreadableCacheStartsEmpty) {
    async::testing::LogCapture log;
    prefs_->setString(folders_->cacheKey(u"me"_s), u"{broken"_s);
    // The cache is read in the constructor, so the warning is logged without any load.
    make();
    EXPECT_TRUE(folders_->folders().isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, u"Chat folders: unreadable cache: "_s), 1);
}

// Both services can run for one user over the same preferences, so different stems are what keeps
// their caches apart.
TEST(CharacterFoldersTest, KeepsItsOwnKeys) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    FolderServer server;
    CharacterFoldersService characters(std::make_unique<FakeFoldersApi>(server), prefs);
    EXPECT_EQ(characters.keyStem(), u"character_folders"_s);
    EXPECT_EQ(characters.cacheKey(u"u1"_s), u"character_folders.u1"_s);
    EXPECT_EQ(characters.collapsedKey(u"u1"_s), u"character_folders_collapsed.u1"_s);
}

}  // namespace
}  // namespace zt
