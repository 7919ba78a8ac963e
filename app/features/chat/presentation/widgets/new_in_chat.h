#pragma once
// The chat screen's new-feature marks: which discovery ids apply to a chat and a user, which ids a
// control of the chat screen marks (the menu button, a menu entry, a settings item or row), and which
// ids to mark seen when the user opens it. Every operation is static; what is seen lives in the
// feature-discovery service, and a view shows a dot while any id it was given is still unseen there.
//
//     new NewFeatureMark(NewInChat::menuButton(chat, me), icon);
//     NewInChat::chatMenuOpened(chat, me);                   // fire and forget
//
// The two rules start as the plain ones (no roles row; channel backgrounds for the channel's creator)
// until the composition root installs the roles module's rules. Marking never waits and never fails;
// without a wired discovery service it does nothing. UI thread only.

#include <QString>
#include <QStringList>
#include <functional>

#include "features/chat/domain/chat.h"

namespace zt {

class BoolNotifier;
class FeatureDiscoveryService;

class NewInChat {
public:
    using Rule = std::function<bool(const Chat& chat, const QString& userId)>;

    NewInChat() = delete;

    // Connects the marks to the discovery service (once, at start-up): publishes `DmSpeakAsDot`.
    static void wire(FeatureDiscoveryService& discovery);
    static FeatureDiscoveryService* discovery();

    // Whether the roles row and the channel-backgrounds row are shown for a chat and a user.
    static Rule rolesShown;
    static Rule channelBackgroundsShown;

    static QStringList chatMenu(const Chat& chat, const QString& userId);
    static QStringList jumpToAuthorItem(const Chat& chat, const QString& userId);
    // The chat menu's ids, then the jump-to-author id.
    static QStringList menuButton(const Chat& chat, const QString& userId);
    static QStringList settingsItem(const Chat& chat, const QString& userId);
    static QStringList rolesRow(const Chat& chat, const QString& userId);
    static QStringList channelBackgroundsRow(const Chat& chat, const QString& userId);

    static void chatMenuOpened(const Chat& chat, const QString& userId);
    static void jumpToAuthorOpened();
    static void rolesSeen();
    static void channelBackgroundsSeen();
    static void settingsOpened(const Chat& chat, const QString& userId);

    // The initial channel-backgrounds rule: the channel's creator.
    static bool plainChannelBackgrounds(const Chat& chat, const QString& userId);

private:
    static bool roles(const Chat& chat, const QString& userId);
    static void mark(const QStringList& ids);
};

// The direct-chat speaker button's new dot.
class DmSpeakAsDot {
public:
    DmSpeakAsDot() = delete;
    // True while "dm_character.button" is unseen; false until `NewInChat::wire` ran.
    static BoolNotifier& shows();
    // Called by the composer when the speaker picker of a direct chat opens; nothing before wiring.
    static void seen();
};

}  // namespace zt
