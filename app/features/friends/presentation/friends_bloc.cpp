/*
 * Keeps the friends, both request lists and the blocked users in one FriendsState, and changes it
 * only by emitting copies from event handlers. Load events fetch from FriendsService; action
 * events call it and then either edit the list concerned or add LoadAll. Socket, push and service
 * signals also end in LoadAll, so changes from outside take the same path as the user's own.
 * Handlers suspend at co_await and therefore check emit.isDone() before they touch the state
 * again.
 */
#include "features/friends/presentation/friends_bloc.h"

#include "core/errors/error_messages.h"
#include "core/models/websocket_response.h"
#include "core/notifications/notification_services.h"
#include "core/services/websocket_service.h"
#include "features/friends/data/friends_service.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// One counter for the whole process, so no two copies made by copyWith share a number. It is not
// atomic: states have to be made on one thread.
quint64 nextSerial() {
    static quint64 serial = 0;
    return ++serial;
}

// Keeps the order and drops every entry with the id. An id that is not in the list leaves the
// contents as they were, so repeating a removal does no harm.
template <typename Entry>
QList<Entry> without(const QList<Entry>& entries, const QString& userId) {
    QList<Entry> kept;
    for (const Entry& e : entries) {
        if (e.userId != userId) {
            kept.append(e);
        }
    }
    return kept;
}

bool offline(const std::exception_ptr& failure) {
    return ErrorMessages::isNetworkError(failure);
}

}  // namespace

QString toString(FriendsStatus status) {
    switch (status) {
        case FriendsStatus::initial:
            return u"FriendsStatus.initial"_s;
        case FriendsStatus::loading:
            return u"FriendsStatus.loading"_s;
        case FriendsStatus::loaded:
            return u"FriendsStatus.loaded"_s;
        case FriendsStatus::error:
            return u"FriendsStatus.error"_s;
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new status is not handled above.
    return {};
}

// Fields left unset in `c` keep their old value, with errorMessage as the exception. The new
// serial is taken even when nothing else changes.
FriendsState FriendsState::copyWith(Changes c) const {
    FriendsState next = *this;
    next.serial_ = nextSerial();
    if (c.status) {
        next.status = *c.status;
    }
    if (c.friends) {
        next.friends = std::move(*c.friends);
    }
    if (c.pendingReceived) {
        next.pendingReceived = std::move(*c.pendingReceived);
    }
    if (c.pendingSent) {
        next.pendingSent = std::move(*c.pendingSent);
    }
    if (c.blocked) {
        next.blocked = std::move(*c.blocked);
    }
    // Taken over unconditionally, so a change that does not name an error clears the previous one.
    // An error text thus lasts until the next emitted state.
    next.errorMessage = std::move(c.errorMessage);
    if (c.isOffline) {
        next.isOffline = *c.isOffline;
    }
    return next;
}

// The comparison is exact and case-sensitive. Types not listed here, and an event without a type,
// cause no reload.
bool FriendsBloc::reloadsOn(const QString& eventType) {
    static const QStringList types{u"friend_request_received"_s, u"friend_request_accepted"_s,
                                   u"friend_request_rejected"_s, u"friend_request_cancelled"_s,
                                   u"friend_removed"_s};
    return types.contains(eventType);
}

// Handlers are registered before the signals are connected, so an event added by a signal already
// finds its handler. `push` and `socket` may be null and are then left out; the service is held by
// reference and must outlive the bloc.
FriendsBloc::FriendsBloc(FriendsService& friends, PushNotificationService* push, WebSocketService* socket)
    : Bloc(FriendsState{}), friends_(friends) {
    FriendsService* service = &friends_;

    on<LoadAll>([this, service](const LoadAll&, Emitter& emit) -> QCoro::Task<> {
        // Only the status changes, so the lists loaded earlier stay in the state during the
        // reload.
        emit(state().copyWith({.status = FriendsStatus::loading}));
        try {
            // All three start before the first is awaited.
            auto friendsTask = service->getFriends();
            auto requestsTask = service->getRequests();
            auto blockedTask = service->getBlocked();
            // Each task is awaited in its own try block, so a failure of one does not leave the
            // others unawaited. The first failure in this order is kept: if friends and blocked
            // both fail, the one from friends is reported.
            std::exception_ptr failure;
            QList<Friend> friendsList;
            FriendRequestsResult requests;
            QList<Friend> blocked;
            try {
                friendsList = co_await std::move(friendsTask);
            } catch (...) {
                failure = std::current_exception();
            }
            try {
                requests = co_await std::move(requestsTask);
            } catch (...) {
                failure = failure ? failure : std::current_exception();
            }
            try {
                blocked = co_await std::move(blockedTask);
            } catch (...) {
                failure = failure ? failure : std::current_exception();
            }
            if (emit.isDone()) {
                co_return;
            }
            // All or nothing: if one of the three fails, none of the lists is replaced. Rethrowing
            // leads to the outer catch, which also handles an exception thrown while the calls are
            // being started.
            if (failure) {
                std::rethrow_exception(failure);
            }
            emit(state().copyWith({.status = FriendsStatus::loaded,
                                   .friends = friendsList,
                                   .pendingReceived = requests.received,
                                   .pendingSent = requests.sent,
                                   .blocked = blocked,
                                   .isOffline = false}));
        } catch (...) {
            if (emit.isDone()) {
                co_return;
            }
            emit(state().copyWith({.status = FriendsStatus::error,
                                   .errorMessage = u"Failed to load friends"_s,
                                   .isOffline = offline(std::current_exception())}));
        }
    });
    // Refreshes one list without passing through loading. On failure the status and all lists
    // stay, and only the offline flag is set from the kind of error, which also clears any error
    // text.
    on<LoadFriends>([this, service](const LoadFriends&, Emitter& emit) -> QCoro::Task<> {
        try {
            QList<Friend> list = co_await service->getFriends();
            if (!emit.isDone()) {
                emit(
                    state().copyWith({.status = FriendsStatus::loaded, .friends = list, .isOffline = false}));
            }
        } catch (...) {
            if (!emit.isDone()) {
                emit(state().copyWith({.isOffline = offline(std::current_exception())}));
            }
        }
    });
    on<LoadRequests>([this, service](const LoadRequests&, Emitter& emit) -> QCoro::Task<> {
        try {
            // One answer carries both directions, so received and sent requests are replaced in
            // the same state and cannot come from different moments.
            FriendRequestsResult requests = co_await service->getRequests();
            if (!emit.isDone()) {
                emit(state().copyWith({.status = FriendsStatus::loaded,
                                       .pendingReceived = requests.received,
                                       .pendingSent = requests.sent,
                                       .isOffline = false}));
            }
        } catch (...) {
            if (!emit.isDone()) {
                emit(state().copyWith({.isOffline = offline(std::current_exception())}));
            }
        }
    });
    on<LoadBlocked>([this, service](const LoadBlocked&, Emitter& emit) -> QCoro::Task<> {
        try {
            QList<Friend> list = co_await service->getBlocked();
            if (!emit.isDone()) {
                emit(
                    state().copyWith({.status = FriendsStatus::loaded, .blocked = list, .isOffline = false}));
            }
        } catch (...) {
            if (!emit.isDone()) {
                emit(state().copyWith({.isOffline = offline(std::current_exception())}));
            }
        }
    });

    // An action: the service call, then `done` on success; a failure sets the error text. A request
    // the service no longer has leaves the received list and everything is loaded again.
    auto actionFailed = [this](Emitter& emit, const std::exception_ptr& failure, const QString& userId,
                               bool goneDrops) {
        if (emit.isDone()) {
            return;
        }
        bool gone = false;
        // An exception_ptr does not reveal its type, so it is thrown again here just to be sorted
        // by the catch clauses.
        try {
            std::rethrow_exception(failure);
        } catch (const FriendRequestGone&) {
            gone = true;
        } catch (...) {
        }
        if (gone && goneDrops) {
            // The entry goes at once, without waiting for the reload, and no error text is set.
            // The reload then brings the other lists up to date.
            emit(state().copyWith({.pendingReceived = without(state().pendingReceived, userId)}));
            add(LoadAll{});
            return;
        }
        emit(state().copyWith({.errorMessage = friendsFailureText(failure)}));
    };

    on<AcceptFriendRequest>(
        [this, service, actionFailed](const AcceptFriendRequest& e, Emitter& emit) -> QCoro::Task<> {
            try {
                co_await service->acceptRequest(e.userId);
                if (!emit.isDone()) {
                    // The new friend's entry has to come from the service, as the handler works
                    // with the id alone; a reload also takes the request off the received list.
                    add(LoadAll{});
                }
            } catch (...) {
                actionFailed(emit, std::current_exception(), e.userId, true);
            }
        });
    on<RejectFriendRequest>(
        [this, service, actionFailed](const RejectFriendRequest& e, Emitter& emit) -> QCoro::Task<> {
            try {
                co_await service->rejectRequest(e.userId);
                if (!emit.isDone()) {
                    // Taking the entry out is enough here, so no reload follows. The list is read
                    // from state() after the await, which keeps changes made by other handlers in
                    // the meantime.
                    emit(state().copyWith({.pendingReceived = without(state().pendingReceived, e.userId)}));
                }
            } catch (...) {
                actionFailed(emit, std::current_exception(), e.userId, true);
            }
        });
    on<CancelFriendRequest>(
        [this, service, actionFailed](const CancelFriendRequest& e, Emitter& emit) -> QCoro::Task<> {
            try {
                // Withdrawing a sent request uses the same service call as ending a friendship;
                // only the list edited afterwards differs.
                co_await service->removeFriend(e.userId);
                if (!emit.isDone()) {
                    emit(state().copyWith({.pendingSent = without(state().pendingSent, e.userId)}));
                }
            } catch (...) {
                actionFailed(emit, std::current_exception(), e.userId, false);
            }
        });
    on<RemoveFriend>([this, service, actionFailed](const RemoveFriend& e, Emitter& emit) -> QCoro::Task<> {
        try {
            co_await service->removeFriend(e.userId);
            if (!emit.isDone()) {
                emit(state().copyWith({.friends = without(state().friends, e.userId)}));
            }
        } catch (...) {
            actionFailed(emit, std::current_exception(), e.userId, false);
        }
    });
    on<BlockUser>([this, service, actionFailed](const BlockUser& e, Emitter& emit) -> QCoro::Task<> {
        try {
            co_await service->blockUser(e.userId);
            if (!emit.isDone()) {
                // The blocked list needs a full entry, not just an id, so everything is fetched
                // again instead of being edited here.
                add(LoadAll{});
            }
        } catch (...) {
            actionFailed(emit, std::current_exception(), e.userId, false);
        }
    });
    on<UnblockUser>([this, service, actionFailed](const UnblockUser& e, Emitter& emit) -> QCoro::Task<> {
        try {
            co_await service->unblockUser(e.userId);
            if (!emit.isDone()) {
                emit(state().copyWith({.blocked = without(state().blocked, e.userId)}));
            }
        } catch (...) {
            actionFailed(emit, std::current_exception(), e.userId, false);
        }
    });
    // Only the type is looked at; the sender's id and name in the event do not affect the reload.
    on<FriendWebSocketEvent>([this](const FriendWebSocketEvent& e, Emitter&) {
        if (reloadsOn(e.data.value(u"event_type"_s))) {
            add(LoadAll{});
        }
    });

    if (socket) {
        subscriptions_.append(QObject::connect(
            socket, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& response) {
                // An empty pointer and every other kind of response end here, so only friend
                // events are passed on.
                const auto* event = response ? response->as<FriendEventResponse>() : nullptr;
                if (!event) {
                    return;
                }
                FriendWebSocketEvent e;
                e.data.insert(u"event_type"_s, event->eventType);
                // A missing sender becomes an empty string, so the keys are present in every event
                // made here.
                e.data.insert(u"from_user_id"_s, event->fromUserId.value_or(QString()));
                e.data.insert(u"from_username"_s, event->fromUsername.value_or(QString()));
                add(e);
            }));
    }
    if (push) {
        subscriptions_.append(
            QObject::connect(push, &PushNotificationService::friendEvent, this, [this] { add(LoadAll{}); }));
    }
    // The service is always there, so this connection needs no check. It catches block changes
    // that did not start from this bloc's own events.
    subscriptions_.append(
        QObject::connect(service, &FriendsService::blockChanged, this, [this] { add(LoadAll{}); }));
}

// Cuts the connections while the members still exist; Qt would otherwise do so only in the QObject
// destructor, which runs after them. After close() the list is empty and this does nothing.
FriendsBloc::~FriendsBloc() {
    for (const QMetaObject::Connection& c : subscriptions_) {
        QObject::disconnect(c);
    }
}

// Disconnects first, so that no signal can add an event once the base class is closing. Clearing
// the list keeps the destructor from going over the same connections again.
void FriendsBloc::close() {
    for (const QMetaObject::Connection& c : subscriptions_) {
        QObject::disconnect(c);
    }
    subscriptions_.clear();
    Bloc::close();
}

}  // namespace zt
