#pragma once
// A main chat with channels or threads to show, as one row group of the chat list's painted list: a
// card whose header stands for the whole family (chevron, picture, title, activity, the counts line
// and the latest line, the unread count while folded) and which unfolds into one tile per chat of
// the family. Threads whose main chat is not listed gather under a "threads-of:" placeholder, which
// has no tile of its own for the main chat.
//
//     ChannelGroupData d = channelGroupData(texts, chat, entries, expanded, tiles, now);
//     d.motion = d.motion.toward(expanded, nowMs, reducedMotion);   // 380 ms open, 220 ms fold
//     model.update({ChannelGroup::row(d)});                          // keyed "channel-group-" + id
//
// The motion and the settle (a group that stopped being one folds and cross-fades into its plain
// row: 180 ms, or 400 ms with the row swapped in 187 ms into the fold) are values read at paint
// time against the list's clock. Input is ignored while a group settles. Names are drawn as text.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/widgets/group_backdrop.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat_list/presentation/chat_list_context.h"
#include "features/chat_list/presentation/chat_list_item.h"

namespace zt {

class AppLocalizations;
class ChatListItemKind;
class PaintedList;
class ChatRowPictures;

// The fold and unfold of a group: a value from 0 (folded) to 1 (open) moving at a constant rate,
// eased forward by easeOutCubic and back by its flipped form.
struct GroupMotion {
    static constexpr int kForwardMs = 380;
    static constexpr int kReverseMs = 220;

    double from = 0;
    double to = 0;
    qint64 startMs = 0;
    qint64 durationMs = 0;
    bool closing = false;

    static GroupMotion resting(bool expanded);
    double valueAt(qint64 nowMs) const;
    double easedAt(qint64 nowMs) const;
    bool runningAt(qint64 nowMs) const;
    // Toward open (or folded) from wherever it is at `nowMs`; the closing flag changes only while at
    // rest. Reduced motion jumps.
    GroupMotion toward(bool expanded, qint64 nowMs, bool reducedMotion) const;
    bool operator==(const GroupMotion&) const = default;
};

// How far tile `index` has arrived at the raw motion value `t`: while opening each starts 0.07
// after the previous (at most 0.4) and takes 0.6; while folding all go together over 0.4 to 1.
double tileArrival(int index, double t, bool closing);

// The settle of a group that stopped being one.
struct GroupSettle {
    static constexpr int kFoldedMs = 180;
    static constexpr int kExpandedMs = 400;
    static constexpr int kSwapMs = 187;
    static constexpr int kFadeMs = 180;

    bool expanded = false;  // open when it stopped being a group
    qint64 startMs = 0;

    qint64 durationMs() const { return expanded ? kExpandedMs : kFoldedMs; }
    double threshold() const { return expanded ? double(kSwapMs) / kExpandedMs : 0.0; }
    struct At {
        double clock = 0;              // 0..1
        bool switched = false;         // the plain row is fading in
        std::optional<double> factor;  // height from the group's to the row's, once switched
        double fade = 0;               // the row's opacity
        bool done = false;
    };
    At at(qint64 nowMs) const;
    bool operator==(const GroupSettle&) const = default;
};

struct ChannelGroupData : PaintedRowData {
    SharedChat chat;  // the main chat (the chats state's object), or the placeholder
    QList<GroupEntry> entries;
    bool placeholder = false;
    bool expanded = false;
    QList<std::shared_ptr<const ChatListItemData>> tiles;  // the main tile (unless placeholder), then entries
    QString title;
    QString time;
    QString counts;
    QString latest;
    QString chevronLabel;  // "Hide threads" / "Show threads"
    QStringList chatIds;   // the group's chats, for the unread count
    int unreadCount = 0;
    bool hasHold = false;
    std::optional<bool> swipeDeletes;  // none: no swipe
    QString swipeLabel;
    GroupMotion motion;
    std::optional<GroupSettle> settle;
    std::shared_ptr<const ChatListItemData> settledRow;  // the plain row it settles into

    bool operator==(const ChannelGroupData& o) const;
};

struct ChannelGroup {
    static constexpr int kKind = 45;  // after the chat list's other kinds (40 to 44)
    static constexpr int kHeaderPart = 1;
    static constexpr int kTilePart = 100;  // + tile index
    static QString keyFor(const QString& chatId) { return QStringLiteral("channel-group-") + chatId; }
    static QString settlingKeyFor(const QString& chatId) {
        return QStringLiteral("channel-group-settling-") + chatId;
    }
    static PaintedRow row(ChannelGroupData data);
    static bool isPlaceholder(const Chat& chat) { return ChatChannels::isGroup(chat.id); }
    // The group's chats: the main chat unless placeholder, then the joined entries' chats (their
    // own objects, not copies).
    static ChatList chatsOf(const SharedChat& chat, const QList<GroupEntry>& entries);
    static ChatList joinedChatsOf(const QList<GroupEntry>& entries);
};

// The counts line and the latest line of the header.
QString channelGroupCounts(const AppLocalizations& texts, const Chat& chat, const QList<GroupEntry>& entries);
QString channelGroupLatest(const AppLocalizations& texts, const SharedChat& chat,
                           const QList<GroupEntry>& entries);
// The header's texts and the group's chats filled in (tiles, motion, hold and swipe stay as given).
ChannelGroupData channelGroupData(const AppLocalizations& texts, const SharedChat& chat,
                                  QList<GroupEntry> entries, bool expanded, const QDateTime& now);

class ChannelGroupKind : public PaintedRowDelegate {
public:
    // `tiles` paints the tiles (the chat list's row kind); `pictures` the header's picture; `list` the
    // painted list the groups are shown in (its theme and cosmetic pace; repainted when a backdrop's
    // still arrives).
    ChannelGroupKind(const ChatListItemKind* tiles, ChatRowPictures* pictures, PaintedList* list = nullptr);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    SwipeRange swipeRange(const PaintedRow& row) const override;
    // A press on a tile of a joined chat swipes that tile alone (to leave or delete its chat); one on
    // an unjoined channel's tile swipes nothing; anywhere else the group.
    PartSwipe swipeAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    // Tile `index`'s box in row coordinates, as laid out (open or not); none past the last tile.
    static std::optional<QRectF> tileBox(const PaintedRowLayout& layout, int index);
    // The nameplate scene behind the card as laid out (none without a plate), and the tokens its
    // header's content reads over it.
    static const GroupScene* sceneOf(const PaintedRowLayout& layout);
    static std::optional<ZtTokens> headerTokensOf(const PaintedRowLayout& layout);

private:
    const ChatListItemKind* tiles_;
    ChatRowPictures* pictures_;
    QPointer<PaintedList> list_;
    mutable GroupBackdrops backdrops_;
};

// What swiping a group's header away does.
struct GroupSwipe {
    bool deletes = false;  // the user created the main chat
    std::function<QCoro::Task<bool>()> confirm;
    std::function<void()> onSwiped;
};

GroupSwipe channelGroupSwipe(QWidget* context, Chat mainChat, bool owner, QList<Chat> joinedChats,
                             ChatListContext env);
QList<HoldMenuAction> channelGroupHoldActions(QWidget* context, QList<ChatRowAction> folderActions,
                                              Chat mainChat, bool owner, QList<Chat> joinedChats,
                                              ChatListContext env);

// Whether group motion jumps: the platform's setting (PlatformMotion) unless a test set it here.
struct ChannelGroupMotion {
    static bool reduced();
    static void setReduced(bool reduced);
};

}  // namespace zt
