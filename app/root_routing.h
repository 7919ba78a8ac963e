#pragma once
// Where the root sends notification taps and links: a chat, a message in a chat, the chat list, the
// friends screen, a character card, the earn-credits screen, a world chat, sign-up with an invite.
//
// The root lends `RoutingPorts`: the look-ups and screen actions each branch needs, bound to the
// services and the navigator when the root is built. Every port that touches the screen checks on
// its own that the root is mounted and the navigator exists (and does nothing otherwise);
// `mainScreen` answers whether that still holds after waiting for the main screen.
//
// Links from outside:
// - a chat link never joins silently: the chat's title is looked up and the user confirms first;
// - a chat link held until sign-in remembers the account that was last signed in; when a different
//   account signs in, the held link is dropped instead of joining with that account.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/desktop/desktop_notifier.h"
#include "core/services/push_notification_service.h"

namespace zt {

class AppLocalizations;
class DesktopIntegration;

namespace prefs {
class Preferences;
}

// The sign-in state as routing needs it.
enum class RouteAuth {
    signedIn,   // authenticated
    signedOut,  // unauthenticated or error
    checking,   // anything else (initial, loading)
};

enum class NoticeKind { plain, info, success, error };

// A system shortcut's link as the deep-link service parses it.
struct ShortcutTarget {
    enum class Kind { openChats, openMessages, newMessage, openChat, openCharacter };
    Kind kind = Kind::openChats;
    QString id;      // chat or character id
    QString target;  // analytics label
    QString via;     // where the shortcut was chosen
};

// A link as the deep-link service parses it.
struct ParsedLink {
    enum class Kind { none, shareIn, invite, shortcut, chat };
    Kind kind = Kind::none;
    QString value;  // invite code, chat id
    ShortcutTarget shortcut;
};

// The icon of an in-app notice, by the first kind flag set.
enum class InAppNoticeIcon { personAdd, family, mail, approval, event, gift, dice, heart, chat };

// What an in-app notice shows; `onTap` leads where the notification points.
struct InAppNotice {
    QString text;
    QString heading;  // empty: none
    InAppNoticeIcon icon = InAppNoticeIcon::chat;
    std::function<void()> onTap;
};

// The outcome of claiming a kept invite code.
struct InviteClaim {
    qint64 credits = 0;
    QString inviterName;
    bool keptForLater = false;
};

// The service refused a claim; `code` is its refusal code ("offline", "failed", "already_claimed", ...).
struct InviteRefusal {
    QString code;
};

// A failure to join a chat that the service answered with a status.
struct JoinRefusal {
    int status = 0;
};

struct RoutingPorts {
    // Sign-in.
    std::function<QCoro::Task<void>()> signedInOrChecked;  // completes once the first session check is done
    std::function<QCoro::Task<void>()> waitForAuthCheck;
    std::function<RouteAuth()> auth;
    std::function<std::optional<QString>()> currentUserId;
    // The account id kept from the last sign-in ("cached_user_id"); empty when none.
    std::function<QString()> lastAccountId;
    std::function<const AppLocalizations&()> texts;

    // Screens. mainScreen: waits for the main screen; whether the root is mounted with a navigator.
    std::function<QCoro::Task<bool>()> mainScreen;
    std::function<bool()> hasNavigator;
    std::function<void()> popToFirstRoute;
    std::function<void(int tab, std::optional<int> friendsSubTab)> switchToTab;
    std::function<void(int section)> showChatSection;  // 0 group chats, 1 direct chats
    std::function<void(const QString& text, NoticeKind kind)> notice;

    // Chats.
    std::function<void()> chatRefreshRequested;
    std::function<void()> refreshIncomingJoinRequests;
    std::function<bool(const QString& chatId)> isViewingChat;
    std::function<void(const QString& chatId, const QString& messageId)> showMessage;
    std::function<void()> requestRefresh;
    std::function<QCoro::Task<bool>(QString messageId)> messageExists;
    std::function<QCoro::Task<void>(NotificationNavigation nav)> cacheMessage;
    // The chat to open; throws when none is found. Gives whether it is a direct chat.
    std::function<QCoro::Task<bool>(QString chatId)> chatToOpenIsDirect;
    std::function<void(const QString& chatId, bool instant)> openChat;
    // Joining by link. joinChat throws JoinRefusal for a refused join.
    std::function<QCoro::Task<bool>(QString chatId)> isWorldChat;
    std::function<QCoro::Task<void>(QString chatId, QString userId)> openWorldChat;
    std::function<QCoro::Task<std::optional<QString>>(QString chatId)> chatTitle;
    std::function<QCoro::Task<bool>(std::optional<QString> title)> confirmJoin;
    std::function<QCoro::Task<void>(QString chatId)> joinChat;
    std::function<void()> chatJoinedViaLink;  // analytics
    std::function<void(QUrl uri)> holdUntilSignedIn;
    std::function<QCoro::Task<bool>(QUrl uri)> handleEventLink;
    std::function<void(const QString& target, const QString& via)> shortcutOpened;  // analytics
    std::function<void()> showNewMessageSheet;
    std::function<void(QUrl uri)> shareInCheck;  // none on the desktop

    // Friends, family, characters, credits.
    std::function<void()> refreshFamilyRequests;
    std::function<void(const QString& highlightId)> familyHighlight;      // none when not registered
    std::function<QCoro::Task<bool>(QString characterId)> showCharacter;  // false: not available
    std::function<void()> refreshCredits;
    std::function<void()> openEarnCredits;

    // Invites.
    std::function<QCoro::Task<void>(QString code)> keepInviteCode;
    std::function<QCoro::Task<void>(QString code)> openInviteSignUp;
    std::function<std::optional<QString>()> keptInviteCode;
    // Claims the kept code: none when there was nothing to claim; throws InviteRefusal when refused.
    std::function<QCoro::Task<std::optional<InviteClaim>>()> claimInvite;
    std::function<QString(const QString& code)> refusalText;  // the catalogue's text for a refusal code
    // The dialog keyed "invite-only-new": a title, the text and one button that closes it.
    std::function<QCoro::Task<void>(QString title, QString text, QString button)> inviteOnlyNewDialog;

    std::function<ParsedLink(const QUrl& uri)> parse;

    // In-app notices (none arrive on the desktop, where the push service is off).
    std::function<void(const QString& chatId, const QDateTime& time)> chatMessageCountIncremented;
    std::function<void(const QString& chatId, const QDateTime& time, const QString& senderId)>
        unreadOnNewMessage;
    std::function<void(const QString& chatId, const QString& senderId)> placesOnNewMessage;
    std::function<QCoro::Task<void>(InAppNotification n)> cacheNotifiedMessage;
    std::function<void()> refreshRewards;  // rewards, then the credit balance; not awaited
    std::function<bool(const InAppNotification& n)> silenced;  // a muted chat's message or reaction
    std::function<bool(const InAppNotification& n, bool isDirect)>
        turnedOff;  // its notification switch is off
    std::function<bool(const QString& chatId)> isDirectChat;
    // Shows the notice on the root navigator's overlay; false when there is no navigator context
    // or overlay (the port prints which).
    std::function<bool(InAppNotice notice)> showInAppNotice;

    // The desktop notifier's navigation for a clicked notification id; none when it no longer knows it.
    std::function<std::optional<NotificationNavigation>(std::int64_t id)> routeFor;
};

class RootRouting {
public:
    explicit RootRouting(RoutingPorts ports);

    // The desktop start: the window and tray integration with the current catalogue, whose clicks
    // are routed through `routeFor`. Taps on desktop notifications do not wait for the app lock.
    QCoro::Task<std::shared_ptr<DesktopIntegration>> startDesktop(
        std::shared_ptr<prefs::Preferences> preferences);
    // What the integration calls with a clicked id.
    void onDesktopNotificationClicked(std::int64_t id);

    // A notification tap (desktop, push or in-app notice).
    QCoro::Task<void> handleNotificationNavigation(NotificationNavigation nav);
    // A link from outside, after the app lock opened.
    QCoro::Task<void> handleDeepLink(QUrl uri);
    // The handler for a link held until sign-in and handed back when `userId` signed in.
    QCoro::Task<void> handleLandedLink(QUrl uri, QString userId);
    // A notification that arrived in front: its local effects, then a notice unless muted or switched off.
    QCoro::Task<void> handleInAppNotification(InAppNotification n);
    // Where a tap on that notice leads: a navigation, or none (a plain message without a chat id).
    // A friend notice leads to the friends screen (`friendsTab` set, no navigation).
    struct InAppTap {
        std::optional<NotificationNavigation> navigation;
        std::optional<int> friendsTab;
    };
    static InAppTap tapOf(const InAppNotification& n);
    static InAppNoticeIcon iconOf(const InAppNotification& n);

    // Claims the kept invite code; a claim already running is shared, never started twice.
    QCoro::Task<void> claimKeptInvite(bool fromLink = false);

    // The account the held link was kept for; none when no link is held by this root.
    std::optional<QString> heldForAccount() const { return heldForAccount_; }

private:
    QCoro::Task<void> navigateToFriends(int subTab);
    QCoro::Task<void> openCharacterCard(QString characterId);
    QCoro::Task<void> storeCarriedMessage(NotificationNavigation nav);
    QCoro::Task<void> joinFromLink(QString chatId);
    QCoro::Task<void> openShortcut(ShortcutTarget link, QUrl uri);
    QCoro::Task<void> claimKeptInviteOnce(bool fromLink);
    QString joinFailureText(const std::exception_ptr& failure) const;

    RoutingPorts ports_;
    std::optional<QString> heldForAccount_;
    struct Claim;
    std::shared_ptr<Claim> claim_;
};

}  // namespace zt
