#pragma once
// The host of the chat rows on one painted list: it turns chats into ChatListItem rows (reading the
// unread, muted and pinned marks, the nameplate and the pane's chat), keeps them current when any
// mark changes, and answers the rows' input: a tap opens the chat (or runs the entry's own tap), a
// right click, a held press (where the entry allows it) and the menu key open the hold menu, and a
// row pulled from the end edge far enough asks to leave or delete the chat. A channel group's tiles are
// chat rows of their own: each has its chat's menu and swipe.
//
//     ChatListRows rows(list, context);
//     rows.setLeading({archiveEntryRow});        // rows of other kinds above the chats
//     rows.setEntries(entriesOf(chats));
//
// Without a signed-in user rows open their chat but offer no menu and no swipe. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/widgets/channel_group.h"
#include "features/chat_list/presentation/chat_hold.h"
#include "features/chat_list/presentation/chat_list_context.h"
#include "features/chat_list/presentation/chat_list_item.h"

namespace zt::async {
class Timer;
}

namespace zt {

class AppLocalizations;
class ChatChannelsOpen;

class ChatListRows : public QObject {
    Q_OBJECT
public:
    struct Entry {
        SharedChat chat;  // the chats state's own object where the list takes it from there
        bool isOwner = false;
        std::optional<QString> folderName = std::nullopt;
        QList<ChatRowAction> actions = {};
        bool holdOnLongPress = true;
        std::function<void()> onTap = {};  // replaces opening the chat
        std::optional<GroupTile> tile = std::nullopt;
        // Shown as a channel group over these entries (the chat is its main chat or placeholder).
        std::optional<QList<GroupEntry>> group = std::nullopt;
        // A group's channel tiles' folder actions, by chat id (the main tile takes `actions`; thread
        // tiles have none).
        QHash<QString, QList<ChatRowAction>> tileActions = {};
        // A group settling into this plain row.
        std::optional<GroupSettle> settle = std::nullopt;
        double indent = 0;  // rows listed under a folder
        // A row of another kind in this place (a folder card, a gap, a header); the chat is unused.
        std::optional<PaintedRow> other = std::nullopt;
    };

    ChatListRows(PaintedList* list, ChatListContext context, QObject* parent = nullptr);
    ~ChatListRows() override;

    PaintedListModel& model() { return model_; }
    PaintedList* list() const { return list_; }
    const ChatListContext& context() const { return context_; }
    ChatRowPictures* pictures() { return &pictures_; }
    // What the folder parts and the rows paint from while something is dragged.
    FolderDropState& dropState() { return drop_; }

    void setLeading(QList<PaintedRow> rows);
    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return entries_; }
    // The row values of an entry as they would be shown now.
    ChatListItemData dataFor(const Entry& entry) const;
    // The entry of a row key; none for other rows.
    std::optional<Entry> entryOf(const QString& key) const;

    // What the rows' input does (public so tests drive it without a pointer).
    void tap(const QString& key);
    QCoro::Task<> openHold(QString key);
    QCoro::Task<> swipedAway(QString key);
    ChatHoldTargetState* holdState(const QString& key) const { return holds_.value(key); }
    // A channel group's header and tiles (`part` as its kind answers).
    void tapGroup(const QString& key, int part);
    QCoro::Task<> groupSwipedAway(QString key);
    // A joined chat's tile pulled far enough: asks to leave or delete that chat.
    QCoro::Task<> tileSwipedAway(QString groupKey, int tileIndex);
    ChatChannelsOpen& channelsOpen();
    // The row's picture as the menu lifts it.
    HoldPreviewBoundary previewOf(const QString& key) const;

    // Opens the hold menu of a chat row or a group's header, as a right click does.
    void openMenuOf(const QString& key);
    // The row a group's tile stands for (its chat, kind, owner and folder actions); none for an
    // unjoined channel or a tile the group does not have.
    std::optional<Entry> tileEntryOf(const QString& groupKey, int tileIndex) const;

    // Rebuilds every row from the marks now (the services tell it on their own; tests may call it).
    void refresh();
    // Rebuilds every row after this turn, once however many marks changed in it: a storm of messages
    // changes the unread marks many times a turn, and each rebuild reads every row.
    void refreshSoon();

Q_SIGNALS:
    // A row of another kind was clicked (`part` as its kind tells).
    void otherRowClicked(const QString& key, int part);
    // A settling group has become its plain row.
    void settled(const QString& chatId);

private:
    void menuRequested(qsizetype index, std::optional<QPointF> local, PaintedList::MenuTrigger trigger);
    ChatHoldTargetState* holdFor(const Entry& entry);
    ChatHoldTargetState* holdForGroup(const Entry& entry);
    // A tile's own hold menu, lifting the tile alone.
    ChatHoldTargetState* holdForTile(const QString& groupKey, int tileIndex);
    HoldPreviewBoundary tilePreviewOf(const QString& groupKey, int tileIndex) const;
    // Asks to leave or delete the entry's chat and does it; `dismissKey` names the row hidden meanwhile.
    QCoro::Task<> leaveOrDeleteSwiped(std::optional<Entry> entry, QString dismissKey);
    // The hold state of row `key`, made once and handed `target` (with the row's preview) each time;
    // a row hidden while held is redrawn.
    ChatHoldTargetState* holdWith(const QString& key, ChatHoldTarget target);
    std::optional<Entry> groupEntryOf(const QString& key) const;
    // A group's row and its tiles' rows, with the rebuild's texts, time (in UTC) and pins read once for
    // every row rather than again for each tile.
    ChannelGroupData groupDataFor(const Entry& entry, const AppLocalizations& texts, const QDateTime& now,
                                  const QHash<QString, ChatPin>& pins);
    QCoro::Task<> joinTile(Chat main, ChannelRef channel);
    // What a chat row is made from besides its texts: a row whose facts are the same as at the last
    // rebuild keeps its values, so a rebuild after a storm of messages writes only the rows that changed.
    struct RowFacts {
        SharedChat chat;  // compared by address: the chats state keeps the object of an unchanged chat
        std::optional<GroupTile> tile;
        bool isOwner = false;
        bool holdOnLongPress = true;
        bool unread = false;
        bool muted = false;
        bool pinned = false;
        bool selected = false;
        bool boosted = false;
        double indent = 0;
        std::optional<QString> folderName;
        QString userId;
        std::optional<QString> userName;  // an owner's row shows it
        QString locale;
        QString time;
        bool operator==(const RowFacts& o) const;
    };
    // `userId`: the signed-in user's, read once for all rows.
    RowFacts factsFor(const Entry& entry, const AppLocalizations& texts, const QDateTime& now,
                      const QHash<QString, ChatPin>& pins, const QString& userId) const;
    ChatListItemData dataFrom(const Entry& entry, const RowFacts& facts, const AppLocalizations& texts) const;
    ChatListItemData dataFor(const Entry& entry, const AppLocalizations& texts, const QDateTime& now) const;
    // The row's time as formatChatListDate writes it.
    QString timeText(const QString& chatId, const QDateTime& time, const QDateTime& now,
                     const AppLocalizations& texts) const;
    void armSettle(const Entry& entry);

    QPointer<PaintedList> list_;
    ChatListContext context_;
    FolderDropState drop_;
    PaintedListModel model_;
    ChatRowPictures pictures_;
    QSet<QString> hidden_;     // lifted rows
    QSet<QString> dismissed_;  // rows swiped away, until the list drops their chat
    QList<PaintedRow> leading_;
    QList<Entry> entries_;
    struct ShownRow {
        RowFacts facts;
        std::shared_ptr<const ChatListItemData> data;
    };
    QHash<QString, ShownRow> shown_;
    QHash<QString, ChatHoldTargetState*> holds_;
    QList<QMetaObject::Connection> connections_;
    qsizetype clicked_ = -1;  // the row a click activates next
    std::unique_ptr<ChatChannelsOpen> ownOpen_;
    QHash<QString, GroupMotion> motions_;
    QSet<QString> joining_;
    QHash<QString, std::shared_ptr<async::Timer>> settleTimers_;
    bool refreshDue_ = false;
    struct TimeText {
        QDateTime time;
        qint64 ms = 0;
        qint64 days = 0;
        QString text;
        bool written = false;
    };
    mutable QHash<QString, TimeText> timeTexts_;  // chat id -> its row's time as last written
    mutable QString timesLocale_;
};

}  // namespace zt
