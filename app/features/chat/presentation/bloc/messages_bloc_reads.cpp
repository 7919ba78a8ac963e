// MessagesBloc: others' read marks, the user's own mark, the local mark that runs ahead of the
// service, and the first unread message.

#include "core/services/websocket_service.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc_log.h"
#include "libs/async/detach.h"

namespace zt {

// Two kinds of read position are kept here: a receipts map with one millisecond timestamp per
// user, and a local timestamp that moves as soon as a message is displayed. A displayed message
// queues two events: one moves the local mark at once, the other sends the mark over the socket
// and records the user's own receipt only after the send succeeded. Marks of other users come in
// as socket responses, are filtered by chat and become events as well. Marks only move forward,
// since each handler drops a timestamp that is not newer than the one it holds.
int MessagesBloc::firstUnreadIn(const QList<Message>& list) const {
    if (cursor_ && !list.isEmpty()) {
        // Older cached messages exist: an unread message before the window cannot be pointed at.
        if (!readMark_) {
            return -1;
        }
        // The slack lets a mark slightly older than the window still count as touching it. With
        // the first message at 10000 and a slack of S, a mark of 10000 - S goes on to the scan,
        // and one millisecond less gives -1.
        if (*readMark_ < list.first().createdAt.toMSecsSinceEpoch() - kUnreadSlackMs) {
            return -1;
        }
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The comparison is strict, so a message exactly at the mark is read: with a mark of 500
        // and counted messages at 400, 500 and 600, the result is index 2. Without a mark the
        // first counted message is the answer.
        if (counts(list[i]) && (!readMark_ || list[i].createdAt.toMSecsSinceEpoch() > *readMark_)) {
            return int(i);
        }
    }
    return -1;
}

void MessagesBloc::onSyncFirstUnread(Emitter& emit) {
    // The local mark wins because it can be ahead of the user's own receipt, which is the
    // fallback. With neither, readMark_ stays empty. It must be set before firstUnreadIn runs,
    // which reads it.
    readMark_ = state().localReadTimestamp;
    if (!readMark_ && state().readReceipts.contains(userId_)) {
        readMark_ = state().readReceipts.value(userId_);
    }
    unreadTracking_ = true;
    const int index = firstUnreadIn(state().messages);
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] Syncing first unread index: " + QString::number(index);
    emit(state().copyWith({.firstUnreadIndex = index}));
}

QCoro::Task<> MessagesBloc::onReadUpTo(const ReadUpToRequested& event, Emitter& emit) {
    const auto own = state().readReceipts.constFind(userId_);
    if (own != state().readReceipts.cend() && *own >= event.timestamp) {
        qCDebug(lcMessagesBloc).noquote() << QStringLiteral(
                                                 "[MessagesBloc] ⏭️ Skipping readUpTo (not newer): "
                                                 "event.timestamp=%1, currentTimestamp=%2")
                                                 .arg(event.timestamp)
                                                 .arg(*own);
        co_return;
    }
    const bool connected = socket_.currentStatus() == WebSocketStatus::connected;
    qCDebug(lcMessagesBloc).noquote() << QStringLiteral(
                                             "[MessagesBloc] 📤 Sending readUpTo: chatId=%1, timestamp=%2, "
                                             "wsConnected=%3")
                                             .arg(event.chatId)
                                             .arg(event.timestamp)
                                             .arg(connected);
    const bool sent = co_await socket_.readUpTo(event.chatId, event.timestamp);
    // The handler may have ended while the send was suspended, and then the emitter must not be
    // used.
    if (emit.isDone()) {
        co_return;
    }
    // A failed send leaves the own receipt as it was, so a later request for the same timestamp
    // passes the check at the top and is sent again.
    if (!sent) {
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral("[MessagesBloc] ❌ Failed to send readUpTo (wsConnected=%1)")
                   .arg(socket_.currentStatus() == WebSocketStatus::connected);
        co_return;
    }
    // Copied after the await, because other users' receipts may have landed during the send and an
    // earlier copy would overwrite them. The iterator found before the await is not used again for
    // the same reason.
    QMap<QString, qint64> receipts = state().readReceipts;
    // The default of -1 stands for no receipt yet, so a first mark of 1000 passes and is stored.
    if (receipts.value(userId_, -1) >= event.timestamp) {
        co_return;  // a newer mark went out meanwhile
    }
    receipts.insert(userId_, event.timestamp);
    emit(state().copyWith({.readReceipts = receipts}));
    async::detach(repository_.cacheReadReceipt(event.chatId, userId_, event.timestamp),
                  QStringLiteral("MessagesBloc: own receipt"));
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] ✅ ReadUpTo sent successfully";
}

void MessagesBloc::onReadUpToResponse(const ReadUpToResponse& response) {
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] 📬 Received readUpTo broadcast: userId=" + response.userId;
    // onReadUpTo records the user's own mark after a successful send, so the broadcast of it is
    // not applied here.
    if (response.userId == userId_) {
        return;
    }
    // Before the first load names the chat, nobody can tell whose mark it is: it waits for the
    // receipts the load reads.
    if (!state().chatId) {
        return;
    }
    // Receipts are keyed by user id alone, so a mark from another chat would overwrite this chat's
    // mark for the same user.
    if (response.chatId != *state().chatId) {
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] ⚠️ Ignoring readUpTo for different chat: " + response.chatId +
                   " (current: " + *state().chatId + ")";
        return;
    }
    qCDebug(lcMessagesBloc).noquote()
        << QStringLiteral("[MessagesBloc] ✅ Processing readUpTo from %1 at timestamp %2")
               .arg(response.userId)
               .arg(response.timestamp);
    // There is no emitter here, so the change goes through the event queue to onReadReceipt.
    add(ReadReceiptUpdated{response.userId, response.timestamp});
}

void MessagesBloc::onReadReceipt(const ReadReceiptUpdated& event, Emitter& emit) {
    qCDebug(lcMessagesBloc).noquote()
        << QStringLiteral("[MessagesBloc] 📝 Read receipt updated: userId=%1, timestamp=%2")
               .arg(event.userId)
               .arg(event.timestamp);
    const auto known = state().readReceipts.constFind(event.userId);
    // An equal timestamp is dropped too, so a repeated broadcast causes neither an emit nor a
    // cache write.
    if (known != state().readReceipts.cend() && *known >= event.timestamp) {
        return;
    }
    QMap<QString, qint64> receipts = state().readReceipts;
    receipts.insert(event.userId, event.timestamp);
    emit(state().copyWith({.readReceipts = receipts}));
    // The event carries no chat id. The receipt is cached under the chat the state names, and
    // without one it lives only in the state.
    if (state().chatId) {
        async::detach(repository_.cacheReadReceipt(*state().chatId, event.userId, event.timestamp),
                      QStringLiteral("MessagesBloc: receipt"));
    }
}

void MessagesBloc::onMarkedLocally(const MessagesMarkedAsReadLocally& event, Emitter& emit) {
    if (state().localReadTimestamp && *state().localReadTimestamp >= event.timestamp) {
        return;
    }
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] Marking messages as read locally up to: " + QString::number(event.timestamp);
    // Moving the local mark also clears the first unread index. The receipts map is not touched,
    // as it changes only once the send succeeds.
    emit(state().copyWith({.localReadTimestamp = event.timestamp, .firstUnreadIndex = -1}));
}

void MessagesBloc::markMessageDisplayed(const Message& message) {
    if (!onScreen_ || !counts(message) || isClosed()) {
        return;
    }
    const qint64 at = message.createdAt.toMSecsSinceEpoch();
    if (state().localReadTimestamp && *state().localReadTimestamp >= at) {
        qCDebug(lcMessagesBloc).noquote() << QStringLiteral(
                                                 "[MessagesBloc] 👁️ markMessageDisplayed: already read "
                                                 "locally (msgTs=%1, localRead=%2)")
                                                 .arg(at)
                                                 .arg(*state().localReadTimestamp);
        return;
    }
    const auto own = state().readReceipts.constFind(userId_);
    // The message must be newer than both marks. With a local mark of 1000, an own receipt of 1500
    // and a message at 1200, the local check passes but this one does not, so nothing is queued.
    if (own == state().readReceipts.cend() || *own < at) {
        qCDebug(lcMessagesBloc).noquote()
            << QStringLiteral(
                   "[MessagesBloc] 👁️ markMessageDisplayed: marking read msgId=%1, chatId=%2, msgTs=%3")
                   .arg(message.messageId, message.chatId)
                   .arg(at);
        // The local mark is queued ahead of the send, so the view need not wait for the socket.
        add(MessagesMarkedAsReadLocally{at});
        add(ReadUpToRequested{message.chatId, at});
    } else {
        qCDebug(lcMessagesBloc).noquote() << QStringLiteral(
                                                 "[MessagesBloc] 👁️ markMessageDisplayed: already read "
                                                 "on server (msgTs=%1, serverRead=%2)")
                                                 .arg(at)
                                                 .arg(*own);
    }
}

void MessagesBloc::setOnScreen(bool visible) {
    if (visible == onScreen_) {
        return;
    }
    // Must be set before the scan below, since markMessageDisplayed returns at once while the flag
    // is false.
    onScreen_ = visible;
    if (!visible) {
        return;
    }
    const QList<Message>& window = state().messages;
    // The scan starts at the end, where new messages are appended, and reports just one message: a
    // mark covers everything up to its timestamp.
    for (qsizetype i = window.size() - 1; i >= 0; --i) {
        if (counts(window[i])) {
            markMessageDisplayed(window[i]);
            return;
        }
    }
}

void MessagesBloc::requestOwnMark(const QString& chatId, const QList<Message>& messages) {
    // Only a holder on screen reports what was read; a hidden one waits for setOnScreen(true).
    if (!onScreen_ || isClosed()) {
        return;
    }
    // Takes the highest timestamp and not the last element, so the list may be in any order. If no
    // message counts, it stays empty and nothing is queued. The local mark is not moved on this
    // path.
    std::optional<qint64> newest;
    for (const Message& m : messages) {
        if (counts(m)) {
            const qint64 at = m.createdAt.toMSecsSinceEpoch();
            if (!newest || at > *newest) {
                newest = at;
            }
        }
    }
    if (newest) {
        add(ReadUpToRequested{chatId, *newest});
    }
}

}  // namespace zt
