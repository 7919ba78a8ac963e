/*
 * Turns chat, friend and membership events into desktop notifications, with at most one current id
 * per tag, a string naming the subject such as a chat. A handler filters the event, takes a
 * sequence number from arrive(), awaits any lookup, builds the texts and a NotificationNavigation,
 * and hands showNow() or closeNow() to hostCalls_. There takeTurn() drops work that a newer event
 * of the same tag has overtaken. ids_ leads from tag to notification id and routes_ from that id
 * to what a click opens. Handlers that need members after an await copy alive_ first and test it
 * afterwards.
 */
#include "core/desktop/desktop_notifier.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/desktop_log.h"
#include "core/errors/app_exception.h"
#include "core/services/push_notification_service.h"
#include "core/utils/username_rules.h"
#include "features/chat/domain/message_text.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// onMessage() and clearChat() must build the same tag, or reading a chat would not withdraw its
// notification. One tag per chat also means that a new message replaces the previous notification.
QString chatTag(const QString& chatId) {
    return QStringLiteral("chat:") + chatId;
}

// The grapheme boundaries of a text, its end included.
QList<int> graphemeEnds(const QString& text) {
    QList<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    // The start position is not recorded: a letter with a combining accent followed by a plain
    // letter gives 2 and 3, and an empty text gives an empty list.
    while (finder.toNextBoundary() != -1) {
        ends.append(finder.position());
    }
    return ends;
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::shared_ptr<DesktopIntegration> integration, Inputs inputs)
    : integration_(std::move(integration)), inputs_(std::move(inputs)) {}

// Suspended coroutines hold their own copy of the pointer, so the flag outlives the object and
// tells them not to touch members.
DesktopNotifier::~DesktopNotifier() {
    *alive_ = false;
}

// ---- Texts ----

QString DesktopNotifier::shorten(const QString& text, int n) {
    // Lengths are counted in grapheme clusters, not code units. With n = 100, a text of 100
    // clusters stays whole, and one of 120 keeps 97 plus three dots.
    const QList<int> ends = graphemeEnds(text);
    if (ends.size() <= n) {
        return text;
    }
    // For n of 3 or less nothing is kept but the dots; the test for 0 on the next line avoids
    // reading index -1.
    const int keep = std::max(0, n - 3);
    const int cut = keep == 0 ? 0 : ends.at(keep - 1);
    return text.left(cut) + QStringLiteral("...");
}

QString DesktopNotifier::mediaLabel(AttachmentType type, const AppLocalizations& l10n) {
    // Without a default case, compilers that check switches over enums can report a type that has
    // no label yet.
    switch (type) {
        case AttachmentType::image:
            return l10n.notifSentImage();
        case AttachmentType::file:
            return l10n.notifSentFile();
        case AttachmentType::video:
            return l10n.notifSentVideo();
        case AttachmentType::audio:
            return l10n.notifSentAudio();
        case AttachmentType::sticker:
            return l10n.notifSentSticker();
        case AttachmentType::gif:
            return l10n.notifSentGif();
    }
    // Reached only by a value outside the cases above, which is labelled as a file.
    return l10n.notifSentFile();
}

QString DesktopNotifier::messagePreview(const QString& content, std::optional<AttachmentType> attachmentType,
                                        const AppLocalizations& l10n) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString stripped = content;
    // Each code becomes a space rather than nothing, so the words on both sides stay apart; the
    // split and join below then reduce every run of whitespace to one space.
    stripped.replace(customEmojiCode(), QStringLiteral(" "));
    const QString text = stripped.split(whitespace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (attachmentType) {
        // An attachment without text is named by its type. With text, the text is cut to 80
        // clusters and the paper clip is appended after the cut, so shortening cannot remove it.
        if (text.isEmpty()) {
            return mediaLabel(*attachmentType, l10n);
        }
        return shorten(text, 80) + QStringLiteral(" 📎");
    }
    // Nothing left and no attachment means that the content held only custom emoji codes or
    // whitespace, or was empty.
    return text.isEmpty() ? l10n.notifSentCustomEmoji() : shorten(text, 100);
}

// ---- Events ----

QCoro::Task<void> DesktopNotifier::onEvent(WebSocketResponsePtr event) {
    if (!event) {
        co_return;
    }
    // The user is read once and passed on by value, so the handlers can tell after a lookup
    // whether the account has changed. Event types not matched below are ignored.
    const std::optional<QString> user = inputs_.currentUserId();
    if (!user) {
        co_return;
    }
    if (const auto* added = event->as<NewMessageResponse>()) {
        co_await onMessage(added->message, *user);
    } else if (const auto* friendEvent = event->as<FriendEventResponse>()) {
        co_await onFriend(*friendEvent, *user);
    } else if (const auto* change = event->as<ChatParticipantChangedResponse>()) {
        co_await onParticipant(*change, *user);
    }
}

bool DesktopNotifier::stillSignedInAs(const QString& userId) const {
    // After signing out currentUserId() is empty, which compares unequal to every id, so this
    // covers both signing out and switching accounts.
    return inputs_.currentUserId() == userId;
}

std::uint64_t DesktopNotifier::arrive(const QString& tag) {
    // A new tag starts at 0, so its first event gets 1. acted_ starts at 0 as well, which lets
    // that first event pass takeTurn().
    return ++arrived_[tag];
}

QCoro::Task<void> DesktopNotifier::onMessage(WebSocketMessagePayload message, QString userId) {
    if (message.userId == userId || message.messageType == QLatin1String("system")) {
        co_return;
    }
    const QString chatId = message.chatId;
    // Both must hold: a chat that is open in a window behind others still notifies.
    if (inputs_.appInFront() && inputs_.isViewingChat(chatId)) {
        co_return;
    }
    const QString tag = chatTag(chatId);
    // Taken before the lookup, so it records the order of arrival. If message 2 finishes its
    // lookup before message 1, 2 is shown and 1 is later refused. A number that is never used does
    // no harm, since takeTurn() accepts gaps.
    const std::uint64_t sequence = arrive(tag);
    std::shared_ptr<bool> alive = alive_;
    std::optional<NotifiedChat> chat;
    try {
        chat = co_await inputs_.notifiedChat(chatId);
    } catch (const std::exception& error) {
        qCInfo(lcDesktop).noquote() << "Chat for a desktop notification:" << error.what();
    }
    // The flag comes first: when it is false, stillSignedInAs() would read inputs_ of a destroyed
    // object.
    if (!*alive || !stillSignedInAs(userId)) {
        co_return;
    }
    // A chat whose lookup failed or found nothing counts as a group: the group switch applies and
    // the title falls back to the general "new message" text.
    const bool direct = chat && chat->direct;
    bool mentioned = false;
    // A mention passes both the group switch and the muting of the chat, but only while the
    // mentions switch is on. Direct chats never take this route.
    if (!direct && inputs_.isOn(NotificationSwitch::mentions)) {
        mentioned = std::any_of(message.mentions.begin(), message.mentions.end(),
                                [&](const Mention& mention) { return mention.isFor(userId); });
    }
    if (!mentioned) {
        const NotificationSwitch kind =
            direct ? NotificationSwitch::directMessages : NotificationSwitch::groupMessages;
        if (!inputs_.isOn(kind) || inputs_.isMuted(chatId)) {
            co_return;
        }
    }
    // Fetched after the lookup, and no await follows before the texts are built, so they come from
    // the language current at this point.
    const AppLocalizations& l10n = inputs_.l10n();
    const QString name = sanitizeUsername(message.username, l10n.unknownUser());
    const std::optional<AttachmentType> attachment =
        message.attachments.isEmpty() ? std::nullopt : std::optional(message.attachments.first().type);
    // Hiding previews replaces only the body: a direct message still has the sender's name as its
    // title, a group message the chat's.
    const bool hidden = !inputs_.isOn(NotificationSwitch::previews);
    const QString preview = hidden ? QString() : messagePreview(message.content, attachment, l10n);
    QString title;
    QString body;
    if (direct) {
        title = name;
        body = hidden ? l10n.notifMessageTextHidden() : preview;
    } else {
        title = chat && !chat->title.isEmpty() ? chat->title : l10n.notifNewMessage();
        if (hidden) {
            body = l10n.notifMessageTextHidden();
        } else if (message.messageType == QLatin1String("ic")) {
            // The character's name stands in for the sender's only when the message has a
            // character id, the optional callback is set and it finds a name; otherwise the
            // sender's name is used.
            std::optional<QString> character;
            if (message.characterId && inputs_.characterName) {
                character = inputs_.characterName(*message.characterId);
            }
            body = (character ? *character : name) + QStringLiteral(": ") + preview;
        } else if (message.messageType == QLatin1String("ooc")) {
            body = name + QStringLiteral(" (OOC): ") + preview;
        } else if (message.messageType == QLatin1String("narrator")) {
            body = l10n.narrator() + QStringLiteral(": ") + preview;
        } else {
            body = name + QStringLiteral(": ") + preview;
        }
    }
    NotificationNavigation navigation;
    navigation.chatId = chatId;
    navigation.messageId = message.messageId;
    navigation.senderId = message.userId;
    navigation.content = message.content;
    navigation.messageType = message.messageType;
    navigation.characterId = message.characterId;
    navigation.createdAt = epochMsFrom(message.createdAt);
    co_await show(tag, sequence, title, body, navigation);
}

QCoro::Task<void> DesktopNotifier::onFriend(FriendEventResponse event, QString userId) {
    // Requests, acceptances and withdrawals of one user share a tag, so a later event replaces or
    // closes the earlier one's notification.
    const QString tag = QStringLiteral("friend:") + event.fromUserId.value_or(QString());
    const std::uint64_t sequence = arrive(tag);
    const QString type = event.eventType;
    // Closing happens before the friends switch is read, so a notification shown earlier still
    // goes away after the switch was turned off.
    if (type == QLatin1String("friend_request_cancelled") ||
        type == QLatin1String("friend_request_rejected") || type == QLatin1String("friend_removed")) {
        co_await close(tag, sequence);
        co_return;
    }
    const bool request = type == QLatin1String("friend_request_received");
    const bool accepted = type == QLatin1String("friend_request_accepted");
    if ((!request && !accepted) || !inputs_.isOn(NotificationSwitch::friends)) {
        co_return;
    }
    const AppLocalizations& l10n = inputs_.l10n();
    const QString name = sanitizeUsername(event.fromUsername, l10n.unknownUser());
    NotificationNavigation navigation;
    navigation.openFriends = true;
    navigation.friendsTab = request ? 1 : 0;
    // Nothing is awaited before the texts are built, so the account needs no second check here;
    // showNow() still requires that somebody is signed in.
    Q_UNUSED(userId);
    // Named first: GCC 12 mishandles temporaries inside co_await.
    const QString title = request ? l10n.notifFriendRequestTitle() : l10n.notifFriendAcceptedTitle();
    const QString body = request ? l10n.notifFriendRequestBody(name) : l10n.notifFriendAcceptedBody(name);
    co_await show(tag, sequence, title, body, navigation);
}

QCoro::Task<void> DesktopNotifier::onParticipant(ChatParticipantChangedResponse change, QString userId) {
    const QString chatId = change.chatId;
    const QString type = change.changeType;
    std::shared_ptr<bool> alive = alive_;
    if (type == QLatin1String("invited") || type == QLatin1String("invitation_revoked")) {
        // An invitation and its revocation share this tag. A revocation that arrives during the
        // invitation's lookup has the higher number, so the invitation is not shown afterwards.
        const QString tag = QStringLiteral("invite:") + chatId;
        const std::uint64_t sequence = arrive(tag);
        if (type == QLatin1String("invitation_revoked")) {
            co_await close(tag, sequence);
            co_return;
        }
        if (!inputs_.isOn(NotificationSwitch::chatInvites)) {
            co_return;
        }
        // Stays empty when the lookup fails or finds nothing; the notification then has its title
        // and an empty body.
        std::optional<PendingInvitation> invitation;
        try {
            invitation = co_await inputs_.pendingInvitation(chatId);
        } catch (const std::exception& error) {
            qCInfo(lcDesktop).noquote() << "Invitation for a desktop notification:" << error.what();
        }
        if (!*alive || !stillSignedInAs(userId)) {
            co_return;
        }
        const AppLocalizations& l10n = inputs_.l10n();
        QString body;
        if (invitation) {
            const QString inviter = sanitizeUsername(invitation->inviter, l10n.unknownUser());
            body = invitation->chatTitle.isEmpty() ? l10n.notifChatInviteBodyNoName(inviter)
                                                   : l10n.notifChatInviteBody(inviter, invitation->chatTitle);
        }
        NotificationNavigation navigation;
        navigation.chatId = chatId;
        navigation.isInvite = true;
        const QString title = l10n.notifChatInviteTitle();
        co_await show(tag, sequence, title, body, navigation);
        co_return;
    }
    if (type == QLatin1String("join_requested") || type == QLatin1String("join_request_withdrawn") ||
        type == QLatin1String("join_request_resolved")) {
        // The tag includes the person, so two people asking to join the same chat get separate
        // notifications.
        const QString tag = QStringLiteral("join:") + chatId + QLatin1Char(':') + change.changedBy;
        const std::uint64_t sequence = arrive(tag);
        if (type != QLatin1String("join_requested")) {
            co_await close(tag, sequence);
            co_return;
        }
        if (!inputs_.isOn(NotificationSwitch::joinRequests)) {
            co_return;
        }
        std::optional<QString> message;
        // The request's text is looked up only when previews are on. The check for destruction or
        // an account change sits inside this block because without the lookup nothing has
        // suspended.
        if (inputs_.isOn(NotificationSwitch::previews)) {
            try {
                message = co_await inputs_.joinRequestMessage(chatId, change.changedBy);
            } catch (...) {
                qCInfo(lcDesktop).noquote()
                    << "Join request for a desktop notification:" << caughtFailureText();
            }
            if (!*alive || !stillSignedInAs(userId)) {
                co_return;
            }
        }
        const AppLocalizations& l10n = inputs_.l10n();
        const QString name = sanitizeUsername(change.targetUsername, l10n.unknownUser());
        NotificationNavigation navigation;
        navigation.chatId = chatId;
        navigation.isJoinRequest = true;
        navigation.joinStatus = QStringLiteral("join_requested");
        const QString title = l10n.notifJoinRequestTitle();
        const QString body =
            message ? l10n.notifJoinRequestBodyWithMessage(name, *message) : l10n.notifJoinRequestBody(name);
        co_await show(tag, sequence, title, body, navigation);
        co_return;
    }
    const bool approved = type == QLatin1String("join_approved");
    const bool rejected = type == QLatin1String("join_rejected");
    const bool cancelled = type == QLatin1String("join_cancelled");
    // Other change types end here without taking a sequence number.
    if ((!approved && !rejected && !cancelled) || !inputs_.isOn(NotificationSwitch::joinAnswers)) {
        co_return;
    }
    // The three answers share one tag per chat, so a later answer replaces the one on screen.
    const QString tag = QStringLiteral("joined:") + chatId;
    const std::uint64_t sequence = arrive(tag);
    const AppLocalizations& l10n = inputs_.l10n();
    NotificationNavigation navigation;
    navigation.chatId = chatId;
    navigation.isJoinRequest = true;
    navigation.joinStatus = type;
    const QString title = approved   ? l10n.notifJoinApprovedTitle()
                          : rejected ? l10n.notifJoinRejectedTitle()
                                     : l10n.notifJoinCancelledTitle();
    const QString body = approved   ? l10n.notifJoinApprovedBody()
                         : rejected ? l10n.notifJoinRejectedBody()
                                    : l10n.notifJoinCancelledBody();
    co_await show(tag, sequence, title, body, navigation);
}

// Does not pass through onEvent(), so the check that somebody is signed in is left to showNow(). A
// newer reminder for the same chat replaces the older one.
QCoro::Task<void> DesktopNotifier::sessionReminder(QString chatId, QString title, int minutes) {
    if (!inputs_.isOn(NotificationSwitch::sessionReminders)) {
        co_return;
    }
    const QString tag = QStringLiteral("session:") + chatId;
    const std::uint64_t sequence = arrive(tag);
    NotificationNavigation navigation;
    navigation.chatId = chatId;
    navigation.isSession = true;
    const QString body = inputs_.l10n().sessionReminderBody(minutes);
    co_await show(tag, sequence, title, body, navigation);
}

// ---- Showing and closing ----

bool DesktopNotifier::takeTurn(const QString& tag, std::optional<std::uint64_t> sequence) {
    std::uint64_t& acted = acted_[tag];
    // Without a sequence, all events that have arrived so far count as settled: if three have
    // arrived, acted becomes 3, a pending show numbered 2 or 3 is refused, and the next event, 4,
    // passes.
    if (!sequence) {
        // A close from outside settles every event of the tag that arrived before it.
        acted = std::max(acted, arrived_[tag]);
        return true;
    }
    // With acted at 2, event 1 is refused, and so is a repeated 2; event 3 passes and raises acted
    // to 3.
    if (*sequence <= acted) {
        return false;
    }
    acted = *sequence;
    return true;
}

QCoro::Task<void> DesktopNotifier::show(QString tag, std::uint64_t sequence, QString title, QString body,
                                        NotificationNavigation navigation) {
    // Named first: GCC 12 destroys a temporary with captures inside co_await twice.
    auto start = [this, tag, sequence, title, body, navigation] {
        return showNow(tag, sequence, title, body, navigation);
    };
    // The turn is taken when showNow() starts, not when it is queued, so it sees everything that
    // was acted on in the meantime.
    QCoro::Task<void> queued = hostCalls_.run(start);
    co_await queued;
}

QCoro::Task<void> DesktopNotifier::close(QString tag, std::optional<std::uint64_t> sequence) {
    auto start = [this, tag, sequence] { return closeNow(tag, sequence); };
    QCoro::Task<void> queued = hostCalls_.run(start);
    co_await queued;
}

QCoro::Task<void> DesktopNotifier::showNow(QString tag, std::uint64_t sequence, QString title, QString body,
                                           NotificationNavigation navigation) {
    // Everything a newer event of the tag did stands; and nobody signed in hears nothing.
    if (!inputs_.currentUserId() || !takeTurn(tag, sequence)) {
        co_return;
    }
    std::optional<std::int64_t> previous;
    // Passing the tag's earlier id makes the new notification take its place instead of standing
    // beside it.
    if (const auto it = ids_.find(tag); it != ids_.end()) {
        previous = it->second;
    }
    std::shared_ptr<bool> alive = alive_;
    std::optional<std::int64_t> shown;
    try {
        shown = co_await integration_->show(title, body, previous);
    } catch (const std::exception& error) {
        qCInfo(lcDesktop).noquote() << "Notification not shown:" << error.what();
    }
    if (!*alive) {
        co_return;
    }
    // If a replacement for id 5 is not shown, the route of 5 is dropped, as it belongs to the
    // older event; ids_ keeps 5, so the next event of the tag tries that id again.
    if (previous && shown != previous) {
        routes_.erase(*previous);
    }
    if (shown) {
        ids_[tag] = *shown;
        routes_[*shown] = navigation;
    }
}

QCoro::Task<void> DesktopNotifier::closeNow(QString tag, std::optional<std::uint64_t> sequence) {
    // The turn counts even when there is nothing to close: if a cancellation (2) overtakes its
    // request (1), acted becomes 2 and the late request is refused.
    if (!takeTurn(tag, sequence)) {
        co_return;
    }
    const auto it = ids_.find(tag);
    if (it == ids_.end()) {
        co_return;
    }
    // The id is copied because erasing invalidates the iterator. Both entries go before the await,
    // so a click during the host call finds no route, and a failed close does not bring them back.
    const std::int64_t id = it->second;
    ids_.erase(it);
    routes_.erase(id);
    try {
        co_await integration_->close(id);
    } catch (const std::exception& error) {
        qCInfo(lcDesktop).noquote() << "Notification not closed:" << error.what();
    }
}

QCoro::Task<void> DesktopNotifier::clearChat(QString chatId) {
    const QString tag = chatTag(chatId);
    co_await close(tag, std::nullopt);
}

QCoro::Task<void> DesktopNotifier::clearAll() {
    // The tags are copied first because closeNow() erases from ids_, which would invalidate an
    // iterator held across the awaits.
    QStringList tags;
    for (const auto& [tag, id] : ids_) {
        tags.append(tag);
    }
    std::shared_ptr<bool> alive = alive_;
    for (const QString& tag : tags) {
        co_await close(tag, std::nullopt);
        // The next close() would use members, so the flag is tested after each await.
        if (!*alive) {
            co_return;
        }
    }
}

// Gives none for an id that was never shown or has been closed, so the caller must handle a click
// without a route.
std::optional<NotificationNavigation> DesktopNotifier::routeFor(std::int64_t id) const {
    const auto it = routes_.find(id);
    if (it == routes_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// ---- The chat to open ----

QCoro::Task<Chat> chatToOpen(QString chatId, std::function<std::optional<Chat>(const QString&)> directById,
                             QList<Chat> loadedChats,
                             std::function<QCoro::Task<std::optional<Chat>>(QString)> cachedChat,
                             std::function<QCoro::Task<Chat>(QString)> fetchChat) {
    // Sources are tried from the nearest to the farthest, and the first match wins. directById and
    // cachedChat may be empty functions; fetchChat must be set whenever the others find nothing.
    // The parameters are taken by value so that they outlive the caller's arguments while this is
    // suspended.
    if (directById) {
        if (std::optional<Chat> direct = directById(chatId)) {
            co_return *direct;
        }
    }
    for (const Chat& chat : loadedChats) {
        if (chat.id == chatId) {
            co_return chat;
        }
    }
    if (cachedChat) {
        std::optional<Chat> cached = co_await cachedChat(chatId);
        if (cached) {
            co_return *cached;
        }
    }
    // The last resort has no fallback: an exception from the fetch reaches the caller.
    Chat fetched = co_await fetchChat(chatId);
    co_return fetched;
}

}  // namespace zt
