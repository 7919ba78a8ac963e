#pragma once
// The entries of the chat screen's two menus, decided from plain facts, so the conditions can be read
// (and tested) apart from the widgets that show them. Entries are computed each time a menu opens.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/chat.h"
#include "features/chat/roles/domain/chat_roles.h"

namespace zt {

class AppLocalizations;

struct ChatMenuFacts {
    bool mayHere = false;  // the user may manage join requests here
    bool aiFeaturesOn = false;
    bool hasIcMessage = false;           // a loaded in-character message that is not deleted
    bool creator = false;                // the user created the chat
    bool channel = false;                // the chat is a channel
    int pendingRequests = 0;             // join requests waiting for this chat
    QStringList jumpToAuthorMarks = {};  // the new-feature ids of the jump-to-author entry
    QStringList settingsMarks = {};      // the new-feature ids of the settings entry
};

struct DirectMenuFacts {
    bool muted = false;
    std::optional<QString> mutedUntilText = std::nullopt;  // the second line of the unmute entry
    bool translating = false;
    QString name;  // the other member's display name
};

enum class MenuTone { plain, danger, warning };

struct ChatMenuEntry {
    QString value;  // "invite_friends", "search", ...
    QString text;
    Glyph icon = Glyph::moreVert;
    MenuTone tone = MenuTone::plain;
    QString secondLine;
    int badge = 0;       // a count after the text (0: none)
    QStringList marks;   // new-feature ids: the icon wears a dot while any is unseen
    bool wraps = false;  // a long text may take a second line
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
