/*
 * Carries a chat's member between the domain type, a cache row and a SQLite statement. Fields are
 * copied as they are, except that the name is sanitized when the participant is rebuilt. The
 * column list, bind() and read() share one order and have to change together.
 */
#include "features/chat/data/models/cached_chat_participant.h"

#include "core/utils/username_rules.h"
#include "libs/sqlite/statement.h"

namespace zt {

const char* const CachedChatParticipant::kColumns =
    "chatId, userId, username, role, joinedAt, profilePicture, aiContext, isActive";

CachedChatParticipant CachedChatParticipant::fromChatParticipant(const QString& chatId,
                                                                 const ChatParticipant& p) {
    CachedChatParticipant row;
    row.chatId = chatId;
    row.userId = p.userId;
    row.username = p.username;
    row.role = p.role;
    // Copied without conversion, so the unit stays as the service gave it.
    row.joinedAt = p.joinedAt;
    row.profilePicture = p.profilePicture;
    row.aiContext = p.aiContext;
    row.isActive = p.isActive;
    return row;
}

ChatParticipant CachedChatParticipant::toChatParticipant() const {
    ChatParticipant p;
    p.userId = userId;
    // Sanitizing here and not on storing lets a changed rule reach rows already cached.
    p.username = sanitizeUsername(username);
    p.role = role;
    p.joinedAt = joinedAt;
    p.profilePicture = profilePicture;
    p.aiContext = aiContext;
    p.isActive = isActive;
    return p;
}

// The row id is not bound, so chatId takes parameter i while read() finds it at c + 1, after the
// id.
void CachedChatParticipant::bind(sqlite::Statement& q, int i) const {
    q.bind(i, chatId);
    q.bind(i + 1, userId);
    q.bind(i + 2, username);
    q.bind(i + 3, role);
    q.bind(i + 4, joinedAt);
    q.bind(i + 5, profilePicture);
    q.bind(i + 6, aiContext);
    q.bind(i + 7, isActive);
}

CachedChatParticipant CachedChatParticipant::read(const sqlite::Statement& q, int c) {
    CachedChatParticipant row;
    row.id = q.int64(c);
    row.chatId = q.text(c + 1);
    row.userId = q.text(c + 2);
    row.username = q.text(c + 3);
    row.role = q.text(c + 4);
    row.joinedAt = q.int64(c + 5);
    row.profilePicture = q.optText(c + 6);
    row.aiContext = q.optText(c + 7);
    row.isActive = q.boolean(c + 8);
    return row;
}

}  // namespace zt
