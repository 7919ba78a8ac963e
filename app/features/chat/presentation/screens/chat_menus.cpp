#include "features/chat/presentation/screens/chat_menus.h"

#include "core/utils/username_rules.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

ChatMenuEntry entry(const QString& value, const QString& text, MenuTone tone = MenuTone::plain) {
    ChatMenuEntry e;
    e.value = value;
    e.text = text;
    e.tone = tone;
    return e;
}

}  // namespace

bool mayManageRequestsHere(const Chat& chat, const QString& userId, bool rolesOn,
                           const std::optional<ChatRoles>& roles) {
    if (userId.isEmpty()) {
        return false;
    }
    if (chat.createdBy == userId) {
        return true;
    }
    return rolesOn && chatMay(chat, userId, RolePermission::requests, roles);
}

QList<ChatMenuEntry> groupMenuEntries(const ChatMenuFacts& facts, const AppLocalizations& texts) {
    QList<ChatMenuEntry> entries;
    if (facts.mayHere) {
        entries.append(entry(QStringLiteral("invite_friends"), texts.inviteFriends()));
    }
    entries.append(entry(QStringLiteral("search"), texts.searchMessages()));
    entries.append(entry(QStringLiteral("media"), texts.mediaLinksFiles()));
    if (facts.aiFeaturesOn) {
        entries.append(entry(QStringLiteral("summary"), texts.aiSummary()));
        entries.append(entry(QStringLiteral("ai_qa"), texts.askAi()));
    }
    entries.append(entry(QStringLiteral("refresh"), texts.refreshMessages()));
    entries.append(entry(QStringLiteral("share"), texts.shareChat()));
    if (facts.hasIcMessage) {
        entries.append(entry(QStringLiteral("jump_to_ic"), texts.jumpToIc()));
    }
    entries.append(entry(QStringLiteral("jump_to_author"), texts.jumpToLastMessageOf()));
    ChatMenuEntry settings = entry(QStringLiteral("settings"), texts.settings());
    if (facts.mayHere) {
        settings.badge = facts.pendingRequests;
    }
    entries.append(settings);
    QString leave;
    if (facts.channel) {
        leave = facts.creator ? texts.channelDelete() : texts.channelLeave();
    } else {
        leave = facts.creator ? texts.deleteChat() : texts.leaveChat();
    }
    entries.append(
        entry(QStringLiteral("leave"), leave, facts.creator ? MenuTone::danger : MenuTone::warning));
    return entries;
}

QList<ChatMenuEntry> directMenuEntries(const DirectMenuFacts& facts, const AppLocalizations& texts) {
    QList<ChatMenuEntry> entries;
    entries.append(entry(QStringLiteral("search"), texts.searchMessages()));
    entries.append(entry(QStringLiteral("media"), texts.mediaLinksFiles()));
    entries.append(entry(QStringLiteral("refresh"), texts.refreshMessages()));
    entries.append(entry(QStringLiteral("profile"), texts.dmViewProfile()));
    ChatMenuEntry mute =
        entry(QStringLiteral("mute"), facts.muted ? texts.chatUnmuteTitle() : texts.chatMuteTitle());
    if (facts.muted && facts.mutedUntilText) {
        mute.secondLine = *facts.mutedUntilText;
    }
    entries.append(mute);
    entries.append(entry(QStringLiteral("theme"), texts.chatThemeTitle()));
    entries.append(entry(QStringLiteral("translate"),
                         facts.translating ? texts.translateStop() : texts.translateNewMessages()));
    entries.append(entry(QStringLiteral("block"), texts.dmBlock(facts.name)));
    entries.append(entry(QStringLiteral("remove"), texts.dmRemoveFromList()));
    return entries;
}

QString directName(const Chat& chat, const QString& userId, const AppLocalizations& texts) {
    if (!chat.direct) {
        return texts.unknownUser();
    }
    const std::optional<ChatMember> other = chat.direct->otherFor(userId);
    if (!other) {
        return texts.unknownUser();
    }
    return sanitizeUsername(other->name, texts.unknownUser());
}

QString chatShareLink(const QString& webBase, const QString& chatId) {
    return webBase + QStringLiteral("/chats/") + chatId + QStringLiteral("/join");
}

}  // namespace zt
