/*
 * Turns plain facts about a chat into the ordered entries of its menus, and answers three small
 * questions that go with them: who may handle join requests, what name a direct chat shows, and
 * what its invitation link is. Nothing here keeps state, so equal input gives equal output. The
 * order of the appends is the order of the returned list. Each entry carries a fixed value beside
 * its localized text, so code that reacts to a choice can compare values whatever the language.
 */
#include "features/chat/presentation/screens/chat_menus.h"

#include "core/utils/username_rules.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// Fills the four common fields; marks, badge, wraps and secondLine keep their defaults, and the
// callers set them afterwards where needed.
ChatMenuEntry entry(const QString& value, const QString& text, Glyph icon, MenuTone tone = MenuTone::plain) {
    ChatMenuEntry e;
    e.value = value;
    e.text = text;
    e.icon = icon;
    e.tone = tone;
    return e;
}

}  // namespace

bool mayManageRequestsHere(const Chat& chat, const QString& userId, bool rolesOn,
                           const std::optional<ChatRoles>& roles) {
    // Tested before the creator check, because an empty id would otherwise equal an empty
    // createdBy and pass as the creator.
    if (userId.isEmpty()) {
        return false;
    }
    if (chat.createdBy == userId) {
        return true;
    }
    return rolesOn && chatMay(chat, userId, RolePermission::requests, roles);
}

// Builds the list in one pass, skipping entries whose fact is false. The mayHere flag decides two
// things: whether the invite entry exists, and whether settings shows the waiting requests.
QList<ChatMenuEntry> groupMenuEntries(const ChatMenuFacts& facts, const AppLocalizations& texts) {
    QList<ChatMenuEntry> entries;
    if (facts.mayHere) {
        entries.append(entry(QStringLiteral("invite_friends"), texts.inviteFriends(), Glyph::personAdd));
    }
    entries.append(entry(QStringLiteral("search"), texts.searchMessages(), Glyph::search));
    ChatMenuEntry media = entry(QStringLiteral("media"), texts.mediaLinksFiles(), Glyph::imageOutline);
    media.wraps = true;
    entries.append(media);
    if (facts.aiFeaturesOn) {
        entries.append(entry(QStringLiteral("summary"), texts.aiSummary(), Glyph::autoAwesome));
        entries.append(entry(QStringLiteral("ai_qa"), texts.askAi(), Glyph::smartToyOutline));
    }
    entries.append(entry(QStringLiteral("refresh"), texts.refreshMessages(), Glyph::refresh));
    entries.append(entry(QStringLiteral("share"), texts.shareChat(), Glyph::share));
    if (facts.hasIcMessage) {
        entries.append(entry(QStringLiteral("jump_to_ic"), texts.jumpToIc(), Glyph::undo));
    }
    ChatMenuEntry author =
        entry(QStringLiteral("jump_to_author"), texts.jumpToLastMessageOf(), Glyph::personOutline);
    author.marks = facts.jumpToAuthorMarks;
    author.wraps = true;
    entries.append(author);
    ChatMenuEntry settings = entry(QStringLiteral("settings"), texts.settings(), Glyph::tune);
    settings.marks = facts.settingsMarks;
    // Without the right the badge stays 0, so 3 waiting requests show as 3 to those who may manage
    // them and as nothing to others.
    if (facts.mayHere) {
        settings.badge = facts.pendingRequests;
    }
    entries.append(settings);
    // All four wordings share the value "leave"; a handler has to tell deleting from leaving by
    // itself. A channel's creator gets channelDelete with the danger tone, a plain member of a
    // group gets leaveChat with the warning tone.
    QString leave;
    if (facts.channel) {
        leave = facts.creator ? texts.channelDelete() : texts.channelLeave();
    } else {
        leave = facts.creator ? texts.deleteChat() : texts.leaveChat();
    }
    entries.append(entry(QStringLiteral("leave"), leave, facts.creator ? Glyph::deleteOutline : Glyph::logout,
                         facts.creator ? MenuTone::danger : MenuTone::warning));
    return entries;
}

QList<ChatMenuEntry> directMenuEntries(const DirectMenuFacts& facts, const AppLocalizations& texts) {
    QList<ChatMenuEntry> entries;
    entries.append(entry(QStringLiteral("search"), texts.searchMessages(), Glyph::search));
    entries.append(entry(QStringLiteral("media"), texts.mediaLinksFiles(), Glyph::imageOutline));
    entries.append(entry(QStringLiteral("refresh"), texts.refreshMessages(), Glyph::refresh));
    entries.append(entry(QStringLiteral("profile"), texts.dmViewProfile(), Glyph::personOutline));
    // Text and icon name what a tap will do, not the present state: a muted chat offers unmuting.
    ChatMenuEntry mute =
        entry(QStringLiteral("mute"), facts.muted ? texts.chatUnmuteTitle() : texts.chatMuteTitle(),
              facts.muted ? Glyph::bell : Glyph::bellOff);
    // A leftover end time is ignored once the chat is no longer muted.
    if (facts.muted && facts.mutedUntilText) {
        mute.secondLine = *facts.mutedUntilText;
    }
    entries.append(mute);
    entries.append(entry(QStringLiteral("theme"), texts.chatThemeTitle(), Glyph::palette));
    entries.append(entry(QStringLiteral("translate"),
                         facts.translating ? texts.translateStop() : texts.translateNewMessages(),
                         Glyph::translate));
    entries.append(entry(QStringLiteral("block"), texts.dmBlock(facts.name), Glyph::block));
    entries.append(entry(QStringLiteral("remove"), texts.dmRemoveFromList(), Glyph::visibilityOff));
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

// Joins the parts unchanged, so webBase must not end in a slash: id "a1" adds "/chats/a1/join".
QString chatShareLink(const QString& webBase, const QString& chatId) {
    return webBase + QStringLiteral("/chats/") + chatId + QStringLiteral("/join");
}

}  // namespace zt
