/*
 * Sorts each decoded socket event by its response type and passes it to the shared
 * RealtimeTargets. Steps that return a task are detached under a label, while the plain calls run
 * inline. A new message becomes a set of hooks that heardNewMessage calls, and a credits change is
 * applied before its notice is chosen from the resulting rewards state.
 */
#include "global_realtime_listener.h"

#include <QLoggingCategory>
#include <QPointer>

#include "core/services/heard_message.h"
#include "core/utils/epoch_utils.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcRoot)

std::optional<RootNotice> creditsNoticeFor(const QString& reason, const std::optional<RewardsState>& rewards,
                                           const AppLocalizations& texts) {
    if (reason == QStringLiteral("invite_joined")) {
        QString name;
        // last() needs a non-empty list; a friend found there may still have an empty name, which
        // the next check replaces.
        if (rewards && !rewards->invitedFriends.isEmpty()) {
            name = rewards->invitedFriends.last().name;
        }
        if (name.isEmpty()) {
            name = texts.unknownUser();
        }
        // The fallback stands in only for a missing state: a loaded one with 0 credits shows 0,
        // not 150.
        const int amount = rewards ? rewards->inviteCredits : 150;
        return RootNotice{RootNotice::Kind::success, texts.earnFlashFriendJoined(name, amount)};
    }
    if (reason == QStringLiteral("post_approved")) {
        const int amount = rewards ? rewards->socialCredits : 100;
        return RootNotice{RootNotice::Kind::success, texts.earnFlashPostApproved(amount)};
    }
    if (reason == QStringLiteral("post_rejected")) {
        return RootNotice{RootNotice::Kind::info, texts.earnFlashPostRejected()};
    }
    return std::nullopt;
}

RealtimeTargets::~RealtimeTargets() = default;

GlobalRealtimeListener::GlobalRealtimeListener(RealtimeTargets& targets, QObject* parent)
    : QObject(parent), targets_(targets) {}

void GlobalRealtimeListener::handle(const WebSocketResponsePtr& event) {
    if (!event) {
        return;
    }
    if (const auto* added = event->as<NewMessageResponse>()) {
        // The coroutine takes its payload by value, so the frame keeps a copy that outlives the
        // event.
        async::detach(heard(added->message), QStringLiteral("Root: new message"));
    } else if (const auto* credits = event->as<CreditsChangedResponse>()) {
        async::detach(creditsChanged(*credits), QStringLiteral("Root: credits"));
    } else if (event->as<FriendEventResponse>()) {
        targets_.refreshDirectMessages();
    } else if (const auto* attachments = event->as<MessageAttachmentsResponse>()) {
        async::detach(targets_.updateCachedAttachments(*attachments), QStringLiteral("Root: attachments"));
    } else if (const auto* safety = event->as<MessageSafetyResponse>()) {
        async::detach(targets_.updateCachedSafetyWarning(*safety), QStringLiteral("Root: safety"));
    } else if (const auto* reactions = event->as<MessageReactionsResponse>()) {
        async::detach(targets_.updateCachedReactions(*reactions), QStringLiteral("Root: reactions"));
    } else if (const auto* refused = event->as<DirectMessageRefusedResponse>()) {
        targets_.markCannotMessage(refused->chatId);
    }
}

QCoro::Task<void> GlobalRealtimeListener::heard(WebSocketMessagePayload payload) {
    const QString chatId = payload.chatId;
    // Read once, before anything can suspend, so the direct message, the unread mark and
    // heardNewMessage agree even if the user changes chats meanwhile.
    const bool viewing = targets_.isViewingChat(chatId);
    // The hooks hold this pointer instead of the listener, so the targets must outlive every
    // message still being processed.
    RealtimeTargets* targets = &targets_;

    DirectNewMessage direct;
    if (!payload.attachments.isEmpty()) {
        direct.attachmentKind = attachmentTypeName(payload.attachments.first().type);
    }
    // Other message types leave both character fields unset, even when the payload carries a
    // character id.
    if (parseMessageType(payload.messageType) == MessageType::ic) {
        direct.characterId = payload.characterId;
        direct.characterName = targets_.knownCharacterName(payload.characterId);
    }
    direct.chatId = chatId;
    direct.content = payload.content;
    direct.createdAtMs = epochToDateTime(payload.createdAt).toMSecsSinceEpoch();
    direct.messageId = payload.messageId;
    direct.senderId = payload.userId;
    direct.viewing = viewing;

    const QDateTime time = epochToDateTime(payload.createdAt);
    const QString senderId = payload.userId;
    HeardMessageHooks hooks;
    hooks.cache = [targets](MessageModel model) { return targets->cacheMessage(std::move(model)); };
    hooks.direct = [targets, direct] { targets->directNewMessage(direct); };
    hooks.count = [targets, chatId](QDateTime at, QString messageId) {
        targets->countMessage(chatId, at, messageId);
    };
    hooks.unread = [targets, chatId, time, senderId, viewing] {
        targets->unreadNewMessage(chatId, time, senderId, viewing);
    };
    // The payload is moved away only here; whatever the hooks need was copied out above.
    co_await heardNewMessage(std::move(payload), std::move(hooks), viewing);
}

QCoro::Task<void> GlobalRealtimeListener::creditsChanged(CreditsChangedResponse event) {
    // The listener may be destroyed while the update is suspended, and targets_ is its member, so
    // the guard is tested before targets_ is touched again.
    QPointer<GlobalRealtimeListener> alive(this);
    co_await targets_.applyCredits(event);
    if (!alive) {
        co_return;
    }
    // Fetched after the await and used without another suspension, so the catalogue belongs to the
    // screen present now.
    const AppLocalizations* texts = targets_.noticeTexts();
    if (!texts) {
        co_return;
    }
    if (const std::optional<RootNotice> notice =
            creditsNoticeFor(event.reason, targets_.rewardsState(), *texts)) {
        targets_.showNotice(*notice);
    }
}

}  // namespace zt
