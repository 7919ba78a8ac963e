#pragma once
// A chat in the chats tab as a row kind of the painted list: its picture, title, last activity,
// description or thread people, owner and message count, and the marks for unread, muted, pinned,
// boosted, shown in World and filed in a folder; or the same chat as a tile of a channel group (the
// main chat, a channel or a thread). The list's host (ChatListRows) fills the row values from the
// chat and the mark services; this kind only measures, paints and answers where a point falls.
//
//     list.setDelegate(ChatListItem::kKind, std::make_shared<ChatListItemKind>(&pictures, &hidden));
//     model.update({ChatListItem::row(values)});   // keyed "chat-row-" + id, tiles "channel-tile-" + id
//
// Rows are values: a change of any mark is a new row. Paint reads only the row and the context.

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/plate_bakes.h"
#include "core/widgets/folders/folder_parts.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"
#include "features/chat_list/presentation/chat_row_parts.h"

namespace zt {

class InstantImagePaint;
class PaintedList;

enum class GroupTile { main, channel, thread };

// What a row shows, worked out by the host when the row is made.
struct ChatListItemData : PaintedRowData {
    // Shared with the list's entry and the chats state: a row of an unchanged chat compares by address.
    // The flags side by side: a row is kept for every chat, and a flag between two texts is padded
    // to eight bytes.
    SharedChat chat;
    std::optional<GroupTile> tile;
    bool isOwner = false;
    bool hasUser = false;  // a signed-in user: swipe and hold menu are offered
    bool holdOnLongPress = true;
    bool unread = false;
    bool muted = false;
    bool pinned = false;
    bool backdrop = false;  // the chat wears a nameplate that can be drawn
    bool selected = false;  // shown in the chat pane now
    bool discoverable = false;
    bool boosted = false;
    bool mature = false;  // channel tiles: the mature badge
    bool askToJoin = false;
    // A channel the user has not joined: drawn as the unjoined tile (a tap joins it).
    bool unjoined = false;
    bool joining = false;              // the join is under way (a spinner in the button)
    double indent = 0;                 // px on the left (rows listed under a folder)
    std::optional<QString> nameplate;  // its id, when drawn
    QString title;
    QString secondLine;                 // description, thread people; empty: none
    std::optional<QString> folderText;  // "In " + folder name
    QString ownerName;
    QString time;
    QString matureText;       // the mature badge's text
    QList<ThreadFace> faces;  // thread tiles
    QString swipeLabel;       // "Delete" (owners) or "Leave"
    QString joinLabel;        // an unjoined tile's "Join"

    bool operator==(const ChatListItemData& o) const;
};

struct ChatListItem {
    static constexpr int kKind = 40;
    static QString keyFor(const ChatListItemData& data);
    static QString keyFor(const Chat& chat, const std::optional<GroupTile>& tile);
    static PaintedRow row(ChatListItemData data);
    // Heights the kind lays out to, for a row's content as given (tests and estimates).
    static constexpr double kPlainVerticalPadding = 4;
    static constexpr double kThumbnail = 48;
    static constexpr double kTileThumbnail = 36;
    static constexpr double kSwipeReach = 160;   // px a row may be pulled
    static constexpr double kSwipeDismiss = 96;  // px past which a let-go row asks to go
};

// Which mark of the title line a point is over (its tool tip).
enum class ChatRowMark { discoverable, boosted, muted, pinned };

// The row's frame as painted: its colour, its border and how far it stands raised (the dark theme's
// elevation, 0..1). A change of any of them eases over 200 ms.
struct ChatRowFrameLook {
    QColor fill;
    QColor border;  // transparent: none
    double borderWidth = 0;
    double raised = 0;

    bool operator==(const ChatRowFrameLook&) const = default;
    ChatRowFrameLook lerp(const ChatRowFrameLook& to, double t) const;
};

class ChatListItemKind : public PaintedRowDelegate {
public:
    static constexpr qint64 kFrameChangeMs = 200;

    using MarkTip = std::function<QString(const ChatListItemData&, ChatRowMark)>;

    // `hidden`: keys of rows whose lifted picture stands in for them (painted transparent). With a
    // `list` the thumbnails are instant images on its clock (at once when in memory or quick, else a
    // 180 ms fade, the row repainted as they arrive); without one they come from `pictures` unfaded.
    ChatListItemKind(ChatRowPictures* pictures, const QSet<QString>* hidden, PaintedList* list = nullptr);
    // The texts of the marks' tool tips, asked for when the pointer rests on one.
    void setMarkTips(MarkTip tips) { tips_ = std::move(tips); }
    // The row whose key the drop state dims is painted at 35 % (it is being dragged).
    void setDropState(const FolderDropState* drop) { drop_ = drop; }

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    SwipeRange swipeRange(const PaintedRow& row) const override;
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    // The mark under `local`, if any; all of them with their boxes (row coordinates).
    static std::optional<ChatRowMark> markAt(const PaintedRowLayout& layout, QPointF local);
    static QList<QPair<QRectF, ChatRowMark>> marksOf(const PaintedRowLayout& layout);
    // The frame the row of `key` shows at `nowMs` (its last look while none eases); none before it
    // was laid out.
    std::optional<ChatRowFrameLook> frameAt(const QString& key, qint64 nowMs) const;
    // How many rows keep a frame now (tests and benchmarks).
    qsizetype framesKept() const { return frames_.size(); }
    // A chat thumbnail `size` wide as an instant image that repaints the row of `rowKey` (a row of
    // another kind may take one for a picture of its own); null without a list or an address.
    std::shared_ptr<InstantImagePaint> thumbnailFor(const std::optional<QString>& url, double size,
                                                    qreal pixelRatio, const QString& rowKey) const;

private:
    // A row's frame on its way from the look it showed to the one its values ask for. The start is
    // taken at the first frame after the change (layout has no clock).
    struct FrameChange {
        ChatRowFrameLook from;
        ChatRowFrameLook to;
        std::optional<qint64> startMs;
        ChatRowFrameLook shownAt(qint64 nowMs) const;
    };
    void aimFrame(const QString& key, const ChatRowFrameLook& look) const;
    // Drops the settled frames of rows the list no longer lays out (all but `painted`'s).
    void keepFramesNear(const QString& painted) const;
    ChatRowFrameLook frameShown(const QString& key, qint64 nowMs, const ChatRowFrameLook& otherwise) const;

    ChatRowPictures* pictures_;
    QPointer<PaintedList> list_;
    // The rows' plates baked for their size; the list repaints when one arrives.
    std::unique_ptr<BakedPlates> plates_;
    MarkTip tips_;
    const QSet<QString>* hidden_;
    const FolderDropState* drop_ = nullptr;
    // Below this many kept frames none is dropped.
    static constexpr qsizetype kFramesKeptAtLeast = 64;
    mutable QHash<QString, FrameChange> frames_;
    mutable qsizetype framesAfterPrune_ = 0;
    mutable qint64 lastFrameMs_ = 0;  // the time of the last paint
};

}  // namespace zt
