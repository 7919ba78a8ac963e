#pragma once
// Knobs of the stand-in's open-chat behaviour that tests turn. One instance per service
// (`service.state<ChatRoomState>()`); plain values, left at their defaults on every run.
//
//   "joinChat" on the socket: a chat in `joinRefusals` is refused that many more times with an "error"
//   frame {"action": "error", "error": joinRefusalText, "chat_id"} (no "joinedChat", no membership).
//   GET /chats/<id>: the blocked users are named by "blocked_users" and, while `blockedUserDetails`,
//   also by "blocked_user_details" (user id, the name the chat knows them by, their "avatar").

#include <QString>
#include <map>

namespace zt::fake {

struct ChatRoomState {
    std::map<QString, int> joinRefusals;  // chat id → refusals left
    QString joinRefusalText = QStringLiteral("You are not a member of this chat");
    bool blockedUserDetails = true;
};

}  // namespace zt::fake
