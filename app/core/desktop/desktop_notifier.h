#pragma once
// Desktop notifications raised by the application itself from the realtime events that arrive while it
// runs (the desktop has no push service), shown by the host as tray balloons.
//
//     DesktopNotifier notifier(integration, inputs);
//     connect(&socket, &WebSocketService::responses, [&](auto event) { detach(notifier.onEvent(event)); });
//     std::optional<NotificationNavigation> nav = notifier.routeFor(clickedId);   // where a click leads
//
// Each notice is shown under a tag ("chat:<id>", "invite:<id>", "join:<id>:<user>", "joined:<id>",
// "friend:<user>", "session:<id>"): a newer notice of the same tag replaces the older one under the
// same host id, and a notice can be taken back when it no longer applies.
//
// Ordering and accounts: events are numbered as they arrive; a notice (or a close) of a tag is carried
// out only when no later event of that tag already was, so a slow look-up never lets an older message
// replace a newer one. The signed-in user is checked after every wait: a notice whose look-ups end after
// a sign-out or an account switch is dropped. Shows and closes reach the host one at a time.
//
// UI thread only. The notifier must outlive the tasks it returns (the shell keeps it for the process).

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "core/notifications/notification_settings.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat.h"
#include "libs/async/serial_queue.h"

namespace zt {

class AppLocalizations;
class DesktopIntegration;

// Where a notification click or tap leads. Built by the desktop notifier and the push service and
// performed by the root; read, never changed.
struct NotificationNavigation {
    QString chatId;  // empty when the notice is not about a chat
    // The message that raised the notice, as received (stored locally when every part is present).
    std::optional<QString> messageId;
    std::optional<QString> senderId;
    std::optional<QString> content;
    std::optional<QString> messageType;     // wire text
    std::optional<std::int64_t> createdAt;  // epoch milliseconds
    std::optional<QString> characterId;
    bool openFriends = false;
    bool isInvite = false;
    bool isJoinRequest = false;
    bool isSession = false;
    bool openCredits = false;
    bool showMessage = false;  // scroll the opened chat to messageId
    QString joinStatus;  // "join_requested", "join_approved", "join_rejected", "join_cancelled"; empty: none
    int friendsTab = 1;  // 1 requests, 0 friends
    bool instant = false;  // open the chat without its opening transition
    bool isFamily = false;
    bool familyAccepted = false;
    std::optional<QString> familyRequestId;
    std::optional<QString> familyCharacterId;

    friend bool operator==(const NotificationNavigation&, const NotificationNavigation&) = default;
};

// A chat as the notifier needs it: whether it is direct, and its title (empty for a direct chat).
struct NotifiedChat {
    bool direct = false;
    QString title;
};

// A pending invitation: the chat's title and the inviter's username as the service gave them.
struct PendingInvitation {
    QString chatTitle;
    QString inviter;
};

class DesktopNotifier {
public:
    struct Inputs {
        std::function<bool(NotificationSwitch)> isOn;
        std::function<bool(const QString& chatId)> isMuted;
        std::function<std::optional<QString>()> currentUserId;  // none while nobody is signed in
        std::function<bool()> appInFront;                       // the window is active
        std::function<bool(const QString& chatId)> isViewingChat;
        std::function<const AppLocalizations&()> l10n;
        std::function<QCoro::Task<std::optional<NotifiedChat>>(QString chatId)> notifiedChat;
        std::function<std::optional<QString>(const QString& characterId)> characterName;
        std::function<QCoro::Task<std::optional<PendingInvitation>>(QString chatId)> pendingInvitation;
        std::function<QCoro::Task<std::optional<QString>>(QString chatId, QString userId)> joinRequestMessage;
    };

    DesktopNotifier(std::shared_ptr<DesktopIntegration> integration, Inputs inputs);
    ~DesktopNotifier();

    // One realtime event: new messages, friend events and participant changes; others are ignored,
    // and so is everything while nobody is signed in.
    QCoro::Task<void> onEvent(WebSocketResponsePtr event);
    // A reminder that a session of the chat starts in `minutes` (when session reminders are on).
    QCoro::Task<void> sessionReminder(QString chatId, QString title, int minutes);
    // Closes the chat's message notice.
    QCoro::Task<void> clearChat(QString chatId);
    // Closes every notice shown (sign-out).
    QCoro::Task<void> clearAll();
    // Where a click on the host notice `id` leads; none when it is not (or no longer) known.
    std::optional<NotificationNavigation> routeFor(std::int64_t id) const;

    // Tag -> host id of the notice shown under it; host id -> its navigation.
    const std::map<QString, std::int64_t>& ids() const { return ids_; }
    const std::map<std::int64_t, NotificationNavigation>& routes() const { return routes_; }

    // The text of a message: custom-emoji codes dropped and white space collapsed; with an attachment
    // and no text its media label, with one and text the text cut to 80 plus " 📎", else the text cut
    // to 100 or "sent a custom emoji".
    static QString messagePreview(const QString& content, std::optional<AttachmentType> attachmentType,
                                  const AppLocalizations& l10n);
    // At most `n` user-perceived characters: a longer text keeps n - 3 of them and "...".
    static QString shorten(const QString& text, int n);
    static QString mediaLabel(AttachmentType type, const AppLocalizations& l10n);

private:
    struct Event;
    QCoro::Task<void> onMessage(WebSocketMessagePayload message, QString userId);
    QCoro::Task<void> onFriend(FriendEventResponse event, QString userId);
    QCoro::Task<void> onParticipant(ChatParticipantChangedResponse change, QString userId);
    // Takes the next number of the tag's events.
    std::uint64_t arrive(const QString& tag);
    bool stillSignedInAs(const QString& userId) const;
    QCoro::Task<void> show(QString tag, std::uint64_t sequence, QString title, QString body,
                           NotificationNavigation navigation);
    QCoro::Task<void> close(QString tag, std::optional<std::uint64_t> sequence);
    QCoro::Task<void> showNow(QString tag, std::uint64_t sequence, QString title, QString body,
                              NotificationNavigation navigation);
    QCoro::Task<void> closeNow(QString tag, std::optional<std::uint64_t> sequence);
    // Whether an event numbered `sequence` may still act on the tag (no later one has), marking it.
    bool takeTurn(const QString& tag, std::optional<std::uint64_t> sequence);

    std::shared_ptr<DesktopIntegration> integration_;
    Inputs inputs_;
    std::map<QString, std::int64_t> ids_;
    std::map<std::int64_t, NotificationNavigation> routes_;
    std::map<QString, std::uint64_t> arrived_;  // tag -> the last number handed out
    std::map<QString, std::uint64_t> acted_;    // tag -> the number of the last event carried out
    async::SerialQueue hostCalls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The chat a notification leads to: the direct chat, else a chat loaded in the chat list, else the
// local cache's, else the service's; the service's failure reaches the caller.
QCoro::Task<Chat> chatToOpen(QString chatId, std::function<std::optional<Chat>(const QString&)> directById,
                             QList<Chat> loadedChats,
                             std::function<QCoro::Task<std::optional<Chat>>(QString)> cachedChat,
                             std::function<QCoro::Task<Chat>(QString)> fetchChat);

}  // namespace zt
