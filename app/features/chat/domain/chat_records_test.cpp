/*
 * Tests two groups of code: parsing, comparing and writing the chat records, and the feature
 * switches kept in a preferences file. The record tests feed JSON literals to the parsers and are
 * independent of one another. The switch test changes global switches, so its fixture resets them
 * afterwards and supplies a temporary directory for the preferences file.
 */
#include "features/chat/domain/chat_records.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/domain/remembered_switches.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ChatRecords, JoinRequests) {
    // The literal has no names or title, and its channel has an empty parent id; all of that is
    // allowed.
    const JoinRequest r =
        JoinRequest::fromJson(parse(R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o",
        "status":"pending","created_at":1700000000,"message":"  let me in  ","channel":{"parent_id":"","name":"ooc"}})"));
    EXPECT_TRUE(r.isPending());
    EXPECT_EQ(r.message, QStringLiteral("let me in"));
    EXPECT_EQ(r.invitedUsername, QString());
    ASSERT_TRUE(r.channel);
    EXPECT_EQ(r.channel->parentId, QString());

    // A blank message and an empty channel name both come out as none, while the request itself
    // still parses.
    const JoinRequest blank =
        JoinRequest::fromJson(parse(R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o",
        "status":"accepted","created_at":1700000000,"message":"   ","channel":{"parent_id":"p","name":""}})"));
    EXPECT_FALSE(blank.message);
    EXPECT_FALSE(blank.channel);
    EXPECT_FALSE(blank.isPending());

    // Each literal breaks one rule: a missing inviter id, a fraction of a second, and a "kind"
    // that isn't text though its value is not kept.
    const char* bad[] = {
        R"({"chat_id":"c","invited_user_id":"u","status":"p","created_at":1})",  // no inviter_user_id
        R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o","status":"p","created_at":1.5})",
        R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o","status":"p","created_at":1,"kind":3})",
    };
    for (const char* json : bad) {
        EXPECT_THROW(JoinRequest::fromJson(parse(json)), JsonTypeError) << json;
    }
}

TEST(ChatRecords, InvitationsCompareByChatUserAndStatus) {
    const char* json = R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o","inviter_username":"Bo",
        "chat_title":"T","status":"pending","created_at":1700000000})";
    const ChatInvitation a = ChatInvitation::fromJson(parse(json));
    ChatInvitation b = a;
    // The title isn't part of the comparison, so the two stay equal until the status changes.
    b.chatTitle = QStringLiteral("Renamed");
    EXPECT_EQ(a, b);
    b.status = QStringLiteral("accepted");
    EXPECT_NE(a, b);
    EXPECT_THROW(ChatInvitation::fromJson(parse(R"({"chat_id":"c","invited_user_id":"u","inviter_user_id":"o",
        "inviter_username":"Bo","chat_title":"T","status":"p","created_at":1700000000.5})")),
                 JsonTypeError);
}

TEST(ChatRecords, SeatsPendingActionsAndUploads) {
    EXPECT_EQ(SeatPurchaseResult::fromJson(parse(R"({"seats_added":2})")).maxParticipants, 0);
    EXPECT_EQ(SeatPurchaseResult::fromJson(parse(R"({"max_participants":8,"credits_spent":30})")),
              (SeatPurchaseResult{8, 30}));
    // A fraction is no count: the default, never a cut number.
    EXPECT_EQ(SeatPurchaseResult::fromJson(parse(R"({"max_participants":8.9,"credits_spent":30})")),
              (SeatPurchaseResult{0, 30}));
    // The balance isn't kept in the result, yet text in its place fails the parse.
    EXPECT_THROW(SeatPurchaseResult::fromJson(parse(R"({"new_balance":"12"})")), JsonTypeError);

    const PendingAction action = PendingAction::fromJson(parse(
        R"({"id":"p1","type":"sendMessage","data":{"content":"hi"},"createdAt":"2024-03-05T10:00:00.250Z"})"));
    EXPECT_EQ(action.retryCount, 0);
    EXPECT_EQ(action.createdAt.toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
    // Covers the milliseconds too: if the written text left them out, the .250 would be lost and
    // the two would differ.
    EXPECT_EQ(PendingAction::fromJson(action.toJson()), action);
    EXPECT_THROW(PendingAction::fromJson(parse(
                     R"({"id":"p","type":"sendPicture","data":{},"createdAt":"2024-03-05T10:00:00Z"})")),
                 JsonTypeError);
    EXPECT_THROW(PendingAction::fromJson(
                     parse(R"({"id":"p","type":"sendMessage","data":{},"createdAt":"yesterday"})")),
                 JsonTypeError);

    // A missing "uploads" is an error, while an empty one is a response without slots.
    EXPECT_THROW(ChatBatchImageUploadResponse::fromJson(parse("{}")), JsonTypeError);
    const auto none = ChatBatchImageUploadResponse::fromJson(parse(R"({"uploads":{}})"));
    EXPECT_TRUE(none.uploads.isEmpty());
    EXPECT_FALSE(none.thumbnail());
    const auto two = ChatBatchImageUploadResponse::fromJson(parse(R"({"uploads":{
        "thumbnail":{"upload_url":"https://u/t","cdn_url":"https://c/t","image_id":"i1"},
        "background_0":{"upload_url":"https://u/b","cdn_url":"https://c/b","image_id":"i2"}}})"));
    EXPECT_EQ(two.thumbnail()->imageId, QStringLiteral("i1"));
    EXPECT_EQ(ChatBatchImageUploadResponse::fromJson(two.toJson()), two);
    // The slot lacks two of its three keys, which fails the whole response.
    EXPECT_THROW(
        ChatBatchImageUploadResponse::fromJson(parse(R"({"uploads":{"thumbnail":{"upload_url":"x"}}})")),
        JsonTypeError);
}

class RememberedSwitchesTest : public ::testing::Test {
protected:
    // The switches outlive the test, so values left on would leak into later tests in the same
    // process.
    void TearDown() override {
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
        SessionsSwitch::on().setValue(false);
    }
    QTemporaryDir dir_;
};

TEST_F(RememberedSwitchesTest, RemembersAndRestores) {
    prefs::Preferences store(dir_.filePath(QStringLiteral("prefs.json")));
    // With nothing stored, games defaults to on and rich push to off.
    EXPECT_TRUE(RememberedSwitches::games(store));
    EXPECT_FALSE(RememberedSwitches::richPush(store));

    RememberedSwitches::restore(store);  // nothing stored: the switches stay as they are
    EXPECT_FALSE(ThreadsSwitch::on().value());

    RememberedSwitches::remember(store, true, false, true, false, true);
    EXPECT_FALSE(RememberedSwitches::games(store));
    EXPECT_TRUE(RememberedSwitches::richPush(store));
    // The second store below reads the file, so the values must be on disk by then.
    ASSERT_TRUE(store.flush());

    int changes = 0;
    // Connected after the first write, so the count covers just the repeated call.
    QObject::connect(&store, &prefs::Preferences::valueChanged, [&] { ++changes; });
    RememberedSwitches::remember(store, true, false, true, false, true);
    EXPECT_EQ(changes, 0);  // equal values write nothing
    EXPECT_FALSE(store.hasPendingWrite());

    // A fresh store on the same path shows that the values come from the file rather than from the
    // first store's memory.
    prefs::Preferences reopened(dir_.filePath(QStringLiteral("prefs.json")));
    RememberedSwitches::restore(reopened);
    EXPECT_TRUE(ChannelsSwitch::on().value());
    EXPECT_TRUE(ThreadsSwitch::on().value());
    EXPECT_FALSE(SessionsSwitch::on().value());
}

}  // namespace
}  // namespace zt
