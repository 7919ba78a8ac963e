/*
 * Answers from the chat rows it is passed and the channels switch, and keeps no state. The link
 * between a channel and its main chat is `parentId`, which both the title and the family lookup
 * compare with chat ids.
 */
#include "features/chat/presentation/channels/channel_labels.h"

#include "features/chat/domain/feature_switches.h"

namespace zt {

QString channelChatTitle(const Chat& chat, const QList<Chat>& chats) {
    if (!chat.channel) {
        return chat.title;
    }
    for (const Chat& other : chats) {
        if (other.id == chat.channel->parentId) {
            return other.title;
        }
    }
    // With a channel named "news", the title "Team · news" gives "Team"; a title without that
    // exact ending is returned whole.
    const QString suffix = QStringLiteral(" \u00B7 ") + chat.channel->name;
    if (chat.title.endsWith(suffix, Qt::CaseSensitive)) {
        return chat.title.left(chat.title.size() - suffix.size());
    }
    return chat.title;
}

QString channelHashName(const QString& name) {
    return QStringLiteral("# ") + name;
}

bool channelsSectionShown(const Chat& chat, const QString& userId) {
    if (!ChannelsSwitch::on().value() || chat.kind == ChatKind::direct || chat.channel || chat.startedFrom) {
        return false;
    }
    if (!chat.channels.isEmpty()) {
        return true;
    }
    // The empty check keeps an unknown user from matching a chat whose `createdBy` is also empty.
    return !userId.isEmpty() && userId == chat.createdBy;
}

bool channelsButtonShown(const Chat& chat, const QString& userId) {
    if (!ChannelsSwitch::on().value() || chat.kind == ChatKind::direct) {
        return false;
    }
    if (chat.channel || !chat.channels.isEmpty()) {
        return true;
    }
    return !userId.isEmpty() && userId == chat.createdBy;
}

QStringList otherChannelIds(const Chat& chat, const QList<Chat>& chats) {
    // Starting from the parent lets a channel find its main chat and its siblings alike.
    const QString root = chat.channel ? chat.channel->parentId : chat.id;
    QStringList ids;
    for (const Chat& other : chats) {
        if (other.id == chat.id) {
            continue;
        }
        if (other.id == root || (other.channel && other.channel->parentId == root)) {
            ids.append(other.id);
        }
    }
    return ids;
}

}  // namespace zt
