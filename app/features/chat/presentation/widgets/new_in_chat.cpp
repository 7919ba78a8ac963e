/*
 * Works out which new-feature ids apply to a chat and a user, and marks them seen in the discovery
 * service. The two replaceable rules and the chat's kind choose the ids, and the opened and seen
 * methods pass theirs to mark. wire must run first: until then discovery returns null and marking
 * does nothing. The speaker button's dot is a separate notifier that wire keeps in step with the
 * service.
 */
#include "features/chat/presentation/widgets/new_in_chat.h"

#include <QPointer>

#include "core/services/feature_discovery_service.h"
#include "core/utils/bool_notifier.h"
#include "features/chat/presentation/channels/channel_actions.h"

namespace zt {

namespace {

const QString kDmSpeakAs = QStringLiteral("dm_character.button");

// The QPointer turns null when the service is destroyed, so later marks do nothing instead of
// reaching a dead object.
QPointer<FeatureDiscoveryService>& wiredDiscovery() {
    static QPointer<FeatureDiscoveryService> held;
    return held;
}

QMetaObject::Connection& wiredListener() {
    static QMetaObject::Connection held;
    return held;
}

}  // namespace

// Both rules can be replaced at run time. An empty rule counts as "not shown", as callers test it
// before the call.
NewInChat::Rule NewInChat::rolesShown = [](const Chat&, const QString&) { return false; };
NewInChat::Rule NewInChat::channelBackgroundsShown = &NewInChat::plainChannelBackgrounds;

bool NewInChat::plainChannelBackgrounds(const Chat& chat, const QString& userId) {
    // The empty check matters when a chat has no creator id: two empty ids would otherwise be
    // equal.
    return !userId.isEmpty() && userId == chat.createdBy && shownAsChannel(chat);
}

void NewInChat::wire(FeatureDiscoveryService& discovery) {
    wiredDiscovery() = &discovery;
    // Dropping the old connection first leaves one listener after a second wiring. The value is
    // then set by hand, because the signal reports only later changes.
    QObject::disconnect(wiredListener());
    DmSpeakAsDot::shows().setValue(discovery.isUnseen(kDmSpeakAs));
    FeatureDiscoveryService* service = &discovery;
    wiredListener() =
        QObject::connect(service, &FeatureDiscoveryService::changed, &DmSpeakAsDot::shows(),
                         [service] { DmSpeakAsDot::shows().setValue(service->isUnseen(kDmSpeakAs)); });
}

FeatureDiscoveryService* NewInChat::discovery() {
    return wiredDiscovery().data();
}

// The creator and direct-chat checks come before the rule, so an installed rule can narrow them
// but not widen them. The channel-backgrounds rule, in contrast, decides alone.
bool NewInChat::roles(const Chat& chat, const QString& userId) {
    return !userId.isEmpty() && userId == chat.createdBy && !chat.direct && chat.kind != ChatKind::direct &&
           rolesShown && rolesShown(chat, userId);
}

QStringList NewInChat::chatMenu(const Chat& chat, const QString& userId) {
    QStringList ids;
    if (roles(chat, userId)) {
        ids.append(QStringLiteral("roles.chat_menu"));
    }
    if (channelBackgroundsShown && channelBackgroundsShown(chat, userId)) {
        ids.append(QStringLiteral("channel_backgrounds.chat_menu"));
    }
    return ids;
}

QStringList NewInChat::jumpToAuthorItem(const Chat& chat, const QString& userId) {
    if (userId.isEmpty() || chat.direct || chat.kind == ChatKind::direct) {
        return {};
    }
    return {QStringLiteral("jump_to_author.menu_item")};
}

// Opening the menu marks only the chatMenu ids, so the jump-to-author id can stay unseen until
// jumpToAuthorOpened.
QStringList NewInChat::menuButton(const Chat& chat, const QString& userId) {
    return chatMenu(chat, userId) + jumpToAuthorItem(chat, userId);
}

QStringList NewInChat::settingsItem(const Chat& chat, const QString& userId) {
    QStringList ids;
    if (roles(chat, userId)) {
        ids.append(QStringLiteral("roles.settings_item"));
    }
    if (channelBackgroundsShown && channelBackgroundsShown(chat, userId)) {
        ids.append(QStringLiteral("channel_backgrounds.settings_item"));
    }
    return ids;
}

QStringList NewInChat::rolesRow(const Chat& chat, const QString& userId) {
    return roles(chat, userId) ? QStringList{QStringLiteral("roles.row")} : QStringList{};
}

QStringList NewInChat::channelBackgroundsRow(const Chat& chat, const QString& userId) {
    return channelBackgroundsShown && channelBackgroundsShown(chat, userId)
               ? QStringList{QStringLiteral("channel_backgrounds.row")}
               : QStringList{};
}

void NewInChat::mark(const QStringList& ids) {
    if (FeatureDiscoveryService* service = discovery(); service && !ids.isEmpty()) {
        service->markAllSeen(ids);
    }
}

void NewInChat::chatMenuOpened(const Chat& chat, const QString& userId) {
    mark(chatMenu(chat, userId));
}

void NewInChat::jumpToAuthorOpened() {
    mark({QStringLiteral("jump_to_author.menu_item")});
}

// Marks all three places whatever the chat, so seeing the roles once settles the menu, settings
// and row ids together.
void NewInChat::rolesSeen() {
    mark({QStringLiteral("roles.chat_menu"), QStringLiteral("roles.settings_item"),
          QStringLiteral("roles.row")});
}

void NewInChat::channelBackgroundsSeen() {
    mark({QStringLiteral("channel_backgrounds.chat_menu"),
          QStringLiteral("channel_backgrounds.settings_item"), QStringLiteral("channel_backgrounds.row")});
}

void NewInChat::settingsOpened(const Chat& chat, const QString& userId) {
    mark(settingsItem(chat, userId));
}

BoolNotifier& DmSpeakAsDot::shows() {
    // Allocated once and never freed, so it outlives other static objects at exit.
    static BoolNotifier* held = new BoolNotifier(false);
    return *held;
}

void DmSpeakAsDot::seen() {
    if (FeatureDiscoveryService* service = NewInChat::discovery()) {
        // The notifier is not set here; it follows the service's changed signal through the
        // listener made in wire.
        service->markAllSeen({kDmSpeakAs});
    }
}

}  // namespace zt
