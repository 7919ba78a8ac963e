#pragma once
// The chats of the chats tab inside the user's folders, on the chat rows' painted list: after the
// header rows, each folder as a card (with its chats under it while open, or a hint when it shows
// none), the gaps between folders, then "Other chats" and the chats in no folder. Without folders
// the chats follow the header rows directly; while searching the list is flat and each row names its
// folder.
//
//     ChatFolderListView view(rows);
//     view.setInputs(inputs);     // every rebuild of the screen; entries diffed by key
//
// Dragging (one gesture: a press of 500 ms, then either a movement of 10 px within 250 ms drags the
// chat, or the hold menu opens on release or at 750 ms): a chat onto a folder card files it, onto
// "Other chats" or the bar over the list's bottom takes it out of its folder; a folder card held
// 500 ms is dragged into a gap between folders. A drop that would change nothing is not offered.
// Hover changes repaint the targets and rebuild nothing. The view changes no folder data: every
// change is one of its callbacks. UI thread only.

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/widgets/folders/folder_dialogs.h"
#include "core/widgets/folders/folder_parts.h"
#include "features/chat_list/presentation/chat_list_rows.h"

namespace zt::async {
class Timer;
}

namespace zt {

// The drag payload of a chat: the folder it is dragged out of (none for a chat in no folder).
struct ChatDrag {
    QString chatId;
    std::optional<QString> folderId;
    bool operator==(const ChatDrag&) const = default;
};
using FolderListDrag = std::variant<ChatDrag, FolderDrag>;

// What the view tells the row builder about one row.
struct ChatRowPlace {
    std::optional<QString> folderName;  // flat view only: the folder that holds the chat
    bool inFolderView = false;          // the row leaves its long press to the view's dragging
    bool carry = false;                 // the row may be dragged (its header, for a group)
    // The texts in effect, read once for the whole build: finding them walks the widget tree.
    const AppLocalizations* texts = nullptr;
};

class ChatFolderListView : public QObject, public PaintedListOverlay {
    Q_OBJECT
public:
    static constexpr qint64 kPressMs = 500;
    static constexpr qint64 kMenuMs = 250;
    static constexpr double kDragDistance = 10;
    static constexpr double kIndent = 18;
    static constexpr double kBottomSpace = 96;

    struct Inputs {
        ChatList chats;  // display order; each row keeps its chat's object
        ChatFolderSet folders;
        QSet<QString> collapsed;
        bool flat = false;
        std::function<ChatListRows::Entry(const SharedChat&, const ChatRowPlace&)> rowBuilder;
        QList<PaintedRow> header;
        std::function<void(const ChatFolder&)> onToggle;
        std::function<void(const ChatFolder&)> onAddChats;
        std::function<void(const ChatFolder&, FolderAction)> onFolderAction;
        std::function<void(const QString& chatId, const ChatFolder&)> onDropOnFolder;
        std::function<void(const QString& chatId)> unfile;
        std::function<void(const QString& folderId, int gap)> moveToGap;
        std::function<bool(const Chat&)> canDrag;
    };

    explicit ChatFolderListView(ChatListRows& rows, QObject* parent = nullptr);
    ~ChatFolderListView() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // How many times the entries were built (hover changes build nothing).
    int builds() const { return builds_; }

    // The drag bookkeeping (the pointer gestures call these; tests may too).
    void dragStarted(const FolderListDrag& payload);
    void dragMoved(QPointF global);
    void dragEnded(bool dropped);
    const std::optional<FolderListDrag>& drag() const { return drag_; }
    const QString& hoverKey() const { return hoverKey_; }
    FolderDragScroller& scroller();
    // What opens a row's hold menu (default: the rows' own menu).
    void setMenuOpener(std::function<void(const QString& rowKey)> opener) { menuOpener_ = std::move(opener); }
    // The folder of a card's row key ("folder-" + id); none for other rows.
    std::optional<ChatFolder> folderOfKey(const QString& key) const;
    // Where the chip floats and whether the unfile bar shows (viewport coordinates).
    bool showsUnfileBar() const;
    QRectF unfileBarBox() const;

    // PaintedListOverlay: the unfile bar and the chip above the pointer.
    void paint(QPainter& painter, const PaintedList& list, const RowPaintContext& context) const override;
    // While the bar's or the chip's colour eases.
    bool movingAt(qint64 nowMs) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Press { idle, waiting, pendingMenu, dragging, menuOpened };
    struct Target {
        QString hoverKey;
        std::optional<ChatFolder> folder;  // a folder card
        std::optional<int> gap;
        bool unfile = false;
    };

    void build();
    void onOtherRow(const QString& key, int part);
    void pressTimerFired();
    void menuTimerFired();
    void cancelPress();
    bool accepts(const Target& target) const;
    Target targetAt(QPointF viewportPos) const;
    void hover(const QString& key);
    void updateHighlight(QPointF viewportPos);
    void drop(QPointF viewportPos);
    void openMenu(const QString& rowKey);
    QString chipLabel() const;
    Glyph chipIcon() const;

    ChatListRows& rows_;
    QPointer<PaintedList> list_;
    Inputs inputs_;
    int builds_ = 0;
    QHash<QString, ChatFolder> folderKeys_;  // card row key → folder
    QHash<QString, ChatDrag> draggable_;     // chat row key (or group key) → payload
    QHash<QString, QString> titles_;         // chat id → title (for the chip)
    QHash<QString, bool> expandedBefore_;    // folder id → expanded at the last build
    QHash<QString, qint64> turnedAt_;        // folder id → when its chevron last turned

    std::optional<FolderListDrag> drag_;
    QString hoverKey_;
    qint64 dragStartedMs_ = -1;
    std::unique_ptr<FolderDragScroller> scroller_;
    std::function<void(const QString&)> menuOpener_;
    // The colours the overlay shows, eased by its paint.
    mutable UnfileBar::Colours unfileColours_;
    mutable EasedColour chipColour_;

    // The pointer gesture.
    Press press_ = Press::idle;
    QString pressKey_;
    QPointF pressPos_;
    QPointF lastPos_;
    QPointF pointer_;  // viewport coordinates, while dragging
    double travelled_ = 0;
    std::optional<FolderListDrag> pressPayload_;
    std::unique_ptr<async::Timer> pressTimer_;
    std::unique_ptr<async::Timer> menuTimer_;
};

}  // namespace zt
