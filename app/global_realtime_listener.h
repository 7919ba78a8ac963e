#pragma once
// The root's one application-wide listener on the realtime events: it keeps the direct messages,
// unread marks, chat places, the chat list's counters and the message cache up to date for chats
// that are not on screen, and turns credit changes into short notices.
//
// The events it handles (every other kind is left to the screens):
//   creditsChanged        the rewards state takes the new balance, then a notice by the reason
//   friendEvent           the direct messages refresh
//   messageAttachments    the cached message takes the attachments
//   messageSafety         the cached message takes the safety warning
//   messageReactions      the cached message takes the reactions
//   directMessageRefused  the direct chat can no longer be written to
//   newMessage            the heard-message step (core/services/heard_message.h): the direct
//                         messages, unread marks and places hear of it; for a chat not on screen
//                         the chat list counts it and the cache keeps it
//
// Events are handled one by one in arrival order; the stream does not wait for the steps that
// await (the heard message, the credits update). A failing step is logged and the next event is
// handled as usual.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/data/models/message_model.h"
#include "features/friends/friends_services.h"
#include "features/shop/commerce_services.h"

namespace zt {

class AppLocalizations;

// A short notice over the screen.
struct RootNotice {
    enum class Kind { success, info };
    Kind kind = Kind::info;
    QString text;
    bool operator==(const RootNotice&) const = default;
};

// The notice of a credits change: "invite_joined" names the last invited friend (else
// `unknownUser`) with the invite credits (150 without a rewards state); "post_approved" gives the
// social credits (100 without a rewards state); "post_rejected" an info notice; any other reason
// none.
std::optional<RootNotice> creditsNoticeFor(const QString& reason, const std::optional<RewardsState>& rewards,
                                           const AppLocalizations& texts);

// What the listener changes, looked up by the root when each call runs.
class RealtimeTargets {
public:
    virtual ~RealtimeTargets();

    virtual bool isViewingChat(const QString& chatId) const = 0;
    // The name of one of the user's characters, else of a cached character with a non-blank name.
    virtual std::optional<QString> knownCharacterName(const std::optional<QString>& characterId) const = 0;

    virtual QCoro::Task<void> cacheMessage(MessageModel message) = 0;
    virtual void directNewMessage(const DirectNewMessage& message) = 0;
    // `messageId` lets the chat list skip a message it counted already (the open chat counts its own).
    virtual void countMessage(const QString& chatId, const QDateTime& time, const QString& messageId) = 0;
    // The unread marks, then the chat places.
    virtual void unreadNewMessage(const QString& chatId, const QDateTime& time, const QString& senderId,
                                  bool viewing) = 0;

    virtual QCoro::Task<void> applyCredits(CreditsChangedResponse event) = 0;
    virtual std::optional<RewardsState> rewardsState() const = 0;
    // The catalogue of the screen the notices go to; none while no screen can show one.
    virtual const AppLocalizations* noticeTexts() const = 0;
    virtual void showNotice(const RootNotice& notice) = 0;

    virtual void refreshDirectMessages() = 0;
    virtual QCoro::Task<void> updateCachedAttachments(MessageAttachmentsResponse event) = 0;
    virtual QCoro::Task<void> updateCachedSafetyWarning(MessageSafetyResponse event) = 0;
    virtual QCoro::Task<void> updateCachedReactions(MessageReactionsResponse event) = 0;
    virtual void markCannotMessage(const QString& chatId) = 0;
};

class GlobalRealtimeListener : public QObject {
    Q_OBJECT
public:
    explicit GlobalRealtimeListener(RealtimeTargets& targets, QObject* parent = nullptr);

    // One decoded event of the socket.
    void handle(const WebSocketResponsePtr& event);

private:
    QCoro::Task<void> heard(WebSocketMessagePayload payload);
    QCoro::Task<void> creditsChanged(CreditsChangedResponse event);

    RealtimeTargets& targets_;
};

}  // namespace zt
