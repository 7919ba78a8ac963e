#pragma once
// What a running application's chat list shows of the chats a storm of socket events went through,
// against what the stand-in holds of them (fake::Storm::summary, or "summary" of its control route):
// each chat's message count, last message time and unread mark as its row shows them (as the chats
// state and the unread service hold them where no row shows the chat, as in a folded folder), and the
// unpinned chats below the folders in the order of their last activity (a block's channels and
// threads counted with their main chat). Shared by the storm's test and
// its benchmark; UI thread only.
//
//     const QStringList faults = stormListFaults(app->chatsBloc().state(), unread, *listScreen, summary);

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "core/services/chat_unread_service.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat_list/presentation/chat_list_item.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"

namespace zt::testing {

inline QStringList stormListFaults(const ChatsState& state, const ChatUnreadService& unread,
                                   ChatListScreen& screen, const QJsonObject& summary) {
    using namespace Qt::Literals::StringLiterals;
    struct Shown {
        qint64 count = 0;
        qint64 last = 0;
        bool unread = false;
    };
    const auto secondsOf = [](const Chat& chat) {
        return chat.lastMessageAt ? chat.lastMessageAt->toSecsSinceEpoch() : qint64(0);
    };
    QHash<QString, Shown> shown;
    for (const Chat& chat : state.chats) {
        shown.insert(chat.id, Shown{chat.messageCount, secondsOf(chat), unread.isUnread(chat.id)});
    }
    // The unpinned rows below the folders in the order shown, each with its activity: the service's for
    // the storm's chats, the row's own for the others, and a main chat's block counting its channels'
    // and threads' tiles, as the list orders them.
    const auto activityOfRow = [&](const Chat& chat) {
        if (summary.contains(chat.id)) {
            const QJsonObject held = summary.value(chat.id).toObject();
            return std::max(held.value("last_message_at"_L1).toInteger(),
                            held.value("updated_at"_L1).toInteger());
        }
        return chat.lastMessageAt.value_or(chat.updatedAt).toSecsSinceEpoch();
    };
    QList<std::pair<QString, qint64>> unfiled;
    bool belowFolders = false;
    bool inBlock = false;
    for (const PaintedRow& row : screen.rows()->model().rows()) {
        belowFolders = belowFolders || row.key == u"unfiled-header"_s;
        if (row.kind != ChatListItem::kKind) {
            continue;
        }
        const auto& data = dataAs<ChatListItemData>(row);
        shown.insert(data.chat->id, Shown{data.chat->messageCount, secondsOf(data.chat), data.unread});
        if (!belowFolders) {
            continue;
        }
        if (row.key.startsWith(u"chat-row-"_s)) {
            inBlock = !data.pinned;
            if (inBlock) {
                unfiled.append({data.chat->id, activityOfRow(data.chat)});
            }
        } else if (inBlock && !unfiled.isEmpty()) {
            unfiled.last().second = std::max(unfiled.last().second, activityOfRow(data.chat));
        }
    }
    QStringList faults;
    for (auto it = summary.begin(); it != summary.end(); ++it) {
        const QJsonObject held = it.value().toObject();
        if (!shown.contains(it.key())) {
            faults.append(it.key() + u": not listed"_s);
            continue;
        }
        const Shown& chat = shown[it.key()];
        const qint64 count = held.value("message_count"_L1).toInteger();
        const qint64 last = held.value("last_message_at"_L1).toInteger();
        const bool isUnread = held.value("unread"_L1).toBool();
        if (chat.count != count) {
            faults.append(
                u"%1: %2 messages, the service holds %3"_s.arg(it.key()).arg(chat.count).arg(count));
        }
        if (chat.last != last) {
            faults.append(
                u"%1: last message at %2, the service's at %3"_s.arg(it.key()).arg(chat.last).arg(last));
        }
        if (chat.unread != isUnread) {
            faults.append(
                u"%1: unread %2, the service says %3"_s.arg(it.key()).arg(chat.unread).arg(isUnread));
        }
    }
    for (qsizetype i = 1; i < unfiled.size(); ++i) {
        if (unfiled[i].second > unfiled[i - 1].second) {
            faults.append(u"%1 (active at %2) is listed below %3 (active at %4)"_s.arg(unfiled[i].first)
                              .arg(unfiled[i].second)
                              .arg(unfiled[i - 1].first)
                              .arg(unfiled[i - 1].second));
            break;
        }
    }
    return faults;
}

}  // namespace zt::testing
