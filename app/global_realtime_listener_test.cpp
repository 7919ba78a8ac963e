/*
 * Feeds JSON events through the real decoder into a GlobalRealtimeListener and compares the calls
 * it makes with an expected journal. The recording targets complete their tasks without
 * suspending, so the tests can read the results right after handle(), with no event loop. Journals
 * are compared as whole lists, which checks the order of the calls and the absence of others.
 * Notices and direct messages are also kept as values, for checks on their fields.
 */
#include "global_realtime_listener.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Records what the listener changes, one line per call.
class RecordingTargets : public RealtimeTargets {
public:
    QStringList journal;
    QString viewingChat;
    std::optional<RewardsState> rewards;
    // Switched off, noticeTexts() returns null, as when no screen can show a notice.
    bool screen = true;
    std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(u"en");
    QList<RootNotice> notices;
    QList<DirectNewMessage> direct;

    bool isViewingChat(const QString& chatId) const override { return chatId == viewingChat; }
    std::optional<QString> knownCharacterName(const std::optional<QString>& characterId) const override {
        // An empty optional compares unequal to the text, so a message without a character id gets
        // no name either.
        if (characterId == QStringLiteral("ch1")) {
            return QStringLiteral("Elara");
        }
        return std::nullopt;
    }
    QCoro::Task<void> cacheMessage(MessageModel message) override {
        journal.append(QStringLiteral("cache ") + message.messageId);
        co_return;
    }
    void directNewMessage(const DirectNewMessage& message) override {
        journal.append(QStringLiteral("direct ") + message.messageId);
        direct.append(message);
    }
    void countMessage(const QString& chatId, const QDateTime& time, const QString& messageId) override {
        // The time is written in whole seconds, so a created_at of 1700000000 shows up unchanged
        // in the line.
        journal.append(
            QStringLiteral("count %1 %2 %3").arg(chatId).arg(time.toSecsSinceEpoch()).arg(messageId));
    }
    void unreadNewMessage(const QString& chatId, const QDateTime&, const QString& senderId,
                          bool viewing) override {
        journal.append(QStringLiteral("unread %1 %2 %3").arg(chatId, senderId, viewing ? "viewing" : "away"));
    }
    QCoro::Task<void> applyCredits(CreditsChangedResponse event) override {
        journal.append(QStringLiteral("credits ") + event.reason);
        co_return;
    }
    std::optional<RewardsState> rewardsState() const override { return rewards; }
    const AppLocalizations* noticeTexts() const override { return screen ? english.get() : nullptr; }
    void showNotice(const RootNotice& notice) override { notices.append(notice); }
    void refreshDirectMessages() override { journal.append(QStringLiteral("refresh direct")); }
    QCoro::Task<void> updateCachedAttachments(MessageAttachmentsResponse event) override {
        journal.append(QStringLiteral("attachments %1 %2 %3")
                           .arg(event.chatId, event.messageId)
                           .arg(event.attachments.size()));
        co_return;
    }
    QCoro::Task<void> updateCachedSafetyWarning(MessageSafetyResponse event) override {
        journal.append(QStringLiteral("safety %1 %2").arg(event.chatId, event.messageId));
        co_return;
    }
    QCoro::Task<void> updateCachedReactions(MessageReactionsResponse event) override {
        journal.append(QStringLiteral("reactions %1 %2").arg(event.chatId, event.messageId));
        co_return;
    }
    void markCannotMessage(const QString& chatId) override {
        journal.append(QStringLiteral("cannot ") + chatId);
    }
};

WebSocketResponsePtr event(const char* json) {
    // Text that does not parse gives an empty object instead of an error, so a slip in a literal
    // surfaces only in what the decoder makes of it.
    return WebSocketResponse::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// The message id is always m1 and the sender u2. The extra text lands directly after the
// created_at number, so it must start with a comma: ,"character_id":"ch1" gives
// 1700000000,"character_id":"ch1" and then the closing braces.
WebSocketResponsePtr newMessage(const char* chatId, const char* type, const char* extra = "") {
    const QByteArray json =
        QStringLiteral(R"({"action":"newMessage","message":{"message_id":"m1","chat_id":"%1","user_id":"u2",)"
                       R"("content":"hi","message_type":"%2","created_at":1700000000%3}})")
            .arg(QLatin1String(chatId), QLatin1String(type), QLatin1String(extra))
            .toUtf8();
    return event(json.constData());
}

class GlobalRealtimeListenerTest : public ::testing::Test {
protected:
    // Declared before the listener, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    RecordingTargets targets_;
    GlobalRealtimeListener listener_{targets_};
};

TEST_F(GlobalRealtimeListenerTest, EachEventKindReachesItsTarget) {
    struct Case {
        const char* json;
        QStringList journal;
    };
    // The key spelling differs by event: the refusal carries chat_id, the cached-message events
    // chatId. The purchase reason has no notice, so its one effect is the credits line.
    const Case cases[] = {
        {R"({"action":"friendEvent","data":{"event_type":"accepted"}})", {"refresh direct"}},
        {R"({"action":"messageAttachments","chatId":"c1","messageId":"m1","attachments":[
            {"id":"a1","url":"https://x/a.png","file_type":"image","file_name":"a.png"}]})",
         {"attachments c1 m1 1"}},
        {R"({"action":"messageSafety","chatId":"c1","messageId":"m1","safetyWarning":{"kind":"selling"}})",
         {"safety c1 m1"}},
        {R"({"action":"messageReactions","chatId":"c1","messageId":"m1","reactions":{"👍":"u1"}})",
         {"reactions c1 m1"}},
        {R"({"action":"directMessageRefused","chat_id":"d1","reason":"blocked"})", {"cannot d1"}},
        {R"({"action":"creditsChanged","data":{"balance":40,"reason":"purchase"}})", {"credits purchase"}},
        // Left to the screens.
        {R"({"action":"typingIndicator","chatId":"c1","userId":"u2","isTyping":true})", {}},
        {R"({"action":"readUpTo","chatId":"c1","userId":"u2","timestamp":5})", {}},
    };
    for (const Case& c : cases) {
        targets_.journal.clear();
        const WebSocketResponsePtr decoded = event(c.json);
        // handle() ignores a null event, so without this check the cases expecting an empty
        // journal would pass even if decoding failed.
        ASSERT_NE(decoded, nullptr) << c.json;
        listener_.handle(decoded);
        EXPECT_EQ(targets_.journal, c.journal) << c.json;
    }
}

// viewingChat is left empty, so c1 counts as off screen and all four hooks run.
TEST_F(GlobalRealtimeListenerTest, ANewMessageElsewhereIsCountedAndCached) {
    listener_.handle(newMessage("c1", "ic", R"(,"character_id":"ch1","attachments":[
        {"id":"a1","url":"https://x/a.png","file_type":"image","file_name":"a.png"}])"));
    // The cache line comes last, after the three plain calls.
    EXPECT_EQ(targets_.journal,
              (QStringList{"direct m1", "unread c1 u2 away", "count c1 1700000000 m1", "cache m1"}));
    ASSERT_EQ(targets_.direct.size(), 1);
    const DirectNewMessage& direct = targets_.direct.first();
    EXPECT_EQ(direct.characterId, QStringLiteral("ch1"));
    EXPECT_EQ(direct.characterName, QStringLiteral("Elara"));
    EXPECT_EQ(direct.attachmentKind, QStringLiteral("image"));
    // The payload's 1700000000 seconds times 1000.
    EXPECT_EQ(direct.createdAtMs, 1'700'000'000'000);
    EXPECT_FALSE(direct.viewing);
}

// Same message, but its chat is open: the count and cache lines drop out, while the direct and
// unread calls still run and carry the viewing flag.
TEST_F(GlobalRealtimeListenerTest, ANewMessageOnScreenIsLeftToItsChat) {
    targets_.viewingChat = QStringLiteral("c1");
    listener_.handle(newMessage("c1", "ic"));
    EXPECT_EQ(targets_.journal, (QStringList{"direct m1", "unread c1 u2 viewing"}));
    EXPECT_TRUE(targets_.direct.first().viewing);
}

// The payload names ch1, which the recorder would resolve to Elara, so empty fields here come from
// the message type and not from a failed lookup.
TEST_F(GlobalRealtimeListenerTest, OutOfCharacterMessagesNameNoCharacter) {
    for (const char* type : {"ooc", "narrator"}) {
        targets_.direct.clear();
        listener_.handle(newMessage("d1", type, R"(,"character_id":"ch1")"));
        // first() below needs an entry, so the loop stops here if the message was not handed over.
        ASSERT_EQ(targets_.direct.size(), 1) << type;
        EXPECT_EQ(targets_.direct.first().characterId, std::nullopt) << type;
        EXPECT_EQ(targets_.direct.first().characterName, std::nullopt) << type;
    }
    targets_.direct.clear();
    // An in-character message whose id the targets do not know: the lookup runs and finds no name.
    listener_.handle(newMessage("d1", "ic", R"(,"character_id":"unknown")"));
    EXPECT_EQ(targets_.direct.first().characterName, std::nullopt);
}

// A system message makes no direct, unread or count call. Off screen the cache line alone remains;
// with the chat open nothing is left.
TEST_F(GlobalRealtimeListenerTest, ASystemMessageIsOnlyCachedAndOnlyOffScreen) {
    listener_.handle(newMessage("c1", "system"));
    EXPECT_EQ(targets_.journal, QStringList{"cache m1"});
    targets_.journal.clear();
    targets_.viewingChat = QStringLiteral("c1");
    listener_.handle(newMessage("c1", "system"));
    EXPECT_TRUE(targets_.journal.isEmpty());
}

// Calls creditsNoticeFor directly, without the listener, so the reasons and fallbacks are checked
// apart from the credits update.
TEST_F(GlobalRealtimeListenerTest, CreditsNoticesFollowTheReason) {
    const AppLocalizations& en = *targets_.english;
    struct Case {
        const char* reason;
        std::optional<RewardsState> rewards;
        std::optional<RootNotice> notice;
    };
    // Two friends show that the last one, Bo, is named. The amounts 200 and 75 differ from the
    // fallbacks 150 and 100, so a notice built from the wrong source would not match.
    RewardsState loaded;
    loaded.invitedFriends = {InvitedFriend{QStringLiteral("Ann"), 0}, InvitedFriend{QStringLiteral("Bo"), 0}};
    loaded.inviteCredits = 200;
    loaded.socialCredits = 75;
    // A state exists here, so the 150 expected for it is its untouched inviteCredits and not the
    // fallback; only the name is replaced.
    RewardsState nameless;
    nameless.invitedFriends = {InvitedFriend{QString(), 0}};
    const Case cases[] = {
        {"invite_joined", std::nullopt,
         RootNotice{RootNotice::Kind::success, en.earnFlashFriendJoined(en.unknownUser(), 150)}},
        {"invite_joined", loaded,
         RootNotice{RootNotice::Kind::success, en.earnFlashFriendJoined(QStringLiteral("Bo"), 200)}},
        {"invite_joined", nameless,
         RootNotice{RootNotice::Kind::success, en.earnFlashFriendJoined(en.unknownUser(), 150)}},
        {"post_approved", std::nullopt, RootNotice{RootNotice::Kind::success, en.earnFlashPostApproved(100)}},
        {"post_approved", loaded, RootNotice{RootNotice::Kind::success, en.earnFlashPostApproved(75)}},
        {"post_rejected", loaded, RootNotice{RootNotice::Kind::info, en.earnFlashPostRejected()}},
        {"purchase", loaded, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(creditsNoticeFor(QString::fromLatin1(c.reason), c.rewards, en), c.notice) << c.reason;
    }
    // The table builds its expected texts with the same catalogue calls, so it could not notice a
    // text that drops the amount; this line does.
    EXPECT_TRUE(en.earnFlashFriendJoined(en.unknownUser(), 150).contains(QStringLiteral("150")));
}

// Runs the whole path from the socket event to the notice, once with a screen and once without.
TEST_F(GlobalRealtimeListenerTest, ACreditsChangeUpdatesTheBalanceFirstAndShowsItsNoticeWhenItCan) {
    listener_.handle(event(R"({"action":"creditsChanged","data":{"balance":40,"reason":"post_rejected"}})"));
    EXPECT_EQ(targets_.journal, QStringList{"credits post_rejected"});
    ASSERT_EQ(targets_.notices.size(), 1);
    EXPECT_EQ(targets_.notices.first().kind, RootNotice::Kind::info);

    // No screen to show it on: the balance is still applied.
    targets_.screen = false;
    // Drops the first event's notice, so the emptiness check speaks for the second event alone.
    // Its reason, post_approved, would give a notice if a screen were there.
    targets_.notices.clear();
    listener_.handle(event(R"({"action":"creditsChanged","data":{"balance":40,"reason":"post_approved"}})"));
    EXPECT_TRUE(targets_.notices.isEmpty());
    // The journal was not cleared, so the second update is its last entry.
    EXPECT_EQ(targets_.journal.last(), QStringLiteral("credits post_approved"));
}

}  // namespace
}  // namespace zt
