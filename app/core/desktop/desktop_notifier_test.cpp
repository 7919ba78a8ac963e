// The desktop notifier over a recording host: the message rule's table (own, system, the chat on
// screen in front or hidden to the tray, mentions against muting and switches, previews off, the
// titles and bodies by message type), the preview texts (custom emoji, attachments, 100 against 101
// user-perceived characters), replacement under one host id, the friend and participant rules with
// their closes, session reminders, `clearAll`, clicks through `routeFor`, and the two mends: a notice
// whose look-up ends after sign-out is dropped, and an older message whose look-up ends last never
// replaces a newer one. Also `chatToOpen`'s order of sources.

#include "core/desktop/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/fake_window_host.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableMap;
using engine::EncodableValue;
using testing::await;
using S = NotificationSwitch;

// Gives an empty string when the arguments are no map, the key is absent or its value is not a
// string, so a caller cannot tell those apart from an empty text. The iterator is only a
// placeholder when there is no map, which is why the map is tested before it is compared or
// followed.
QString textOf(const EncodableValue& arguments, const char* key) {
    const auto* map = arguments.getIf<EncodableMap>();
    const auto it = map ? map->find(EncodableValue(key)) : EncodableMap::const_iterator();
    const QString* text = map && it != map->end() ? it->second.getIf<QString>() : nullptr;
    return text ? *text : QString();
}

// The arguments must be a map that holds an integer under "id". Nothing here checks for a missing
// entry, so pass only the arguments of a call that carries one.
std::int64_t idOf(const EncodableValue& arguments) {
    const auto* map = arguments.getIf<EncodableMap>();
    const auto it = map->find(EncodableValue("id"));
    // An encoded integer can be held in 32 or in 64 bits, and asking for the wrong width yields
    // null. Both are tried, so the comparison of ids does not depend on the width that was used.
    if (const auto* small = it->second.getIf<std::int32_t>()) {
        return *small;
    }
    return *it->second.getIf<std::int64_t>();
}

// The cases of the rule's table set the fixture's knobs themselves.
class NotifierTest : public ::testing::Test {
public:
    // The inputs capture the fixture and read its members at the moment they are called. A test
    // can therefore change the user, the switches or the chats after the notifier was built, even
    // while one of its look-ups is waiting.
    NotifierTest() {
        integration_ = std::make_shared<DesktopIntegration>(
            [this]() -> const AppLocalizations& { return *texts_; }, [](std::int64_t) {}, prefs_);
        DesktopNotifier::Inputs inputs;
        // The set lists the switches that are off, so an empty set means that every switch is on.
        inputs.isOn = [this](S value) { return !off.contains(value); };
        inputs.isMuted = [this](const QString& chatId) { return muted.contains(chatId); };
        inputs.currentUserId = [this] { return user; };
        inputs.appInFront = [this] { return inFront; };
        inputs.isViewingChat = [this](const QString& chatId) { return chatId == viewing; };
        inputs.l10n = [this]() -> const AppLocalizations& { return *texts_; };
        // With `holdChats` set, the look-up parks on a gate of its own and ends only when a test
        // completes that gate. The id is taken by value because the coroutine frame must own it
        // across the wait.
        inputs.notifiedChat = [this](QString chatId) -> QCoro::Task<std::optional<NotifiedChat>> {
            ++chatLookups;
            if (holdChats) {
                auto gate = std::make_shared<async::Completer<void>>();
                // The gate is published before the wait begins, so a test finds it in `gates` as
                // soon as the look-up has suspended. The gates stand in the order in which the
                // look-ups started.
                gates.push_back(gate);
                const async::SharedResult<void> go = gate->result();
                co_await go;
            }
            // The map is read after the gate opens, so a held look-up answers from the chats as
            // they are at release. An id that is not in it gives none, which the "unknown chat"
            // case of the message table relies on.
            const auto it = chats.find(chatId);
            co_return it == chats.end() ? std::nullopt : std::optional(it->second);
        };
        inputs.characterName = [this](const QString& id) -> std::optional<QString> {
            const auto it = characters.find(id);
            return it == characters.end() ? std::nullopt : std::optional(it->second);
        };
        inputs.pendingInvitation = [this](QString) -> QCoro::Task<std::optional<PendingInvitation>> {
            std::optional<PendingInvitation> copy = invitation;  // not moved from the member
            co_return copy;
        };
        inputs.joinRequestMessage = [this](QString, QString) -> QCoro::Task<std::optional<QString>> {
            // Counted so that a test can prove the look-up was skipped, which the text of the
            // notice alone would not show.
            ++joinLookups;
            std::optional<QString> copy = joinMessage;
            co_return copy;
        };
        notifier_ = std::make_unique<DesktopNotifier>(integration_, std::move(inputs));
    }

    // A plain out-of-character message from another user, with no character, mention or attachment
    // set here. The time is in seconds, while the navigation built from it carries milliseconds:
    // 1'700'000'000 becomes 1'700'000'000'000.
    static WebSocketMessagePayload message(const QString& chatId, const QString& id,
                                           const QString& content = u"Hello there"_s) {
        WebSocketMessagePayload m;
        m.messageId = id;
        m.chatId = chatId;
        m.userId = u"u_mira"_s;
        m.username = u"Mira"_s;
        m.content = content;
        m.messageType = u"ooc"_s;
        m.createdAt = 1'700'000'000;
        return m;
    }
    // Waits for the whole event to be handled, so the host's calls can be checked right after. Do
    // not use it while `holdChats` is set: the look-up would wait for a gate that nothing opens in
    // the meantime. Such tests detach the task instead.
    void send(const WebSocketMessagePayload& m) {
        auto event = std::make_shared<NewMessageResponse>();
        event->message = m;
        await(notifier_->onEvent(event));
    }
    // The sender's id is part of the notice's tag, so two events with the same `from` concern the
    // same notice and a withdrawal closes what the request showed.
    void friendEvent(const QString& type, const QString& from = u"u_kai"_s) {
        auto event = std::make_shared<FriendEventResponse>();
        event->eventType = type;
        event->fromUserId = from;
        event->fromUsername = u"Kai"_s;
        await(notifier_->onEvent(event));
    }
    // `changedBy` supplies the user part of a join request's tag: with the defaults here the tag
    // is "join:g1:u_rook".
    void participant(const QString& type, const QString& chatId = u"g1"_s) {
        auto event = std::make_shared<ChatParticipantChangedResponse>();
        event->chatId = chatId;
        event->changeType = type;
        event->targetUsername = u"Rook"_s;
        event->changedBy = u"u_rook"_s;
        await(notifier_->onEvent(event));
    }
    std::vector<engine::MethodCall> notifies() const { return host_.callsOf(u"notify"_s); }
    // "title | body" of the last notice.
    QString last() const {
        // Without a notice the result is empty, whereas a notice with empty texts would still give
        // " | ". This lets a table use the empty string for "nothing was shown".
        const auto calls = notifies();
        return calls.empty() ? QString()
                             : textOf(calls.back().arguments, "title") + u" | "_s +
                                   textOf(calls.back().arguments, "body");
    }
    void release() {
        // The list is moved out first because completing a gate may resume a task that starts
        // another look-up and appends to `gates`, which would upset a loop over the member. It
        // also leaves `gates` empty, so the next round counts from zero.
        auto waiting = std::move(gates);
        for (auto& gate : waiting) {
            gate->complete();
        }
    }

    // Declared ahead of the integration and the notifier, so it is built before them and destroyed
    // after them. Keep that order when adding members.
    testing::FakeWindowHost host_;
    QTemporaryDir dir_;
    // Its initializer uses `dir_`, so it has to stay below that member.
    std::shared_ptr<prefs::Preferences> prefs_ =
        std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
    std::unique_ptr<AppLocalizations> texts_ = lookupAppLocalizations(u"en");
    std::shared_ptr<DesktopIntegration> integration_;
    std::unique_ptr<DesktopNotifier> notifier_;

    std::optional<QString> user = u"me"_s;
    bool inFront = true;
    QString viewing;
    std::set<QString> muted;
    std::set<S> off;
    // One group with a title and one direct chat without. The direct one has nothing to show as a
    // title, so its notices are expected to carry the sender's name instead.
    std::map<QString, NotifiedChat> chats{{u"g1"_s, {false, u"Dragons"_s}}, {u"d1"_s, {true, QString()}}};
    std::map<QString, QString> characters{{u"c_ash"_s, u"Ash"_s}};
    std::optional<PendingInvitation> invitation;
    std::optional<QString> joinMessage;
    // When true, each chat look-up stops at a new entry of `gates` until that entry is completed.
    bool holdChats = false;
    std::vector<std::shared_ptr<async::Completer<void>>> gates;
    int chatLookups = 0;
    int joinLookups = 0;
};

// Each case starts from the same ordinary group message and changes only what its name says,
// through `set`, which receives both the fixture and the message. A new case that touches a knob
// not reset in the loop below must add it there, or it leaks into the cases that follow.
TEST_F(NotifierTest, TheMessageRule) {
    struct Case {
        const char* name;
        std::function<void(NotifierTest&, WebSocketMessagePayload&)> set;
        QString expected;  // "" : no notice
    };
    Mention me;
    me.id = u"me"_s;
    me.name = u"me"_s;
    const std::vector<Case> cases = {
        {"ooc in a group", [](auto&, auto&) {}, u"Dragons | Mira (OOC): Hello there"_s},
        {"own", [](auto&, auto& m) { m.userId = u"me"_s; }, u""_s},
        {"system", [](auto&, auto& m) { m.messageType = u"system"_s; }, u""_s},
        {"chat on screen in front", [](auto& t, auto&) { t.viewing = u"g1"_s; }, u""_s},
        {"chat on screen, window hidden to the tray",
         [](auto& t, auto&) {
             // The chat is still the one being viewed, but the window is not in front. Both must
             // hold before a notice is held back, so this one is shown.
             t.viewing = u"g1"_s;
             t.inFront = false;
         },
         u"Dragons | Mira (OOC): Hello there"_s},
        {"muted group", [](auto& t, auto&) { t.muted.insert(u"g1"_s); }, u""_s},
        {"group messages off", [](auto& t, auto&) { t.off.insert(S::groupMessages); }, u""_s},
        {"mention in a muted chat with group messages off",
         [me](auto& t, auto& m) {
             // Muting and the group switch would each silence an ordinary message here. The
             // mention of the signed-in user gets through both, and the next case shows that only
             // its own switch stops it.
             t.muted.insert(u"g1"_s);
             t.off.insert(S::groupMessages);
             m.mentions = {me};
         },
         u"Dragons | Mira (OOC): Hello there"_s},
        {"the same with mentions off",
         [me](auto& t, auto& m) {
             t.muted.insert(u"g1"_s);
             t.off = {S::groupMessages, S::mentions};
             m.mentions = {me};
         },
         u""_s},
        {"muted direct chat",
         [](auto& t, auto& m) {
             m.chatId = u"d1"_s;
             t.muted.insert(u"d1"_s);
         },
         u""_s},
        {"direct", [](auto&, auto& m) { m.chatId = u"d1"_s; }, u"Mira | Hello there"_s},
        {"direct messages off",
         [](auto& t, auto& m) {
             m.chatId = u"d1"_s;
             t.off.insert(S::directMessages);
         },
         u""_s},
        {"previews off", [](auto& t, auto&) { t.off.insert(S::previews); }, u"Dragons | New message"_s},
        {"previews off, direct",
         [](auto& t, auto& m) {
             m.chatId = u"d1"_s;
             t.off.insert(S::previews);
         },
         u"Mira | New message"_s},
        {"unknown chat", [](auto&, auto& m) { m.chatId = u"zz"_s; },
         u"New Message | Mira (OOC): Hello there"_s},
        {"ic with a cached character",
         [](auto&, auto& m) {
             // An in-character message is signed with the character's name, found by id, and
             // without the "(OOC)" mark. With no character id, as in the next case, the username
             // takes its place.
             m.messageType = u"ic"_s;
             m.characterId = u"c_ash"_s;
         },
         u"Dragons | Ash: Hello there"_s},
        {"ic without one", [](auto&, auto& m) { m.messageType = u"ic"_s; }, u"Dragons | Mira: Hello there"_s},
        {"narrator", [](auto&, auto& m) { m.messageType = u"narrator"_s; },
         u"Dragons | Narrator: Hello there"_s},
        {"name shaped like an id",
         [](auto&, auto& m) { m.username = u"123e4567-e89b-12d3-a456-426614174000"_s; },
         u"Dragons | Unknown User (OOC): Hello there"_s},
        {"nobody signed in", [](auto& t, auto&) { t.user.reset(); }, u""_s},
    };
    for (const Case& c : cases) {
        NotifierTest& t = *this;
        // The user is restored before `clearAll`, since the last case signs out and every case
        // needs a signed-in start.
        t.user = u"me"_s;
        t.inFront = true;
        t.viewing.clear();
        t.muted.clear();
        t.off.clear();
        host_.calls.clear();
        // Takes down the previous case's notice, so that no case begins with one already shown.
        // The calls are emptied again afterwards to drop the closes this makes. If earlier notify
        // calls were left in the list, `last()` would return the previous case's text where none
        // is expected.
        await(notifier_->clearAll());
        host_.calls.clear();
        WebSocketMessagePayload m = message(u"g1"_s, u"m1"_s);
        c.set(t, m);
        send(m);
        EXPECT_EQ(last(), c.expected) << c.name;
    }
}

TEST_F(NotifierTest, PreviewTexts) {
    const AppLocalizations& l10n = *texts_;
    // The same code is also tried in upper case below, so matching has to ignore the case of both
    // the prefix and the hexadecimal digits.
    const QString emoji = u":e:123e4567-e89b-12d3-a456-426614174000:"_s;
    const QString hundred(100, QLatin1Char('a'));
    // Each flag is one visible character but two code points and four UTF-16 units, so the 101
    // flags make a string of length 404. The expected 97 flags plus "..." come out only if whole
    // visible characters are counted; cutting by string length would keep far fewer and could
    // split a flag.
    const QString flags = QString(u"🇫🇷"_s).repeated(101);
    struct Case {
        const char* name;
        QString content;
        std::optional<AttachmentType> attachment;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"custom emoji only", emoji + u"  "_s + emoji.toUpper(), std::nullopt, u"sent a custom emoji"_s},
        {"emoji between words", u"hi "_s + emoji + u"\n there"_s, std::nullopt, u"hi there"_s},
        {"image only", QString(), AttachmentType::image, u"sent an image"_s},
        {"voice only", emoji, AttachmentType::audio, u"sent a voice message"_s},
        {"text and an image", hundred, AttachmentType::image, QString(77, QLatin1Char('a')) + u"... 📎"_s},
        {"100 characters", hundred, std::nullopt, hundred},
        {"101 characters", hundred + u"b"_s, std::nullopt, QString(97, QLatin1Char('a')) + u"..."_s},
        {"101 flags", flags, std::nullopt, QString(u"🇫🇷"_s).repeated(97) + u"..."_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopNotifier::messagePreview(c.content, c.attachment, l10n), c.expected) << c.name;
    }
    EXPECT_EQ(DesktopNotifier::mediaLabel(AttachmentType::gif, l10n), u"sent a GIF"_s);
    EXPECT_EQ(DesktopNotifier::mediaLabel(AttachmentType::sticker, l10n), u"sent a sticker"_s);
}

TEST_F(NotifierTest, ASecondMessageReplacesTheFirstUnderTheSameIdAndAClickRoutesToIt) {
    // Both messages belong to one chat and so share the tag "chat:g1". The host is called twice
    // with one id, and the maps keep a single entry that describes the second message.
    send(message(u"g1"_s, u"m1"_s, u"first"_s));
    send(message(u"g1"_s, u"m2"_s, u"second"_s));
    const auto calls = notifies();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(idOf(calls[0].arguments), idOf(calls[1].arguments));
    EXPECT_EQ(notifier_->ids().size(), 1u);
    EXPECT_EQ(notifier_->routes().size(), 1u);
    const std::optional<NotificationNavigation> nav = notifier_->routeFor(idOf(calls[1].arguments));
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->chatId, u"g1"_s);
    EXPECT_EQ(nav->messageId, u"m2"_s);
    EXPECT_EQ(nav->content, u"second"_s);
    EXPECT_EQ(nav->createdAt, 1'700'000'000'000);
    EXPECT_FALSE(nav->instant);

    // Another chat means another tag, hence a different host id. Clearing g1 afterwards must close
    // one notice only and forget its route, so a late click on it leads nowhere.
    send(message(u"d1"_s, u"m3"_s));
    EXPECT_NE(idOf(notifies().back().arguments), idOf(calls[1].arguments));
    await(notifier_->clearChat(u"g1"_s));
    EXPECT_EQ(host_.callsOf(u"closeNotification"_s).size(), 1u);
    EXPECT_FALSE(notifier_->routeFor(idOf(calls[1].arguments)));
}

TEST_F(NotifierTest, AHostThatDoesNotShowKeepsNothing) {
    // With this answer the notice counts as not shown. Nothing may be recorded then, because the
    // two maps list only notices that are up and can be clicked or closed.
    host_.answers[u"notify"_s] = {false, {}};
    send(message(u"g1"_s, u"m1"_s));
    EXPECT_TRUE(notifier_->ids().empty());
    EXPECT_TRUE(notifier_->routes().empty());
}

TEST_F(NotifierTest, FriendEventsShowAndTheirWithdrawalsClose) {
    friendEvent(u"friend_request_received"_s);
    EXPECT_EQ(last(), u"New Friend Request | Kai sent you a friend request"_s);
    const std::int64_t id = idOf(notifies().back().arguments);
    EXPECT_TRUE(notifier_->routeFor(id)->openFriends);
    EXPECT_EQ(notifier_->routeFor(id)->friendsTab, 1);
    // Sent with the same default user as the request, so it finds that notice by its tag and
    // closes it.
    friendEvent(u"friend_removed"_s);
    ASSERT_EQ(host_.callsOf(u"closeNotification"_s).size(), 1u);
    EXPECT_TRUE(notifier_->ids().empty());

    friendEvent(u"friend_request_accepted"_s);
    EXPECT_EQ(last(), u"Friend Request Accepted | Kai accepted your friend request"_s);
    EXPECT_EQ(notifier_->routeFor(idOf(notifies().back().arguments))->friendsTab, 0);
    off.insert(S::friends);
    // A different user has no notice to replace, so the unchanged count of two (the request and
    // the acceptance) comes from the switch alone.
    friendEvent(u"friend_request_received"_s, u"u_zed"_s);
    EXPECT_EQ(notifies().size(), 2u);
    friendEvent(u"something_else"_s);
    EXPECT_EQ(notifies().size(), 2u);
}

TEST_F(NotifierTest, ParticipantChanges) {
    invitation = PendingInvitation{u"Dragons"_s, u"Kai"_s};
    participant(u"invited"_s);
    EXPECT_EQ(last(), u"Chat Invitation | Kai invited you to Dragons"_s);
    EXPECT_TRUE(notifier_->routeFor(idOf(notifies().back().arguments))->isInvite);
    participant(u"invitation_revoked"_s);
    EXPECT_EQ(host_.callsOf(u"closeNotification"_s).size(), 1u);
    // With no pending invitation to be found, the notice is still shown, with an empty body
    // instead of made-up names.
    invitation.reset();
    participant(u"invited"_s);
    EXPECT_EQ(last(), u"Chat Invitation | "_s);

    joinMessage = u"Let me in"_s;
    participant(u"join_requested"_s);
    EXPECT_EQ(last(), u"New join request | Rook wants to join your chat\n“Let me in”"_s);
    EXPECT_TRUE(notifier_->ids().contains(u"join:g1:u_rook"_s));
    // The second request has the same tag and replaces the first. Its body loses the quoted
    // message, and the counter stays at one because the text is not even fetched when it would not
    // be shown.
    off.insert(S::previews);
    participant(u"join_requested"_s);
    EXPECT_EQ(last(), u"New join request | Rook wants to join your chat"_s);
    EXPECT_EQ(joinLookups, 1);  // not asked with previews off
    participant(u"join_request_resolved"_s);
    EXPECT_FALSE(notifier_->ids().contains(u"join:g1:u_rook"_s));

    participant(u"join_approved"_s);
    EXPECT_EQ(last(), u"Request approved | Your request to join was approved"_s);
    const NotificationNavigation nav = *notifier_->routeFor(idOf(notifies().back().arguments));
    EXPECT_TRUE(nav.isJoinRequest);
    EXPECT_EQ(nav.joinStatus, u"join_approved"_s);
    participant(u"join_cancelled"_s);
    EXPECT_EQ(last(), u"Chat is full | The chat you wanted to join is now full"_s);
    // The rejection is now silent, so `last()` still returns the text of the cancellation before
    // it.
    off.insert(S::joinAnswers);
    participant(u"join_rejected"_s);
    EXPECT_EQ(last(), u"Chat is full | The chat you wanted to join is now full"_s);
}

TEST_F(NotifierTest, SessionRemindersFollowTheirSwitch) {
    await(notifier_->sessionReminder(u"w1"_s, u"Moonlit ball"_s, 15));
    EXPECT_EQ(last(), u"Moonlit ball | The session starts in 15 min."_s);
    EXPECT_TRUE(notifier_->routeFor(idOf(notifies().back().arguments))->isSession);
    off.insert(S::sessionReminders);
    await(notifier_->sessionReminder(u"w2"_s, u"Other"_s, 10));
    EXPECT_EQ(notifies().size(), 1u);
}

TEST_F(NotifierTest, SignOutClosesEveryNoticeShown) {
    send(message(u"g1"_s, u"m1"_s));
    send(message(u"d1"_s, u"m2"_s));
    friendEvent(u"friend_request_received"_s);
    // The three notices have the tags "chat:g1", "chat:d1" and "friend:u_kai", so none replaced
    // another and three closes are due.
    await(notifier_->clearAll());
    EXPECT_EQ(host_.callsOf(u"closeNotification"_s).size(), 3u);
    EXPECT_TRUE(notifier_->ids().empty());
    EXPECT_TRUE(notifier_->routes().empty());
}

TEST_F(NotifierTest, ALookUpThatEndsAfterSignOutOrAnAccountSwitchShowsNothing) {
    for (const std::optional<QString>& next :
         {std::optional<QString>(), std::optional<QString>(u"other"_s)}) {
        holdChats = true;
        user = u"me"_s;
        // Detached because the task cannot finish before its gate opens. The lambda captures
        // nothing and takes all it needs as parameters: those are copied into the coroutine frame,
        // while captures would be lost with the temporary closure at the end of this statement.
        async::detach(
            [](DesktopNotifier& n, WebSocketMessagePayload m) -> QCoro::Task<void> {
                auto event = std::make_shared<NewMessageResponse>();
                event->message = m;
                co_await n.onEvent(event);
            }(*notifier_, message(u"g1"_s, u"m1"_s)),
            u"test"_s);
        // The task runs at once up to its first real wait, so its look-up has already left a gate
        // here. The second round also expects exactly one, which holds because `release()` emptied
        // the list.
        ASSERT_EQ(gates.size(), 1u);
        // The order matters: the user changes while the look-up is still held, and only then is
        // the gate opened. The resumed task must notice that "me" is no longer signed in.
        user = next;
        await(notifier_->clearAll());
        release();
        // Lets a continuation queued on the event loop run, so that a notice wrongly shown would
        // appear before the checks.
        QCoreApplication::processEvents();
        EXPECT_TRUE(notifies().empty());
        EXPECT_TRUE(notifier_->ids().empty());
    }
}

TEST_F(NotifierTest, AnOlderMessageWhoseLookUpEndsLastNeverReplacesANewerOne) {
    holdChats = true;
    const auto sendLater = [this](const QString& id, const QString& text) {
        async::detach(
            [](DesktopNotifier& n, WebSocketMessagePayload m) -> QCoro::Task<void> {
                auto event = std::make_shared<NewMessageResponse>();
                event->message = m;
                co_await n.onEvent(event);
            }(*notifier_, message(u"g1"_s, id, text)),
            u"test"_s);
    };
    // The events take their numbers in this order: "older" is 1 and "newer" is 2 for the tag
    // "chat:g1". Once number 2 has been carried out, number 1 may no longer act on the tag.
    sendLater(u"m1"_s, u"older"_s);
    sendLater(u"m2"_s, u"newer"_s);
    ASSERT_EQ(gates.size(), 2u);
    auto older = gates[0];
    auto newer = gates[1];
    gates.clear();
    newer->complete();
    // Waits until the newer notice is recorded before the older look-up is let go. Without this
    // the two could resume together and the test would not fix which came last.
    ASSERT_TRUE(testing::spinUntil([this] { return notifier_->ids().size() == 1; }));
    older->complete();
    // That nothing happens cannot be waited for, so the event loop is turned several times to give
    // the older task room to run to its end.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(notifies().size(), 1u);
    EXPECT_EQ(last(), u"Dragons | Mira (OOC): newer"_s);
    EXPECT_EQ(notifier_->routeFor(notifier_->ids().at(u"chat:g1"_s))->messageId, u"m2"_s);
}

TEST(ChatToOpenTest, TriesTheDirectChatsTheListTheCacheThenTheService) {
    Chat direct;
    direct.id = u"d1"_s;
    direct.kind = ChatKind::direct;
    Chat listed;
    listed.id = u"g1"_s;
    Chat cached;
    cached.id = u"g2"_s;
    // Records the sources in the order they are asked, so one comparison at the end proves both
    // the order and that the search stops at the first hit. The loaded list is passed as a value
    // and leaves no entry.
    QStringList asked;
    const auto directById = [&](const QString& id) -> std::optional<Chat> {
        asked.append(u"direct:"_s + id);
        return id == direct.id ? std::optional(direct) : std::nullopt;
    };
    const auto cache = [&](QString id) -> QCoro::Task<std::optional<Chat>> {
        asked.append(u"cache:"_s + id);
        co_return id == cached.id ? std::optional(cached) : std::nullopt;
    };
    const auto fetch = [&](QString id) -> QCoro::Task<Chat> {
        asked.append(u"fetch:"_s + id);
        if (id == u"gone"_s) {
            // Thrown inside a coroutine, so it is stored in the task and surfaces when the task is
            // awaited. The last check expects it to pass through `chatToOpen` unchanged.
            throw std::runtime_error("Failed to get chat: 404");
        }
        Chat chat;
        chat.id = id;
        co_return chat;
    };
    EXPECT_EQ(await(chatToOpen(u"d1"_s, directById, {listed}, cache, fetch)).kind, ChatKind::direct);
    EXPECT_EQ(await(chatToOpen(u"g1"_s, directById, {listed}, cache, fetch)).id, u"g1"_s);
    EXPECT_EQ(await(chatToOpen(u"g2"_s, directById, {listed}, cache, fetch)).id, u"g2"_s);
    EXPECT_EQ(await(chatToOpen(u"g3"_s, directById, {listed}, cache, fetch)).id, u"g3"_s);
    // Read by chat: d1 ends at the direct chats, g1 is found in the list after one question, g2
    // needs the cache as well, and only g3 reaches the service.
    EXPECT_EQ(asked, (QStringList{u"direct:d1"_s, u"direct:g1"_s, u"direct:g2"_s, u"cache:g2"_s,
                                  u"direct:g3"_s, u"cache:g3"_s, u"fetch:g3"_s}));
    EXPECT_THROW(await(chatToOpen(u"gone"_s, directById, {listed}, cache, fetch)), std::runtime_error);
}

}  // namespace
}  // namespace zt
