#pragma once
// The stand-in's friends interface (base::friends), the user lookup (base::profile), the direct chats
// of the chat interface (base::chat) and the family links of the character interface
// (base::character). One instance per service (`service.state<FriendsState>()`); every member reads
// and writes as JSON, and the state lasts in the state folder ("friends"). Callers are named by their
// bearer token.
//
//   GET    /friends                        → {"friends": [{user_id, username, picture, since}]}
//   GET    /friends/requests               → {"received", "sent"}: [{user_id, username, picture,
//                                             direction, created_at}]
//   GET    /friends/blocked                → {"blocked": [{…, blocked_at}]}
//   POST   /friends/requests {"user_id"}   → 201; 409 {"message"} pending or friends already; 403 a block
//                                             either way; 404 nobody
//   PUT    /friends/requests/<id>/accept   → 200 (friends from now on); 404 no such request
//   PUT    /friends/requests/<id>/reject   → 200; 404
//   DELETE /friends/<id>                   → 200 ends the friendship or withdraws the caller's request
//   POST   /friends/<id>/block             → 200 (the friendship and requests between them end);
//                                             `blockStatus` answers a failure instead
//   DELETE /friends/blocked/<id>           → 200
//   POST   profile /profile/lookup {"identifier"} → {user_id, username, picture}; 404; 400 {"message"}
//   GET    chat /chats/direct              → {"chats": direct chat rows with "direct" {unread,
//                                             can_message, hidden} and "last_message"}
//   POST   chat /chats/direct {"user_id"}  → 200 the chat; 201 with "created": true; 403 not friends
//   PUT    chat /chats/<id>/hide           → 200 (until the next message)
//   GET    character /family-requests      → {"requests"} to the caller's characters
//   POST   character /family-requests/<id>/accept {label?, notes?, section_title} → the caller's
//                                             character; 404 gone; 403 not friends; `familyFull` 409
//   POST   character /family-requests/<id>/decline → 204 (empty)
//   POST   character /characters/<id>/family-requests {"their_character_id"} → 204; 403 not friends;
//                                             `familySendStatus` 409 or a failure instead
//   GET    character /characters/friends   → {"friends": rosters with their characters}
//
// Friend events go to every socket as "friendEvent" {"data": {event_type, from_user_id,
// from_username, target_user_id}}. New messages of a direct chat also reach every connection of its
// two people; one written where its writer may not write (no longer friends, or a block) is answered
// with "directMessageRefused" {"chat_id"} to every socket instead. Names that `namelessIn` lists are answered
// blank in friend lists (and `uuidNamed` as their user id), so the client names them from their profiles.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace zt::fake {

struct FriendsState {
    QJsonArray friendships;     // {"a", "b", "since"}
    QJsonArray requests;        // {"from", "to", "created_at"}
    QJsonArray blocks;          // {"by", "user", "at"}
    QJsonArray familyRequests;  // request rows as answered, with "to_user_id"
    QJsonObject hiddenAt;       // chat id → user id → epoch seconds
    QJsonObject readAt;         // chat id → user id → epoch seconds
    int nextId = 1;

    // Knobs of tests and of the local world.
    QSet<QString> namelessIn;  // user ids answered with a blank username
    QSet<QString> uuidNamed;   // user ids answered with their id as username
    bool familyFull = false;   // family accepts answer 409
    // Family requests sent for a friend's character answer this instead (409: one is already pending;
    // 500: a failure); 0 sends them.
    int familySendStatus = 0;
    // Blocks answer this failure instead (500, say); 0 blocks.
    int blockStatus = 0;
};

class FakeService;

// Puts friends.json's "friends", "requests", "blocked" and "family_requests" into the state.
void seedFriends(FakeService& service, const QJsonObject& fixture);
// Sends "friendEvent" of `type` from one user to another to every socket; answers how many got it.
int announceFriendEvent(FakeService& service, const QString& type, const QString& fromUserId,
                        const QString& targetUserId);
// Sends "directMessageRefused" {"chat_id"} to every socket.
int announceDirectMessageRefused(FakeService& service, const QString& chatId);
// Whether the two are friends and neither blocks the other.
bool mayMessage(FakeService& service, const QString& a, const QString& b);

}  // namespace zt::fake
