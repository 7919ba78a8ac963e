#pragma once
// The entries of the chat screen's two menus, decided from plain facts, so the conditions can be read
// (and tested) apart from the widgets that show them. Entries are computed each time a menu opens.

#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/roles/domain/chat_roles.h"

namespace zt {

class AppLocalizations;

struct ChatMenuFacts {
    bool mayHere = false;  // the user may manage join requests here
    bool aiFeaturesOn = false;
    bool hasIcMessage = false;  // a loaded in-character message that is not deleted
    bool creator = false;       // the user created the chat
    bool channel = false;       // the chat is a channel
    int pendingRequests = 0;    // join requests waiting for this chat
};

struct DirectMenuFacts {
    bool muted = false;
    std::optional<QString> mutedUntilText;  // the second line of the unmute entry
    bool translating = false;
    QString name;  // the other member's display name
};

enum class MenuTone { plain, danger, warning };

struct ChatMenuEntry {
    QString value;  // "invite_friends", "search", ...
    QString text;
    MenuTone tone = MenuTone::plain;
    QString secondLine;
    int badge = 0;  // a count after the text (0: none)
    bool operator==(const ChatMenuEntry&) const = default;
};

// Whether the user may manage join requests here: never for an empty id; always for the creator;
// else, while the roles switch is on, what the chat's roles allow.
bool mayManageRequestsHere(const Chat& chat, const QString& userId, bool rolesOn,
                           const std::optional<ChatRoles>& roles);

QList<ChatMenuEntry> groupMenuEntries(const ChatMenuFacts& facts, const AppLocalizations& texts);
QList<ChatMenuEntry> directMenuEntries(const DirectMenuFacts& facts, const AppLocalizations& texts);

// The other member's display name in a direct chat ("Unknown User" when there is none or it is blank).
QString directName(const Chat& chat, const QString& userId, const AppLocalizations& texts);

// The invitation link of a chat: the public web address, "/chats/", the id, "/join".
QString chatShareLink(const QString& webBase, const QString& chatId);

}  // namespace zt
