#pragma once
// The state holder of the friends screen: friends, received and sent requests and blocked people.
//
//     FriendsBloc bloc(friends, &push, &socket);   // opens its three subscriptions
//     bloc.add(LoadAll{});
//     bloc.add(AcceptFriendRequest{userId});
//
// Handlers run concurrently as their events arrive (two loads may overlap; the later answer decides
// the lists). Lists change only after the service confirmed an action, and a removal filters the
// state current when the answer arrives. No failure escapes a handler: loads set `isOffline` (and a
// full load `error`), actions set `errorMessage`. Every copy that does not name `errorMessage` clears
// it. The holder reloads everything on a realtime friend event of a known type, on the notifications'
// friend events and on every change of the blocked set. UI thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "features/friends/data/friends_models.h"
#include "libs/bloc/bloc.h"

namespace zt {

class FriendsService;
class PushNotificationService;
class WebSocketService;

enum class FriendsStatus { initial, loading, loaded, error };
QString toString(FriendsStatus status);

struct FriendsState {
    FriendsStatus status = FriendsStatus::initial;
    QList<Friend> friends;
    QList<FriendRequest> pendingReceived;
    QList<FriendRequest> pendingSent;
    QList<Friend> blocked;
    std::optional<QString> errorMessage;
    bool isOffline = false;

    struct Changes {
        std::optional<FriendsStatus> status = std::nullopt;
        std::optional<QList<Friend>> friends = std::nullopt;
        std::optional<QList<FriendRequest>> pendingReceived = std::nullopt;
        std::optional<QList<FriendRequest>> pendingSent = std::nullopt;
        std::optional<QList<Friend>> blocked = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;  // not named: cleared
        std::optional<bool> isOffline = std::nullopt;
    };
    // A new state: every field not given keeps its value, but `errorMessage`, which takes the given
    // value (none when not given).
    FriendsState copyWith(Changes changes) const;
    int pendingCount() const { return int(pendingReceived.size()); }

    // Every emitted state is a new one: two states are equal only when one is a copy of the other.
    bool operator==(const FriendsState& other) const { return serial_ == other.serial_; }

private:
    quint64 serial_ = 0;
};

struct LoadAll {};
struct LoadFriends {};
struct LoadRequests {};
struct LoadBlocked {};
struct AcceptFriendRequest {
    QString userId;
};
struct RejectFriendRequest {
    QString userId;
};
struct CancelFriendRequest {
    QString userId;
};
struct RemoveFriend {
    QString userId;
};
struct BlockUser {
    QString userId;
};
struct UnblockUser {
    QString userId;
};
// "event_type", "from_user_id", "from_username".
struct FriendWebSocketEvent {
    QHash<QString, QString> data;
};

using FriendsEvent =
    std::variant<LoadAll, LoadFriends, LoadRequests, LoadBlocked, AcceptFriendRequest, RejectFriendRequest,
                 CancelFriendRequest, RemoveFriend, BlockUser, UnblockUser, FriendWebSocketEvent>;

class FriendsBloc : public bloc::Bloc<FriendsEvent, FriendsState> {
public:
    // `push` and `socket` may be null (their reloads are then off).
    FriendsBloc(FriendsService& friends, PushNotificationService* push, WebSocketService* socket);
    ~FriendsBloc() override;

    // Cancels the three subscriptions, then closes the holder.
    void close() override;

    // The friend event types that reload everything.
    static bool reloadsOn(const QString& eventType);

private:
    FriendsService& friends_;
    QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace zt
