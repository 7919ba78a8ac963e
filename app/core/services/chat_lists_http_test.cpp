// The pin, archive, mute and folder clients over the real HTTP client against the stand-in: the
// answers' times, the refusals and their texts, the folders' versions, and a folder service that
// keeps an offline folder across a restart and sends it based on the service's current version.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/services/chat_folders_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/storage/account_prefs.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class ChatListsHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
    }
    QString base(QLatin1String which) const { return stub_.url(which).toString(); }
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    void run(QCoro::Task<>&& task) { testing::await(std::move(task)); }
    // Gives the failure's text, or an empty string when the task succeeds, so a call that
    // unexpectedly works fails the comparison with the expected text.
    template <typename T>
    QString failureOf(QCoro::Task<T>&& task) {
        try {
            testing::await(std::move(task));
        } catch (const std::exception& e) {
            return failureText(e);
        }
        return {};
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
};

TEST_F(ChatListsHttpTest, PinsArchiveAndMutesCarryTheServiceTimes) {
    HttpChatPlacesApi places(*http_, base(fake::base::chat));
    const std::optional<QDateTime> pinned = run(places.pin(u"c 1"_s));
    ASSERT_TRUE(pinned);
    // Pins are kept in milliseconds and archive times in seconds, so the pin's time can be
    // compared exactly.
    EXPECT_EQ(pinned->toMSecsSinceEpoch(), stub_.state<fake::ChatPlacesState>().pinnedAtMs.at(u"c 1"_s));
    EXPECT_TRUE(run(places.archive(u"c2"_s)));
    run(places.unarchive(u"c2"_s));
    run(places.unpin(u"c 1"_s));
    EXPECT_TRUE(stub_.state<fake::ChatPlacesState>().pinnedAtMs.empty());
    EXPECT_TRUE(stub_.state<fake::ChatPlacesState>().archivedAtSecs.empty());

    HttpChatMuteApi mutes(*http_, base(fake::base::chat));
    const std::optional<QDateTime> forever = run(mutes.mute(u"c1"_s, MuteDuration::always));
    ASSERT_TRUE(forever);
    EXPECT_TRUE(ChatMuteService::isAlways(*forever));
    // The duration travels as a word under "for", not as a time computed by the client.
    EXPECT_EQ(stub_.log().requests().back().jsonObject(), (QJsonObject{{"for"_L1, u"always"_s}}));
    run(mutes.unmute(u"c1"_s));

    stub_.script(u"PUT"_s, fake::base::chat + u"/chats/<id>/pin"_s, {Step::status(500)});
    stub_.script(u"PUT"_s, fake::base::chat + u"/chats/<id>/mute"_s, {Step::status(200, QJsonObject{})});
    stub_.script(u"DELETE"_s, fake::base::chat + u"/chats/<id>/archive"_s, {Step::status(404)});
    EXPECT_EQ(failureOf(places.pin(u"c3"_s)), u"Exception: PUT pin 500"_s);
    // A 200 without the time is not an error: the client answers with no value, and the caller has
    // to choose the end itself.
    EXPECT_FALSE(run(mutes.mute(u"c1"_s, MuteDuration::eightHours)));  // no "muted_until"
    EXPECT_EQ(failureOf(places.unarchive(u"c3"_s)), u"Exception: DELETE archive 404"_s);
}

TEST_F(ChatListsHttpTest, ASixthPinOfOneKindIsPinsFull) {
    HttpChatPlacesApi places(*http_, base(fake::base::chat));
    auto& state = stub_.state<fake::ChatPlacesState>();
    for (int i = 0; i < 5; ++i) {
        // Marks the d chats as direct, which leaves the g chats as the other kind. Ten pins then
        // succeed, five of each kind, so the limit is counted per kind and g5 is the first one
        // over it.
        state.directChats.insert(u"d%1"_s.arg(i));
        run(places.pin(u"d%1"_s.arg(i)));
        run(places.pin(u"g%1"_s.arg(i)));
    }
    EXPECT_TRUE(testing::failsWith<PinsFull>(places.pin(u"g5"_s)));
}

TEST_F(ChatListsHttpTest, FolderSavesNameTheirBaseAndAStaleBaseConflicts) {
    HttpChatFoldersApi chats(*http_, base(fake::base::profile), u"/profile/chat-folders"_s, u"chat_ids"_s);
    EXPECT_EQ(run(chats.fetch()), ChatFolderSet{});
    const ChatFolderSet mine{{ChatFolder{u"f1"_s, u"One"_s, {u"a"_s}}}, 0};
    // The first save is based on version 0, the version of a set never saved, and comes back as
    // version 1.
    const ChatFolderSet saved = run(chats.save(mine, 0));
    EXPECT_EQ(saved, mine.withVersion(1));
    EXPECT_EQ(stub_.log().requests().back().jsonObject()->value("based_on"_L1).toInteger(), 0);
    // The same base of 0 is stale now that the service holds version 1.
    EXPECT_TRUE(testing::failsWith<ChatFoldersConflict>(chats.save(mine, 0)));

    HttpChatFoldersApi characters(*http_, base(fake::base::profile), u"/profile/character-folders"_s,
                                  u"character_ids"_s);
    run(characters.save(ChatFolderSet{{ChatFolder{u"h"_s, u"Heroes"_s, {u"k1"_s}}}, 0}, 0));
    const QJsonArray heroes = stub_.state<fake::FoldersState>().of(tokens_.token).characters.folders;
    // Only the key on the wire differs: the ids go out as "character_ids" but are held in
    // `chatIds` in memory, as the fetch below shows.
    EXPECT_EQ(heroes.at(0).toObject().value("character_ids"_L1), QJsonArray{u"k1"_s});
    EXPECT_EQ(run(characters.fetch()).folders.at(0).chatIds, QStringList{u"k1"_s});

    stub_.script(u"GET"_s, fake::base::profile + u"/profile/chat-folders"_s, {Step::status(500)});
    // Caught by hand because the text is checked as well as the type. ADD_FAILURE reports the case
    // where nothing is thrown.
    try {
        run(chats.fetch());
        ADD_FAILURE();
    } catch (const ChatFoldersUnavailable& e) {
        EXPECT_EQ(e.describe(), u"ChatFoldersUnavailable(GET 500)"_s);
    }
    stub_.script(u"PUT"_s, fake::base::profile + u"/profile/chat-folders"_s, {Step::status(404)});
    // Base 1 is current, so the scripted 404 alone causes the failure: a status other than 200 and
    // 409 counts as unavailable.
    EXPECT_TRUE(testing::failsWith<ChatFoldersUnavailable>(chats.save(mine, 1)));
    tokens_.signedOut = true;  // a failure of the request itself is "unavailable" too
    EXPECT_TRUE(testing::failsWith<ChatFoldersUnavailable>(chats.fetch()));
}

TEST_F(ChatListsHttpTest, AnOfflineFolderIsSentAfterARestartOnTheServiceVersion) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    prefs.setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
    const QString path = u"/profile/chat-folders"_s;
    // Each call builds a new service over the same preferences, which is how the restart is
    // played.
    auto make = [&] {
        return std::make_unique<ChatFoldersService>(
            std::make_unique<HttpChatFoldersApi>(*http_, base(fake::base::profile), path, u"chat_ids"_s),
            prefs);
    };
    // Answers 500 to every method on this path until the scripts are cleared, so the load's fetch
    // and the save of the new folder both fail.
    stub_.scriptAlways(u"*"_s, fake::base::profile + path, Step::status(500));
    auto folders = make();
    run(folders->load(u"me"_s));
    // True although the save failed: the answer tells whether the shown set changed, not whether
    // it was sent.
    EXPECT_TRUE(run(folders->create(u"f1"_s, u"Offline"_s)));
    EXPECT_TRUE(folders->hasUnsaved());
    // This is the reset of the unique_ptr, not of the service: it destroys the service, and the
    // unsaved folder remains only in the preferences.
    folders.reset();

    // Meanwhile another device saved twice.
    stub_.clearScripts();
    auto& server = stub_.state<fake::FoldersState>().of(tokens_.token).chats;
    server.folders = QJsonArray{
        QJsonObject{{"id"_L1, u"other"_s}, {"name"_L1, u"Other"_s}, {"chat_ids"_L1, QJsonArray{}}}};
    server.version = 2;
    folders = make();
    // The cached folder is back before any request of the new service.
    EXPECT_EQ(folders->folders().folders.size(), 1);
    run(folders->load(u"me"_s));
    // The last request is the save, based on the version 2 that the sync had just fetched. The
    // service then moves to 3, with the device's set in place of "other".
    EXPECT_EQ(stub_.log().requests().back().jsonObject()->value("based_on"_L1).toInteger(), 2);
    EXPECT_EQ(server.version, 3);
    ASSERT_EQ(server.folders.size(), 1);
    EXPECT_EQ(server.folders.at(0).toObject().value("id"_L1).toString(), u"f1"_s);
    EXPECT_FALSE(folders->hasUnsaved());
}

}  // namespace
}  // namespace zt
