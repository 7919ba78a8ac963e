// MessagesBloc: new messages, edits, deletes, game cards, safety notices, late attachments and
// reactions, and the requests rows send through the holder.

#include <QRegularExpression>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/models/websocket_action.h"
#include "core/services/current_chat_service.h"
#include "core/services/websocket_service.h"
#include "core/utils/epoch_utils.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc_log.h"
#include "features/emojis/emoji_services.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Live events are applied here to the loaded window of messages. A handler that changes the window
// checks that the event belongs to the current chat, finds the message by id, changes a copy of
// the list and emits it. Edits and deletes are only sent on request and show up when the matching
// event comes back. Reactions are shown first, with the earlier set kept in snapshots_ until the
// service answers, so that a refusal can restore it. Cache writes run detached, so the view does
// not wait for storage.
qsizetype indexOfMessage(const QList<Message>& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].messageId == id) {
            return i;
        }
    }
    return -1;
}

// The line a moderator's delete leaves in place of the message.
Message tombstoneOf(const Message& m) {
    // Built from an empty message and not from a copy, so text, attachments and reactions of the
    // original are not carried over. The id, chat and creation time are kept so that the line can
    // still be found and keeps its time.
    Message t;
    t.messageId = m.messageId;
    t.chatId = m.chatId;
    t.createdAt = m.createdAt;
    t.userId = QStringLiteral("system");
    t.messageType = MessageType::system;
    t.status = MessageStatus::sent;
    ChatEvent event;
    event.kind = ChatEventKind::messageDeleted;
    t.chatEvent = event;
    return t;
}

}  // namespace

bool MessagesBloc::isChat(const QString& chatId) const {
    // False as long as the state has no chat id, so events that arrive before then are dropped by
    // the handlers that ask.
    return state().chatId && *state().chatId == chatId;
}

void MessagesBloc::writeLater(const Message& message) {
    async::detach(repository_.updateMessageInCache(message), QStringLiteral("MessagesBloc: cache write"));
}

void MessagesBloc::onMessageReceived(const MessageReceived& event, Emitter& emit) {
    const Message& arriving = event.message;
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] Message received for chatId:" << state().chatId.value_or(QString());
    if (!isChat(arriving.chatId)) {
        return;
    }
    QList<Message> window = state().messages;
    const qsizetype held = indexOfMessage(window, arriving.messageId);
    bool replacedOptimistic = false;
    // A message whose id is already in the window is replaced in place, so a second delivery does
    // not add a second line.
    if (held >= 0) {
        Message copy = arriving;
        // The arriving copy may lack the reply link; the one already held is then kept so the
        // quote does not vanish.
        if (!copy.replyToMessageId) {
            copy.replyToMessageId = window[held].replyToMessageId;
        }
        window[held] = copy;
    } else {
        if (arriving.userId == userId_ && arriving.messageType != MessageType::system) {
            for (qsizetype i = 0; i < window.size(); ++i) {
                const Message& m = window[i];
                // A temporary line has another id than its final message, so the two are matched
                // by sender and content. The first match is taken: with two pending lines "ok",
                // the first arrival replaces the earlier one and the second arrival the other.
                if (isTempId(m.messageId) && m.userId == userId_ && m.content == arriving.content) {
                    Message copy = arriving;
                    if (!copy.replyToMessageId) {
                        copy.replyToMessageId = m.replyToMessageId;
                    }
                    // m refers into the window and is invalid after removeAt, so the reply id is
                    // read before this. The final message goes to the end and not into the old
                    // slot, and the loop must stop here because the indexes have shifted.
                    window.removeAt(i);
                    window.append(copy);
                    replacedOptimistic = true;
                    break;
                }
            }
        }
        if (!replacedOptimistic) {
            window.append(arriving);
        }
    }
    emit(state().copyWith({.messages = window}));
    if (held < 0) {
        lookUpQuote(arriving);
    }
    if (synced_ && !isTempId(arriving.messageId)) {
        async::detach(markSynced(arriving.chatId), QStringLiteral("MessagesBloc: synced mark"));
    }
    // Repeats and system lines end here: they trigger no emoji retry, no count and no participant
    // load.
    if (held >= 0 || arriving.messageType == MessageType::system) {
        return;
    }
    retryFailedEmojis(arriving.content);
    // Every new line moves the chat list, the user's own included: a roll, a flip or a game the user
    // started has no optimistic line to be swapped and no send acknowledgement that would count it. A
    // text line counted on its acknowledgement is not counted twice: the list counts each id once.
    count(arriving.chatId, arriving.createdAt, arriving.messageId);
    // A sender missing from the participants means the list is out of date. The id "ai" is exempt,
    // so its lines do not start a load each time.
    if (!state().participants.contains(arriving.userId) && arriving.userId != QLatin1String("ai")) {
        loadParticipantsAsync(arriving.chatId);
    }
}

void MessagesBloc::retryFailedEmojis(const QString& text) {
    EmojiService* emojis = extras_.emojis;
    if (!emojis) {
        return;
    }
    // Matches a UUID between colons with an optional "e:" or "s:" before it. The prefix is in a
    // non-capturing group, so captured(1) is the bare id. Being static, the pattern is built once.
    static const QRegularExpression code(QStringLiteral(
        ":(?:[es]:)?([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}):"));
    for (auto it = code.globalMatch(text); it.hasNext();) {
        const QString id = it.next().captured(1);
        // Only ids that failed earlier are fetched again; a new message that uses the same emoji
        // is the occasion for it.
        if (emojis->hasFailed(id)) {
            async::detach(emojis->retryFailedId(id), QStringLiteral("Emoji"));
        }
    }
}

// ---- edits and deletes

void MessagesBloc::sendOrTell(const WebSocketAction& action) {
    try {
        // A send that cannot go out is reported by an exception, which ends in this function, so
        // the edit and delete handlers need no handling of their own.
        socket_.send(action.toJson());
    } catch (const std::exception& e) {
        // Not sent: the window stays as it is, and the user hears why.
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] request not sent: " + QString::fromUtf8(e.what());
        publishFeedback(CommandFeedback{ErrorMessages::getErrorMessage(e), true});
    }
}

void MessagesBloc::onEditRequested(const MessageEditRequested& event, Emitter&) {
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Edit message requested for " + event.messageId;
    // The window is not changed here. The new text appears when onEdited receives the result.
    sendOrTell(EditMessageAction(event.chatId, event.messageId, event.content));
}

void MessagesBloc::onEdited(const MessageEdited& event, Emitter& emit) {
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Message edited: " + event.messageId;
    if (!isChat(event.chatId)) {
        return;
    }
    QList<Message> window = state().messages;
    const qsizetype at = indexOfMessage(window, event.messageId);
    // Messages that carry a game are left alone, since their content changes through onGameCard,
    // which checks the revision.
    if (at < 0 || window[at].game) {
        return;
    }
    window[at] = window[at].copyWith({.content = event.content,
                                      .updatedAt = epochToDateTime(event.updatedAt),
                                      .edited = true});
    emit(state().copyWith({.messages = window}));
    writeLater(window[at]);
}

void MessagesBloc::onGameCard(const GameCardUpdated& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    QList<Message> window = state().messages;
    const qsizetype at = indexOfMessage(window, event.messageId);
    if (at < 0) {
        return;
    }
    // A message without a game counts as revision -1, so a first card with revision 0 is accepted.
    // With revision 4 held, 3 is dropped as late, while 4 and 5 are applied.
    const int held = window[at].game ? window[at].game->rev : -1;
    if (event.game.rev < held) {
        return;
    }
    window[at] = window[at].copyWith({.content = event.content, .game = event.game});
    emit(state().copyWith({.messages = window}));
    writeLater(window[at]);
}

void MessagesBloc::onDeleteRequested(const MessageDeleteRequested& event, Emitter&) {
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Delete message requested for " + event.messageId;
    // Stored before the send so that onErrorResponse can match an answer to it. There is one slot:
    // a second request replaces the first.
    pendingDelete_ = PendingDelete{event.chatId, event.messageId};
    sendOrTell(DeleteMessageAction(event.chatId, event.messageId));
}

void MessagesBloc::onDeleted(const MessageDeleted& event, Emitter& emit) {
    qCDebug(lcMessagesBloc).noquote() << "[MessagesBloc] Message deleted: " + event.messageId;
    if (!isChat(event.chatId)) {
        return;
    }
    QList<Message> window = state().messages;
    const qsizetype at = indexOfMessage(window, event.messageId);
    // A moderator's delete leaves a visible system line, while any other delete flags the message
    // and removes it from the cache.
    if (event.byModerator) {
        if (at >= 0) {
            window[at] = tombstoneOf(window[at]);
            emit(state().copyWith({.messages = window}));
            writeLater(window[at]);
            return;
        }
        // The lambda captures nothing and takes its values as parameters. Parameters live in the
        // coroutine frame, whereas captures would be gone with the lambda object once the
        // coroutine suspends.
        auto overwrite = [](MessagesRepository* repository, QString chatId, QString id) -> QCoro::Task<> {
            try {
                const QStringList ids{id};
                // The message is outside the window, so its cached copy is read first: the
                // tombstone needs its creation time. If nothing is cached, nothing is written.
                const QList<Message> copies = co_await repository->getCachedByIds(chatId, ids);
                for (const Message& copy : copies) {
                    Message tomb = tombstoneOf(copy);
                    co_await repository->updateMessageInCache(std::move(tomb));
                }
            } catch (...) {
                const std::exception& e = caughtException();
                qCDebug(lcMessagesBloc).noquote()
                    << "[MessagesBloc] moderator delete not cached: " + QString::fromUtf8(e.what());
            }
        };
        async::detach(overwrite(&repository_, event.chatId, event.messageId),
                      QStringLiteral("MessagesBloc: tombstone"));
        return;
    }
    if (at >= 0) {
        // The message stays in the list with a flag, so the positions of the others do not shift.
        window[at] = window[at].copyWith({.deleted = true});
    }
    // Runs even if the message is not in the window, because an older copy may still be cached.
    async::detach(repository_.deleteMessageFromCache(event.chatId, event.messageId),
                  QStringLiteral("MessagesBloc: cache delete"));
    emit(state().copyWith({.messages = window}));
}

void MessagesBloc::onErrorResponse(const ErrorResponse& error) {
    // If the service says the message does not exist, the delete has reached its goal, so it is
    // completed locally through the same event as a confirmed one.
    if (pendingDelete_ && error.error.contains(QLatin1String("not found"))) {
        // Only an error about the asked delete consumes it: another chat's "not found" is not ours.
        const PendingDelete asked = *pendingDelete_;
        // An id the error leaves out counts as a match. An error with the right chat and no
        // message id completes the delete; one naming another message leaves it pending.
        const bool sameChat = !error.chatId || *error.chatId == asked.chatId;
        const bool sameMessage = !error.messageId || *error.messageId == asked.messageId;
        if (sameChat && sameMessage) {
            pendingDelete_.reset();
            add(MessageDeleted{asked.chatId, asked.messageId, false});
        }
    }
    // This error is not tied to a message here, so every reaction still waiting for an answer is
    // refused and rolled back.
    if (state().chatId && error.error.contains(QLatin1String("Invalid action format"))) {
        for (auto it = snapshots_.cbegin(); it != snapshots_.cend(); ++it) {
            add(MessageReactionRefused{*state().chatId, it.key(), QStringLiteral("unsupported")});
        }
    }
}

// ---- reactions

void MessagesBloc::showReactions(Emitter& emit, qsizetype index, const ReactionMap& reactions) {
    QList<Message> window = state().messages;
    // The index is not checked, so callers must look it up in the current state and pass it only
    // when it is not negative.
    window[index] = window[index].copyWith({.reactions = reactions});
    emit(state().copyWith({.messages = window}));
}

void MessagesBloc::onReactionRequested(const MessageReactionRequested& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    const qsizetype at = indexOfMessage(state().messages, event.messageId);
    if (at < 0) {
        return;
    }
    const ReactionMap current = state().messages[at].reactions;
    // Only the first unanswered change stores a snapshot. If the user adds one reaction and then
    // another before an answer, the snapshot is still the set before both, and a refusal goes back
    // to that.
    if (!snapshots_.contains(event.messageId)) {
        snapshots_.insert(event.messageId, current);
    }
    showReactions(emit, at, withReaction(current, userId_, event.reaction, event.add));
    try {
        socket_.send(ReactToMessageAction(event.chatId, event.messageId, event.reaction, event.add).toJson());
    } catch (const std::exception& e) {
        // Never sent: nothing will answer for it, so the shown change goes back at once.
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] reaction not sent: " + QString::fromUtf8(e.what());
        // The application's own exception type carries its own message; for other exceptions the
        // text of what() becomes the reason.
        const auto* ours = dynamic_cast<const Exception*>(&e);
        add(MessageReactionRefused{event.chatId, event.messageId,
                                   ours ? ours->message() : QString::fromUtf8(e.what())});
    }
}

void MessagesBloc::onReactionsUpdated(const MessageReactionsUpdated& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    // The service's set replaces the local guess, so the snapshot is dropped even when the message
    // is not in the window. A later refusal then cannot bring back an outdated set.
    snapshots_.remove(event.messageId);
    const qsizetype at = indexOfMessage(state().messages, event.messageId);
    if (at >= 0) {
        showReactions(emit, at, event.reactions);
    }
}

void MessagesBloc::onReactionRefused(const MessageReactionRefused& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    // take removes the snapshot as it reads it, so a second refusal for the same message restores
    // nothing.
    const std::optional<ReactionMap> snapshot =
        snapshots_.contains(event.messageId) ? std::optional(snapshots_.take(event.messageId)) : std::nullopt;
    const qsizetype at = indexOfMessage(state().messages, event.messageId);
    if (snapshot && at >= 0) {
        showReactions(emit, at, *snapshot);
    }
    // Rate limiting rolls the reaction back without a signal. Other reasons are signalled even if
    // there was nothing to restore.
    if (event.reason != QLatin1String("rate_limited") && signals_) {
        Q_EMIT signals_->reactionRefusals(event.reason);
    }
}

void MessagesBloc::syncReactions(const QString& chatId) {
    if (!isClosed()) {
        add(MessageReactionsSyncRequested{chatId});
    }
}

QCoro::Task<> MessagesBloc::onReactionsSync(const MessageReactionsSyncRequested& event, Emitter& emit) {
    QList<ReactionChange> changes;
    try {
        changes = co_await repository_.syncReactions(event.chatId);
    } catch (...) {
        const std::exception& e = caughtException();
        if (!emit.isDone()) {
            qCDebug(lcMessagesBloc).noquote()
                << "[MessagesBloc] reactions catch-up failed: " + QString::fromUtf8(e.what());
        }
        co_return;
    }
    // The chat may have changed or the handler ended during the await, so both are checked again
    // before the state is touched.
    if (emit.isDone() || changes.isEmpty() || !isChat(event.chatId)) {
        co_return;
    }
    // Holds pointers into changes, which must stay unmodified while the map is in use. If a
    // message id occurs twice, the later entry wins.
    QHash<QString, const ReactionChange*> byId;
    for (const ReactionChange& c : changes) {
        byId.insert(c.messageId, &c);
    }
    QList<Message> window = state().messages;
    for (Message& m : window) {
        const auto it = byId.constFind(m.messageId);
        if (it == byId.cend()) {
            continue;
        }
        const ReactionChange& c = **it;
        if (!snapshots_.contains(m.messageId)) {
            m.reactions = c.reactions;  // a reaction still waiting for the service keeps its local change
        }
        // Missing or empty attachments mean no change here, so the held ones are not wiped. The
        // safety warning below is treated alike: it can be set but not cleared.
        if (c.attachments && !c.attachments->isEmpty()) {
            m.attachments = *c.attachments;
        }
        if (c.safetyWarning) {
            m.safetyWarning = c.safetyWarning;
        }
    }
    emit(state().copyWith({.messages = window}));
}

void MessagesBloc::onSafety(const MessageSafetyUpdated& event, Emitter& emit) {
    if (!isChat(event.chatId)) {
        return;
    }
    QList<Message> window = state().messages;
    const qsizetype at = indexOfMessage(window, event.messageId);
    // An unchanged warning causes no emit.
    if (at < 0 || window[at].safetyWarning == event.warning) {
        return;
    }
    window[at] = window[at].copyWith({.safetyWarning = event.warning});
    emit(state().copyWith({.messages = window}));
}

void MessagesBloc::onAttachments(const MessageAttachmentsUpdated& event, Emitter& emit) {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    // Another chat and an unknown message both give -1, and in either case the painting for that
    // message id is stopped.
    const qsizetype at = isChat(event.chatId) ? indexOfMessage(state().messages, event.messageId) : -1;
    if (at < 0) {
        jobs.stopPainting(event.messageId);
        return;
    }
    const Message& held = state().messages[at];
    QSet<QString> heldIds;
    for (const Attachment& a : held.attachments) {
        heldIds.insert(a.id);
    }
    std::optional<Attachment> fresh;
    for (const Attachment& a : event.attachments) {
        // The first generated attachment whose id is not held yet is the new picture. One that is
        // already shown does not start the reveal again.
        if (a.generated && !heldIds.contains(a.id)) {
            fresh = a;
            break;
        }
    }
    // A new picture takes two passes. The first loads it and leaves the state alone; the event is
    // then added again with loaded set, and the second pass shows it.
    if (fresh && !event.loaded) {
        auto preload = [](MessagesBloc* self, QString url, MessageAttachmentsUpdated again,
                          async::LifeToken alive) -> QCoro::Task<> {
            co_await ChatPictureJobs::instance().preload(url);
            // The bloc may be destroyed while the picture loads, so the life token has to be
            // tested before self is used. The event is held by value for the same reason.
            if (alive && !self->isClosed()) {
                again.loaded = true;
                self->add(again);
            }
        };
        async::detach(preload(this, fresh->url, event, lifeToken()), QStringLiteral("MessagesBloc: picture"));
        return;
    }
    // On the second pass this is worked out afresh against the current state. If the picture was
    // added meanwhile, painting just stops.
    if (fresh) {
        jobs.reveal(event.messageId);
    } else {
        jobs.stopPainting(event.messageId);
    }
    // Compared only after the picture job has been told, so an update that changes nothing still
    // ends the painting but causes no emit.
    if (event.attachments == held.attachments) {
        return;
    }
    QList<Message> window = state().messages;
    window[at] = window[at].copyWith({.attachments = event.attachments});
    emit(state().copyWith({.messages = window}));
}

}  // namespace zt
