/*
 * Takes in what the message streams, the socket, the connection, the outbox and the chat service
 * report, and turns most of it into events whose handlers replace the state with a changed copy.
 * The constructor registers those handlers and then hooks up the sources. A sent message begins as
 * a temporary line under its outbox id; outbox changes keep its status in step, and a status
 * update later gives it the service's id or removes it when the service's copy is already shown.
 * Participants are read in the background and merged by user id. close() cuts the sources before
 * the base class closes.
 */
#include "features/chat/presentation/bloc/messages_bloc.h"

#include <QLoggingCategory>

#include "core/connection/connection_repository.h"
#include "core/services/chat_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/outbox_service.h"
#include "core/services/websocket_service.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

Q_LOGGING_CATEGORY(lcMessagesBloc, "zt.chat.state.messages")

MessagesBloc::MessagesBloc(ChatsBloc& chats, ConnectionRepository& connection, MessagesRepository& repository,
                           OutboxService& outbox, QString currentUserId, WebSocketService& socket,
                           Extras extras, QObject* parent)
    : Bloc(MessagesState{}, parent),
      chats_(chats),
      connection_(connection),
      repository_(repository),
      outbox_(outbox),
      userId_(std::move(currentUserId)),
      socket_(socket),
      extras_(extras),
      clock_(extras.clock ? *extras.clock : async::defaultClock()),
      signals_(std::make_unique<MessagesSignals>()) {
    setObjectName(QStringLiteral("MessagesBloc"));
    using bloc::EventTransformer;
    // Handlers that have to wait return their coroutine to the bloc; the others are plain calls
    // that have finished their work when they return.
    on<MessagesLoadRequested>(
        [this](const MessagesLoadRequested& e, Emitter& emit) { return onLoad(e, emit); },
        EventTransformer::restartable);
    on<MessagesRefreshRequested>(
        [this](const MessagesRefreshRequested&, Emitter& emit) { return onRefresh(emit); },
        EventTransformer::restartable);
    on<MessagesLoadMoreRequested>(
        [this](const MessagesLoadMoreRequested&, Emitter& emit) { return onLoadMore(emit); });
    on<MessagesJumpToMessageRequested>(
        [this](const MessagesJumpToMessageRequested& e, Emitter& emit) { return onJump(e, emit); });
    on<MessagesCacheRefreshRequested>(
        [this](const MessagesCacheRefreshRequested& e, Emitter& emit) { return onCacheRefresh(e, emit); },
        EventTransformer::restartable);
    on<QuotedMessagesLoaded>(
        [this](const QuotedMessagesLoaded& e, Emitter& emit) { onQuotedLoaded(e, emit); });
    on<ParticipantsLoaded>(
        [this](const ParticipantsLoaded& e, Emitter& emit) { onParticipantsLoaded(e, emit); });
    on<MessageAdded>([this](const MessageAdded& e, Emitter& emit) { onMessageAdded(e, emit); });
    on<OutboxChanged>([this](const OutboxChanged&, Emitter& emit) { onOutboxChanged(emit); });
    on<MessageStatusUpdated>(
        [this](const MessageStatusUpdated& e, Emitter& emit) { onMessageStatusUpdated(e, emit); });
    on<MessageRetryRequested>([this](const MessageRetryRequested& e, Emitter& emit) { onRetry(e, emit); });
    on<FailedMessageDeleted>(
        [this](const FailedMessageDeleted& e, Emitter& emit) { onFailedDeleted(e, emit); });
    on<DirectMessageRefusedReceived>(
        [this](const DirectMessageRefusedReceived& e, Emitter& emit) { onDirectRefused(e, emit); });
    on<MessageReceived>([this](const MessageReceived& e, Emitter& emit) { onMessageReceived(e, emit); });
    on<MessageEditRequested>(
        [this](const MessageEditRequested& e, Emitter& emit) { onEditRequested(e, emit); });
    on<MessageEdited>([this](const MessageEdited& e, Emitter& emit) { onEdited(e, emit); });
    on<GameCardUpdated>([this](const GameCardUpdated& e, Emitter& emit) { onGameCard(e, emit); });
    on<MessageDeleteRequested>(
        [this](const MessageDeleteRequested& e, Emitter& emit) { onDeleteRequested(e, emit); });
    on<MessageDeleted>([this](const MessageDeleted& e, Emitter& emit) { onDeleted(e, emit); });
    on<MessageReactionRequested>(
        [this](const MessageReactionRequested& e, Emitter& emit) { onReactionRequested(e, emit); });
    on<MessageReactionsUpdated>(
        [this](const MessageReactionsUpdated& e, Emitter& emit) { onReactionsUpdated(e, emit); });
    on<MessageReactionRefused>(
        [this](const MessageReactionRefused& e, Emitter& emit) { onReactionRefused(e, emit); });
    on<MessageReactionsSyncRequested>(
        [this](const MessageReactionsSyncRequested& e, Emitter& emit) { return onReactionsSync(e, emit); },
        EventTransformer::restartable);
    on<MessageSafetyUpdated>([this](const MessageSafetyUpdated& e, Emitter& emit) { onSafety(e, emit); });
    on<MessageAttachmentsUpdated>(
        [this](const MessageAttachmentsUpdated& e, Emitter& emit) { onAttachments(e, emit); });
    on<ReadUpToRequested>([this](const ReadUpToRequested& e, Emitter& emit) { return onReadUpTo(e, emit); });
    on<ReadReceiptUpdated>([this](const ReadReceiptUpdated& e, Emitter& emit) { onReadReceipt(e, emit); });
    on<MessagesMarkedAsReadLocally>(
        [this](const MessagesMarkedAsReadLocally& e, Emitter& emit) { onMarkedLocally(e, emit); });
    on<SyncFirstUnreadIndex>([this](const SyncFirstUnreadIndex&, Emitter& emit) { onSyncFirstUnread(emit); });
    // Comes last so that a source cannot add an event before the handler for it is registered.
    subscribe();
}

// Disconnects by hand because the QObject base would do it only after this class's members are
// destroyed, and a signal raised in between would run a lambda on a half-destroyed holder. After
// close() the list is already empty and the loop does nothing.
MessagesBloc::~MessagesBloc() {
    for (const QMetaObject::Connection& c : connections_) {
        QObject::disconnect(c);
    }
}

void MessagesBloc::subscribe() {
    // The stream object is owned here and emits the signal connected below, so it has to be kept
    // for as long as messages should arrive; close() releases it.
    messageStream_ = repository_.messageStream();
    connections_.append(QObject::connect(messageStream_.get(), &MessageStream::message, this,
                                         [this](const Message& m) { add(MessageReceived{m}); }));
    statusStream_ = repository_.messageStatusStream();
    connections_.append(QObject::connect(
        statusStream_.get(), &MessageStatusStream::update, this, [this](const MessageStatusUpdate& u) {
            // An update from this stream is taken as an acknowledgement, whatever else it carries:
            // the event says sent and passes both ids, the temporary one to find the line and the
            // service's one to rename it.
            add(MessageStatusUpdated{u.chatId, u.messageId, MessageStatus::sent, u.tempMessageId});
        }));
    connections_.append(QObject::connect(&socket_, &WebSocketService::responses, this,
                                         [this](const WebSocketResponsePtr& r) { onResponse(r); }));
    connections_.append(QObject::connect(&connection_, &ConnectionRepository::connectionStatus, this,
                                         [this](ConnectionStatus s) {
                                             // A return of the connection asks for a refresh only
                                             // when a chat has been loaded, as there is no window
                                             // to catch up otherwise. Any other status clears
                                             // synced_.
                                             if (s == ConnectionStatus::connected) {
                                                 if (state().chatId) {
                                                     add(MessagesRefreshRequested{});
                                                 }
                                             } else {
                                                 synced_ = false;
                                             }
                                         }));
    connections_.append(
        QObject::connect(&outbox_, &OutboxService::entriesChanged, this, [this](const QList<OutboxEntry>&) {
            if (!isClosed()) {
                add(OutboxChanged{});
            }
        }));
    if (ChatService* chats = extras_.chatService) {
        // A participant's new name or picture reaches the window's participants (the chat service has
        // already put it into its own copy of the chat's participants).
        const auto renewed = [this, chats](const QString& userId) {
            // Name and picture events are not tied to a chat, so one about somebody who is not
            // among this window's participants ends here.
            if (isClosed() || !state().chatId || !state().participants.contains(userId)) {
                return;
            }
            const std::optional<QList<ChatParticipant>> known =
                chats->getCachedParticipantsSync(*state().chatId);
            for (const ChatParticipant& p : known.value_or(QList<ChatParticipant>{})) {
                if (p.userId == userId) {
                    // A map with one entry is enough because onParticipantsLoaded merges: with a
                    // and b known and an event about b, only b is replaced and a stays.
                    add(ParticipantsLoaded{{{userId, p}}});
                    return;
                }
            }
        };
        connections_.append(QObject::connect(chats, &ChatService::usernameUpdates, this,
                                             [renewed](const UsernameUpdateEvent& e) { renewed(e.userId); }));
        connections_.append(
            QObject::connect(chats, &ChatService::profilePictureUpdates, this,
                             [renewed](const ProfilePictureUpdateEvent& e) { renewed(e.userId); }));
    }
}

// Can be called again without effect. The connections go first so that no lambda runs while the
// streams are being released, and Bloc::close() comes last.
void MessagesBloc::close() {
    if (isClosed()) {
        return;
    }
    for (const QMetaObject::Connection& c : connections_) {
        QObject::disconnect(c);
    }
    connections_.clear();
    messageStream_.reset();
    statusStream_.reset();
    // From here on streams() returns null, which is why publishFeedback tests the pointer before
    // it emits.
    signals_.reset();
    Bloc::close();
}

// The first matching type decides, and a null response or a closed holder drops it. Most branches
// only repack the response as an event that carries its chat id, without comparing that id here.
// The two participant branches compare it themselves, because they start a read for the open chat
// straight away.
void MessagesBloc::onResponse(const WebSocketResponsePtr& response) {
    if (!response || isClosed()) {
        return;
    }
    if (const auto* read = response->as<ReadUpToResponse>()) {
        onReadUpToResponse(*read);
    } else if (const auto* edited = response->as<MessageEditedResponse>()) {
        add(MessageEdited{edited->chatId, edited->messageId, edited->content, edited->updatedAt});
    } else if (const auto* game = response->as<GameUpdatedResponse>()) {
        // A response without a game adds no event, so the handler can rely on having one.
        if (game->game) {
            add(GameCardUpdated{game->chatId, game->messageId, game->content, *game->game});
        }
    } else if (const auto* deleted = response->as<MessageDeletedResponse>()) {
        add(MessageDeleted{deleted->chatId, deleted->messageId, deleted->byModerator});
    } else if (const auto* reactions = response->as<MessageReactionsResponse>()) {
        add(MessageReactionsUpdated{reactions->chatId, reactions->messageId, reactions->reactions});
    } else if (const auto* safety = response->as<MessageSafetyResponse>()) {
        add(MessageSafetyUpdated{safety->chatId, safety->messageId, safety->warning});
    } else if (const auto* attachments = response->as<MessageAttachmentsResponse>()) {
        add(MessageAttachmentsUpdated{attachments->chatId, attachments->messageId, attachments->attachments,
                                      false});
    } else if (const auto* refused = response->as<ReactionRefusedResponse>()) {
        // An empty reason is replaced so that listeners are handed a non-empty one.
        add(MessageReactionRefused{
            refused->chatId, refused->messageId,
            refused->reason.isEmpty() ? QStringLiteral("server_error") : refused->reason});
    } else if (const auto* error = response->as<ErrorResponse>()) {
        onErrorResponse(*error);
    } else if (const auto* commandError = response->as<CommandErrorResponse>()) {
        qCDebug(lcMessagesBloc).noquote()
            << "[MessagesBloc] 🎲 Command /" + commandError->command + " refused: " + commandError->error;
        // Refusals of these two commands end in the log line above and are not published as
        // feedback.
        if (commandError->command != QLatin1String("narrator") &&
            commandError->command != QLatin1String("farkle")) {
            // The flag is true for a refusal and false for the ordinary answer published further
            // down.
            publishFeedback(CommandFeedback{commandError->error, true});
        }
    } else if (const auto* reply = response->as<CommandReplyResponse>()) {
        publishFeedback(CommandFeedback{reply->text, false});
    } else if (const auto* dm = response->as<DirectMessageRefusedResponse>()) {
        // Socket responses reach each open holder, so the temporary id is looked up among this
        // chat's pending messages first; a refusal of a message sent from another chat adds
        // nothing here. A response without a temporary id cannot be matched to a line and is
        // ignored.
        if (dm->tempMessageId) {
            for (const PendingMessage& p : state().pendingMessages) {
                if (p.tempId == *dm->tempMessageId) {
                    add(DirectMessageRefusedReceived{*dm->tempMessageId});
                    break;
                }
            }
        }
    } else if (const auto* joined = response->as<ParticipantJoinedResponse>()) {
        // The newcomer is shown at once from the few fields of the response, and the background
        // read below then fills in the rest.
        if (state().chatId && joined->chatId == *state().chatId) {
            ChatParticipant person;
            person.userId = joined->userId;
            person.username = joined->username;
            person.role = joined->role;
            person.profilePicture = joined->profilePicture;
            // The moment of arrival stands in for the join time, in whole seconds since 1970. As
            // it is not zero, onParticipantsLoaded takes it over a join time known from before.
            person.joinedAt = now().toSecsSinceEpoch();
            person.isActive = true;
            QMap<QString, ChatParticipant> all = state().participants;
            all.insert(person.userId, person);
            add(ParticipantsLoaded{all});
            loadParticipantsAsync(*state().chatId);
        }
    } else if (const auto* changed = response->as<ChatParticipantChangedResponse>()) {
        static const QStringList kinds{QStringLiteral("joined"), QStringLiteral("left"),
                                       QStringLiteral("kicked"), QStringLiteral("blocked")};
        // Only the listed kinds, which change who is in the chat, are worth a new read; other
        // change types are passed over.
        if (state().chatId && changed->chatId == *state().chatId && kinds.contains(changed->changeType)) {
            loadParticipantsAsync(*state().chatId);
        }
    }
}

void MessagesBloc::publishFeedback(const CommandFeedback& feedback) {
    // Every open holder hears the socket; only the chat on top answers the user.
    const std::optional<QString>& top = CurrentChatService::instance().currentChatId();
    // Feedback that fails this test is dropped, not kept until the chat comes to the top.
    if (!signals_ || !state().chatId || !top || *top != *state().chatId) {
        return;
    }
    Q_EMIT signals_->commandFeedback(feedback);
}

QDateTime MessagesBloc::now() const {
    return clock_.now();
}

// ---- participants

void MessagesBloc::loadParticipantsAsync(const QString& chatId) {
    ChatService* service = extras_.chatService;
    if (!service) {
        return;
    }
    // The lambda captures nothing and gets what it needs as parameters. A coroutine keeps its
    // by-value parameters in its own frame, while captures live in the lambda object, which is
    // gone when this function returns and the read is still waiting.
    auto run = [](MessagesBloc* self, ChatService* chats, QString id,
                  async::LifeToken alive) -> QCoro::Task<> {
        try {
            QList<ChatParticipant> answer = co_await chats->getChatParticipantsFull(id, true);
            // The holder may have been destroyed during the wait, so the token is tested before
            // self is touched; swapping the two tests would read a dead object.
            if (!alive || self->isClosed()) {
                co_return;
            }
            // The service's own copy is preferred to the answer, since a new name or picture that
            // came in during the wait is already in it. The answer is used only when no cached
            // list exists.
            const std::optional<QList<ChatParticipant>> memory = chats->getCachedParticipantsSync(id);
            QMap<QString, ChatParticipant> keyed;
            for (const ChatParticipant& p : memory ? *memory : answer) {
                keyed.insert(p.userId, p);
            }
            self->add(ParticipantsLoaded{keyed});
        } catch (...) {
            // Known participants stay.
        }
    };
    async::detach(run(this, service, chatId, lifeToken()), QStringLiteral("MessagesBloc: participants"));
}

// Merges the event into the known participants: entries are added or replaced by user id, and
// people the event does not mention stay.
void MessagesBloc::onParticipantsLoaded(const ParticipantsLoaded& event, Emitter& emit) {
    QMap<QString, ChatParticipant> all = state().participants;
    for (auto it = event.participants.cbegin(); it != event.participants.cend(); ++it) {
        ChatParticipant loaded = it.value();
        const auto known = all.constFind(it.key());
        if (known != all.cend()) {
            // Zero means the join time is unknown. A loaded 0 over a known 1000 keeps 1000, while
            // a loaded 2000 replaces it. The picture and the AI context below follow the same
            // rule, with an absent value as the unknown one.
            if (loaded.joinedAt == 0) {
                loaded.joinedAt = known->joinedAt;
            }
            if (!loaded.profilePicture) {
                loaded.profilePicture = known->profilePicture;
            }
            if (!loaded.aiContext) {
                loaded.aiContext = known->aiContext;
            }
        }
        all.insert(it.key(), loaded);
    }
    emit(state().copyWith({.participants = all}));
}

// ---- sending

Message MessagesBloc::optimistic(const OutboxEntry& entry) const {
    Message m;
    // The outbox id doubles as the message id until the service's id is known. Outbox changes,
    // acknowledgements, retry and deletion find the line by it, so it has to stay equal to the
    // entry's tempId.
    m.messageId = entry.tempId;
    m.chatId = entry.chatId;
    m.userId = userId_;
    if (extras_.username)
        m.username = extras_.username();
    m.content = entry.content;
    m.messageType = parseMessageType(entry.messageType);
    m.createdAt = entry.createdAt;
    m.characterId = entry.characterId;
    // Only a failed entry shows as failed; any other outbox state shows as sending.
    m.status = entry.state == OutboxState::failed ? MessageStatus::failed : MessageStatus::sending;
    m.attachments = entry.attachments;
    m.replyToMessageId = entry.replyToMessageId;
    m.mentions = entry.mentions;
    return m;
}

bool MessagesBloc::counts(const Message& message) const {
    return message.userId != userId_ && message.messageType != MessageType::system;
}

QList<PendingMessage> MessagesBloc::pendingOf(const QString& chatId) const {
    QList<PendingMessage> out;
    for (const OutboxEntry& e : outbox_.forChat(chatId)) {
        out.append(PendingMessage::of(e));
    }
    return out;
}

QList<Message> MessagesBloc::withUnsent(const QString& chatId, QList<Message> list) const {
    // The ids already in the list include temporary ones, so a line that is shown is not added
    // twice. With m1 and temp_2 in the list and temp_2 and temp_3 in the outbox, the result is m1,
    // temp_2, temp_3. Added lines go to the end in outbox order, whatever their creation time.
    QSet<QString> ids;
    for (const Message& m : list) {
        ids.insert(m.messageId);
    }
    for (const OutboxEntry& e : outbox_.forChat(chatId)) {
        if (!ids.contains(e.tempId)) {
            list.append(optimistic(e));
        }
    }
    return list;
}

void MessagesBloc::count(const QString& chatId, const QDateTime& time, const QString& messageId) {
    chats_.add(ChatMessageCountIncremented{chatId, time, messageId});
}

void MessagesBloc::onMessageAdded(const MessageAdded& event, Emitter& emit) {
    OutboxEntry entry;
    // The id is made here, before the entry is queued, so that the shown line and the outbox entry
    // share it from the start.
    entry.tempId = OutboxEntry::newTempId();
    entry.chatId = event.chatId;
    entry.content = event.content;
    entry.messageType = event.messageType;
    entry.characterId = event.characterId;
    entry.attachments = event.attachments;
    entry.replyToMessageId = event.replyToMessageId;
    entry.mentions = event.mentions;
    entry.createdAt = now();
    QList<Message> window = state().messages;
    window.append(optimistic(entry));
    // The line is shown before the entry is queued. When an OutboxChanged for this entry is
    // handled, the line is then found by its id and not appended a second time.
    emit(state().copyWith({.messages = window}));
    if (!outbox_.enqueue(entry)) {
        // Nobody is signed in to the outbox: the message was not queued, so it shows as not sent.
        QList<Message> failed = state().messages;
        // The line is looked up in the state as it is now, not in the copy made above, so that a
        // change made while enqueue() ran is kept.
        for (Message& m : failed) {
            if (m.messageId == entry.tempId) {
                m.status = MessageStatus::failed;
            }
        }
        emit(state().copyWith({.messages = failed}));
    }
}

// Brings the window and the pending list in line with the outbox: known lines take the status of
// their entry, and entries without a line get one. Lines are not removed here; that is left to
// onMessageStatusUpdated and onFailedDeleted.
void MessagesBloc::onOutboxChanged(Emitter& emit) {
    if (!state().chatId) {
        return;
    }
    const QString chatId = *state().chatId;
    const QList<OutboxEntry> entries = outbox_.forChat(chatId);
    QHash<QString, OutboxEntry> byId;
    for (const OutboxEntry& e : entries) {
        byId.insert(e.tempId, e);
    }
    bool changed = false;
    QList<Message> window = state().messages;
    QSet<QString> inWindow;
    for (Message& m : window) {
        inWindow.insert(m.messageId);
        const auto it = byId.constFind(m.messageId);
        // No entry means either a service message or a temporary line whose entry has left the
        // outbox. Both keep their status, and a temporary line waits for its acknowledgement.
        if (it == byId.cend()) {
            continue;
        }
        const MessageStatus status =
            it->state == OutboxState::failed ? MessageStatus::failed : MessageStatus::sending;
        if (m.status != status) {
            m.status = status;
            changed = true;
        }
    }
    // Missing lines are appended only to a window that has loaded. In any other status the entries
    // still reach the state through pendingMessages.
    if (state().status == MessagesStatus::success) {
        for (const OutboxEntry& e : entries) {
            if (!inWindow.contains(e.tempId)) {
                window.append(optimistic(e));
                changed = true;
            }
        }
    }
    QList<PendingMessage> pending;
    for (const OutboxEntry& e : entries) {
        pending.append(PendingMessage::of(e));
    }
    // Outbox signals that change neither a line nor the pending list emit nothing, which spares
    // listeners a needless update.
    if (!changed && pending == state().pendingMessages) {
        return;
    }
    if (changed) {
        emit(state().copyWith({.messages = window, .pendingMessages = pending}));
    } else {
        emit(state().copyWith({.pendingMessages = pending}));
    }
}

void MessagesBloc::onMessageStatusUpdated(const MessageStatusUpdated& event, Emitter& emit) {
    qCDebug(lcMessagesBloc).noquote()
        << "[MessagesBloc] Message status updated for messageId:" << event.messageId
        << ", tempId:" << event.tempId.value_or(QString());
    QList<Message> window = state().messages;
    // Without a temporary id there is nothing to rename: the line is found by the service's id,
    // marked sent, and not counted.
    if (!event.tempId) {
        for (Message& m : window) {
            if (m.messageId == event.messageId) {
                m.status = MessageStatus::sent;
            }
        }
        emit(state().copyWith({.messages = window}));
        return;
    }
    const QString tempId = *event.tempId;
    qsizetype at = -1;
    bool serverHeld = false;
    // Looks for the temporary line and the service's copy in one pass, as the echo may have
    // arrived before the acknowledgement. For temp_5 acknowledged as m9, a window of m1, temp_5,
    // m9 gives at = 1 and serverHeld = true, and becomes m1, m9. A window of m1, temp_5 gives at =
    // 1 and serverHeld = false, and becomes m1, m9 by renaming.
    for (qsizetype i = 0; i < window.size(); ++i) {
        if (window[i].messageId == tempId) {
            at = i;
        } else if (window[i].messageId == event.messageId) {
            serverHeld = true;
        }
    }
    // Leaving here also skips the count below, so a second acknowledgement of the same message
    // does not raise it again.
    if (at < 0) {
        return;  // swapped already, or not this window's
    }
    if (serverHeld) {
        window.removeAt(at);
    } else {
        // The line is renamed in place, so it keeps its position and the creation time it was
        // given when it was written.
        window[at].messageId = event.messageId;
        window[at].status = MessageStatus::sent;
    }
    emit(state().copyWith({.messages = window}));
    // The service's copy already in the window was counted as it arrived, or came with a read of the
    // service after a lost connection, whose chat list read on the same return holds it in its count: a
    // late acknowledgement (a send retried over HTTP) counting it again would show one message too many.
    if (!serverHeld) {
        count(event.chatId, now(), event.messageId);
    }
}

void MessagesBloc::onRetry(const MessageRetryRequested& event, Emitter& emit) {
    QList<Message> window = state().messages;
    for (Message& m : window) {
        if (m.messageId == event.tempId) {
            m.status = MessageStatus::sending;
        }
    }
    // Shows sending at once instead of waiting for the outbox to report its new state. The retry
    // is requested even when the window holds no line with this id.
    emit(state().copyWith({.messages = window}));
    outbox_.retry(event.tempId);
}

void MessagesBloc::onFailedDeleted(const FailedMessageDeleted& event, Emitter& emit) {
    QList<Message> window = state().messages;
    window.removeIf([&](const Message& m) { return m.messageId == event.tempId; });
    QList<PendingMessage> pending = state().pendingMessages;
    pending.removeIf([&](const PendingMessage& p) { return p.tempId == event.tempId; });
    emit(state().copyWith({.messages = window, .pendingMessages = pending}));
    // The entry has to leave the outbox as well: onOutboxChanged appends a line for any entry the
    // window lacks, so one left behind would bring the deleted message back.
    outbox_.discard(event.tempId);
    qCDebug(lcMessagesBloc).noquote() << "🗑️ Deleted failed message: " + event.tempId;
}

// Marks only the shown line. The outbox entry is not touched here, and while it exists the next
// onOutboxChanged sets the line's status from it again.
void MessagesBloc::onDirectRefused(const DirectMessageRefusedReceived& event, Emitter& emit) {
    QList<Message> window = state().messages;
    for (Message& m : window) {
        if (m.messageId == event.tempId) {
            m.status = MessageStatus::failed;
        }
    }
    emit(state().copyWith({.messages = window}));
}

}  // namespace zt
