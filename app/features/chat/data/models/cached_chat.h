#pragma once
// The row of the local chat list (table "CachedChat"): one flattened row per chat with what the chat
// list shows, so the previous run's list appears before the service answers.
//
// Beyond the chat's own facts a row keeps its kind, direct-conversation facts, unread mark and mute, pin
// and archive times: without them a direct conversation would come back as a nameless group chat and
// archived or muted chats would show in the main list after a restart. Not kept: the background story and
// opacity, the messages-changed time and the session time and replies (they come back as their
// defaults).

#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/data/models/chat_model.h"

namespace zt::sqlite {
class Statement;
}

namespace zt {

struct CachedChat {
    qint64 id = 0;  // the row id; every write of a chat replaces its row under a new id
    QString chatId;
    QString title;
    std::optional<QString> description;
    QString ownerId;
    QString ownerName;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    qint64 messageCount = 0;
    std::optional<QString> lastMessage;
    std::optional<qint64> lastMessageAtMs;
    std::optional<QString> thumbnail;
    QStringList backgroundImages;
    qint64 selectedBackgroundIndex = 0;
    bool allowAiCharacters = false;
    bool autoAiResponses = false;
    bool isPublic = true;
    bool discoverable = false;
    qint64 maxParticipants = 5;
    std::optional<QString> language;
    std::optional<QString> genre;
    bool mature = false;
    std::optional<QString> tagline;
    std::optional<QString> nameplate;
    bool narratorOwnerOnly = false;
    std::optional<qint64> boostExpiresAtMs;
    qint64 boostCount = 0;
    std::optional<QString> startedFromJson;
    std::optional<QString> channelsJson;
    qint64 cachedAtMs = 0;
    QString kind = QStringLiteral("group");
    std::optional<QString> directJson;
    bool unread = false;
    std::optional<qint64> mutedUntilMs;
    std::optional<qint64> pinnedAtMs;
    std::optional<qint64> archivedAtMs;

    // A new row (id 0) holding the chat, stamped with `nowMs` as its caching time.
    static CachedChat fromChat(const Chat& chat, qint64 nowMs);
    // The chat back. The owner's name passes the username rule; unreadable JSON columns give their
    // part's empty value.
    ChatModel toChatModel() const;

    // The direct-conversation facts as the row keeps them (JSON text), and back (none when unreadable).
    static QString directToJson(const DirectInfo& direct);
    static std::optional<DirectInfo> directFromJson(const std::optional<QString>& text);

    // The columns after `id`, in the order bind() and read() use them.
    static const char* const kColumns;
    static constexpr int kColumnCount = 35;
    void bind(sqlite::Statement& statement, int first = 1) const;
    // Reads `id` at column `first`, then the kColumns.
    static CachedChat read(const sqlite::Statement& statement, int first = 0);

    bool operator==(const CachedChat&) const = default;
};

}  // namespace zt
