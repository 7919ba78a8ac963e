#pragma once
// The stand-in's chats (the chat interface of CHAT_API_URL, base::chat): chats with their members,
// characters, invitations, join requests, channels, threads, seats and games, the chat slots, the
// feature switches, read receipts and reaction changes. One instance per service
// (`service.state<ChatsState>()`); every member is a plain value that reads and writes as JSON, so
// the state can be seeded and kept across runs. Messages themselves live in MessagesState.
//
// Callers are named by their bearer token (userOfToken). A chat row is the service's row, kept as it
// is answered: "chat_id", "title", "description", "background", "settings", "created_by",
// "created_at", "updated_at" (epoch seconds), "participants" (objects with "user_id", "username",
// "role", "joined_at", "is_active", "ai_context"), "max_participants", "thumbnail",
// "background_images", "selected_background_index", and for a channel or thread "channel" with
// "parent_id".
//
// Refusals use the service's bodies: {"error"} and, for prices and credits, "credits"; moderation
// refusals are 422 {"reason": "content_not_allowed", "field"} for a text containing one of
// `refusedWords`, and {"error": "picture_not_allowed"} for a picture address containing "refused".
// Scripted steps of the service come first, so other statuses and non-JSON bodies are scripted.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct ChatsState {
    // Chat rows by chat id (channels and threads are chats too).
    std::map<QString, QJsonObject> chats;
    // Chat id → character rows ("character_id", "owner_id", "is_public", "added_at", "is_ai", "ai_prompt").
    std::map<QString, QJsonArray> characters;
    // Invitation rows ("invitation_id", "chat_id", "invited_user_id", "inviter_user_id",
    // "inviter_username", "chat_title", "status", "created_at").
    QJsonArray invitations;
    // Join-request rows ("chat_id", "invited_user_id", "invited_username", "inviter_user_id",
    // "chat_title", "status", "created_at", "message").
    QJsonArray joinRequests;
    // Chat id → blocked user ids.
    std::map<QString, QStringList> blocked;
    // Chat id → user id → read-up-to time (epoch ms).
    std::map<QString, QJsonObject> readReceipts;
    // Chat id → reaction changes, oldest first; each {"at": ms, "message_id", "all_reactions", …}.
    std::map<QString, QJsonArray> reactionChanges;
    int reactionPageSize = 50;
    // Chat id → game rows, newest first; each carries "id" (a number, the paging cursor).
    std::map<QString, QJsonArray> games;
    // Duplicate and channel requests already served, by "request_id" → chat id.
    std::map<QString, QString> byRequestId;

    // The chat slots of every caller (one pool on the stand-in).
    QJsonObject slots{{"used", 0},       {"limit", 3}, {"pack_size", 1}, {"pack_cost_credits", 50},
                      {"price_step", 0}, {"max", 10}};
    int credits = 500;  // the caller's balance, spent by slots, seats and channels
    int channelCostCredits = 10;
    int maxChannels = 10;  // a create past it is a plain 409
    QJsonObject seatPack{{"seats_added", 5}, {"credits", 20}};
    int maxSeats = 50;

    // GET /chats/features: this status; on 200 this body.
    int featuresStatus = 200;
    QJsonObject features{{"threads", true},   {"games", true}, {"channels", true},
                         {"sessions", false}, {"roles", true}, {"rich_push", false}};
    // GET /join-requests/incoming answers 404 while false.
    bool incomingJoinRequests = true;

    QStringList refusedWords{QStringLiteral("forbidden")};
    // Words a chat listed in World may hold only once it is 18+: PUT /chats/<id> refuses them with a
    // 422 "listing_needs_18_plus" unless the chat, or the change itself, is "mature"; POST /chats refuses
    // them the same way for a new chat that is "discoverable" and not "mature".
    QStringList matureWords{QStringLiteral("steamy")};
    int nextId = 1;
};

}  // namespace zt::fake
