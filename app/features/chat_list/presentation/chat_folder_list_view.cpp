/*
 * Turns folders and chats into the flat row list that ChatListRows shows, and runs the press, drag
 * and menu gesture on top of it. Each build makes the rows together with lookup tables from row
 * key to folder or drag payload, and the viewport's event filter uses these to tell what was
 * pressed. Two timers carry a press from waiting to a drag or a menu. During a drag, the target
 * under the pointer is written to the drop state shared with the row painters, while this object
 * paints the chip and the unfile bar as an overlay. Starting and ending a drag both rebuild the
 * rows.
 */
#include "features/chat_list/presentation/chat_folder_list_view.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/platform/platform_motion.h"
#include "core/utils/haptics.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Delegates are registered by this number, so it must differ from the other row kinds on the same
// list.
constexpr int kSpacerKind = 64;

struct SpacerData : PaintedRowData {
    double height = 0;
};

// An empty row that only takes up height. Its estimate equals its laid-out height, so nothing
// shifts when it is laid out, and it reports no hit and no selection.
class SpacerKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = dataAs<SpacerData>(row).height;
        return l;
    }
    void paint(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&) const override {
    }
    double estimatedHeight(const PaintedRow& row, int) const override {
        return dataAs<SpacerData>(row).height;
    }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
    bool selectable(const PaintedRow&) const override { return false; }
};

// A chat without messages falls back to its last update, so it still has a place in the
// newest-first order.
QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt.value_or(chat.updatedAt);
}

// Serves as row key, hover key and dimmed key of a folder card alike; these have to agree for the
// painters to find the card.
QString folderKey(const QString& folderId) {
    return u"folder-"_s + folderId;
}

ChatListRows::Entry otherEntry(PaintedRow row) {
    ChatListRows::Entry entry;
    entry.other = std::move(row);
    return entry;
}

}  // namespace

ChatFolderListView::ChatFolderListView(ChatListRows& rows, QObject* parent)
    : QObject(parent), rows_(rows), list_(rows.list()) {
    if (list_) {
        ChatRowPictures* pictures = rows_.pictures();
        // The card, gap and header painters keep this pointer, so the state must stay at one
        // address. dragEnded therefore resets it by assignment in place.
        const FolderDropState* drop = &rows_.dropState();
        list_->setDelegate(FolderRowCard::kKind, std::make_shared<FolderRowCardKind>(
                                                     [pictures](const QString& url, int size, qreal ratio) {
                                                         return pictures->picture(url, size, ratio);
                                                     },
                                                     drop, list_));
        list_->setDelegate(FolderGap::kKind, std::make_shared<FolderGapKind>(drop));
        list_->setDelegate(UnfiledHeader::kKind, std::make_shared<UnfiledHeaderKind>(drop));
        list_->setDelegate(EmptyFolderHint::kKind, std::make_shared<EmptyFolderHintKind>());
        list_->setDelegate(kSpacerKind, std::make_shared<SpacerKind>());
        list_->addOverlay(this);
        // Mouse events of the list arrive at its viewport, so the positions handled in eventFilter
        // are in viewport coordinates.
        list_->viewport()->installEventFilter(this);
        // The timers exist only when there is a list. The gesture code uses them without a null
        // check because it is entered from this list's viewport events.
        async::Clock& clock = list_->clock();
        pressTimer_ = clock.createTimer([this] { pressTimerFired(); });
        menuTimer_ = clock.createTimer([this] { menuTimerFired(); });
    }
    connect(&rows_, &ChatListRows::otherRowClicked, this,
            [this](const QString& key, int part) { onOtherRow(key, part); });
}

ChatFolderListView::~ChatFolderListView() {
    // The list may outlive this object, so the scrolling is stopped first and then the overlay and
    // the event filter are taken off.
    if (scroller_) {
        scroller_->stop();
    }
    if (list_) {
        list_->removeOverlay(this);
        list_->viewport()->removeEventFilter(this);
    }
}

// Created at the first drag move. The destructor and dragEnded test the pointer themselves, so
// that stopping does not create one.
FolderDragScroller& ChatFolderListView::scroller() {
    if (!scroller_) {
        scroller_ = std::make_unique<FolderDragScroller>(list_.data());
    }
    return *scroller_;
}

void ChatFolderListView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    build();
}

// An empty result also answers the question whether a row is a folder card at all, which the click
// and drag code relies on.
std::optional<ChatFolder> ChatFolderListView::folderOfKey(const QString& key) const {
    const auto it = folderKeys_.constFind(key);
    return it == folderKeys_.constEnd() ? std::nullopt : std::optional<ChatFolder>(*it);
}

// Rebuilds all rows from the inputs and the current drag. With folders A (open) and B (collapsed)
// the order is header rows, gap 0, card A, A's chats, gap 1, card B, gap 2, the unfiled header,
// the chats in no folder and the end spacer.
void ChatFolderListView::build() {
    ++builds_;
    const AppLocalizations& texts = AppLocalizations::of(list_.data());
    const ChatListContext& context = rows_.context();
    // In UTC: every reading of a local time asks the system for its zone again (a file's status), and
    // the folder cards only measure from now and write their times in local time themselves.
    const QDateTime now = context.now().toUTC();
    // The wall clock above serves dates; this monotonic one times the chevron, so a changed system
    // time cannot disturb the turn.
    const qint64 nowMs = context.clockOrDefault().monotonicMs();
    // These tables describe the rows of this build alone. Keys left from an earlier one would let
    // a press pick up a folder or chat that is no longer shown.
    folderKeys_.clear();
    draggable_.clear();
    titles_.clear();
    // Held by the rows until the next build: sized once rather than grown by doubling, which left
    // the list of a crowded account with room for hundreds of entries it never had.
    QList<ChatListRows::Entry> entries;
    // Three per folder cover its gap, its card and the hint of an empty one; the last three are
    // the closing gap, the unfiled header and the spacer. Two folders thus reserve 2 * 3 + 3 = 9
    // beyond header and chats.
    entries.reserve(inputs_.header.size() + inputs_.chats.size() + 3 * inputs_.folders.folders.size() + 3);
    for (const PaintedRow& row : inputs_.header) {
        entries.append(otherEntry(row));
    }
    // The folder names of filed chats, looked up once (the first folder listing a chat holds it).
    QHash<QString, QString> folderNames;
    const QList<ChatFolder>& allFolders = inputs_.folders.folders;
    // Walks backwards because insert overwrites: for a chat listed in A and then B, B's name is
    // written first and A's replaces it.
    for (auto f = allFolders.crbegin(); f != allFolders.crend(); ++f) {
        for (const QString& id : f->chatIds) {
            folderNames.insert(id, f->name);
        }
    }
    // Adds one chat row and, in the folder view, its drag payload. The folder id is where the chat
    // is shown, or nothing among the unfiled chats, and travels with the drag so that accepts can
    // refuse the chat's own folder.
    auto chatEntry = [&](const SharedChat& shared, const std::optional<QString>& folderId, bool folderView,
                         double indent) {
        const Chat& chat = shared;
        ChatRowPlace place;
        place.texts = &texts;
        place.inFolderView = folderView;
        // Without a canDrag callback, chats in the folder view count as draggable.
        const bool canDrag = folderView && (!inputs_.canDrag || inputs_.canDrag(chat));
        const bool group = ChatChannels::isGroup(chat.id);
        place.carry = folderView && !group;
        if (!folderView) {
            if (const auto holder = folderNames.constFind(chat.id); holder != folderNames.cend()) {
                place.folderName = *holder;
            }
        }
        // A row builder may return something other than a plain chat row, such as a channel group
        // or a settling block, so the key below is chosen from what came back.
        ChatListRows::Entry entry =
            inputs_.rowBuilder ? inputs_.rowBuilder(shared, place) : ChatListRows::Entry{shared};
        entry.indent = indent;
        if (folderView) {
            // Long presses in the folder view belong to the gesture in this class; the row's own
            // hold would answer the same press a second time.
            entry.holdOnLongPress = false;
            const QString key = entry.group
                                    ? ChannelGroup::keyFor(chat.id)
                                    : (entry.settle ? QString() : ChatListItem::keyFor(chat, std::nullopt));
            // A group is carried by its header; a settling block is not carried at all.
            if (!key.isEmpty() && (canDrag || (entry.group && place.carry))) {
                draggable_.insert(key, ChatDrag{chat.id, folderId});
            }
        }
        // Keeps titles of the chats that have a row, which is where chipLabel finds the text for a
        // dragged chat.
        titles_.insert(chat.id, chat.title);
        entries.append(std::move(entry));
    };

    if (inputs_.flat) {
        for (const SharedChat& chat : inputs_.chats.shared()) {
            chatEntry(chat, std::nullopt, false, 0);
        }
    } else {
        // Index of the folder being dragged, handed to the gaps; stays -1 when nothing or a chat
        // is dragged.
        int dragged = -1;
        if (drag_ && std::holds_alternative<FolderDrag>(*drag_)) {
            const QString id = std::get<FolderDrag>(*drag_).folderId;
            for (int i = 0; i < inputs_.folders.folders.size(); ++i) {
                if (inputs_.folders.folders.at(i).id == id) {
                    dragged = i;
                }
            }
        }
        QSet<QString> filed;
        const QList<ChatFolder>& folders = inputs_.folders.folders;
        // Each folder's chats in the list's order, from one pass over the chats rather than one per
        // folder.
        QHash<QString, QList<int>> foldersOf;
        for (int i = 0; i < folders.size(); ++i) {
            for (const QString& id :
                 QSet<QString>(folders.at(i).chatIds.cbegin(), folders.at(i).chatIds.cend())) {
                foldersOf[id].append(i);
            }
        }
        QList<QList<SharedChat>> chatsIn(folders.size());
        for (const SharedChat& chat : inputs_.chats.shared()) {
            // A chat listed in two folders is appended to both, each time in the order of the
            // whole list.
            if (const auto in = foldersOf.constFind(chat->id); in != foldersOf.cend()) {
                for (const int i : *in) {
                    chatsIn[i].append(chat);
                }
            }
        }
        for (int i = 0; i < folders.size(); ++i) {
            const ChatFolder& folder = folders.at(i);
            // Taken from the folder's ids whether it is open or not; otherwise the chats of a
            // collapsed folder would turn up among the unfiled ones.
            filed.unite(QSet<QString>(folder.chatIds.cbegin(), folder.chatIds.cend()));
            // Gap i lies before folder i, so its index is the insertion place that a dropped
            // folder is given.
            entries.append(
                otherEntry(folderGap(u"folder-gap-"_s + QString::number(i), i, dragged, dragStartedMs_)));
            const QList<SharedChat>& inFolder = chatsIn.at(i);
            const bool expanded = !inputs_.collapsed.contains(folder.id);
            const auto before = expandedBefore_.constFind(folder.id);
            // The chevron turns only if an earlier build saw this folder in the other state. A
            // folder seen for the first time is drawn in its state without turning.
            if (before != expandedBefore_.constEnd() && *before != expanded) {
                // The chevron turns over 180 ms, or at once when the system asks for no animations.
                if (PlatformMotion::animationsDisabled()) {
                    turnedAt_.remove(folder.id);
                } else {
                    turnedAt_.insert(folder.id, nowMs);
                }
            }
            expandedBefore_.insert(folder.id, expanded);

            // The card: newest chat first for the time, the preview and the mosaic.
            QList<SharedChat> sorted = inFolder;
            std::stable_sort(sorted.begin(), sorted.end(), [](const SharedChat& a, const SharedChat& b) {
                return activityOf(a) > activityOf(b);
            });
            FolderRowCardData card;
            card.folderId = folder.id;
            card.hoverKey = folderKey(folder.id);
            card.expanded = expanded;
            // -1 stands for a folder whose chevron has not turned.
            card.turnedAtMs = turnedAt_.value(folder.id, -1);
            card.name = folder.name;
            // Newest first: the chats active today are the leading ones, and the first older one ends
            // the count (each reading of a chat's local time asks the system for its zone).
            int activeToday = 0;
            for (const Chat& chat : std::as_const(sorted)) {
                // A rolling 24 hours, not the calendar day: activity 23 hours ago (82'800'000 ms)
                // still counts, exactly 24 hours ago does not.
                if (activityOf(chat).msecsTo(now) >= 86'400'000LL) {
                    break;
                }
                ++activeToday;
            }
            card.counts = texts.folderChatCount(sorted.size());
            if (activeToday > 0) {
                card.counts += u" · "_s + texts.folderActiveToday(activeToday);
            }
            if (!sorted.isEmpty()) {
                const Chat& newest = sorted.first();
                card.time = formatChatListDate(texts, activityOf(newest), now);
                const QString last = newest.lastMessage.value_or(QString()).trimmed();
                // A missing or blank last message leaves just the title, without a trailing colon.
                card.preview = last.isEmpty() ? newest.title : newest.title + u": "_s + last;
            }
            // Looks at the three newest chats and skips those without a picture; a fourth does not
            // step in. If the second of five has none, the card gets two.
            for (int p = 0; p < std::min<qsizetype>(3, sorted.size()); ++p) {
                if (sorted.at(p)->thumbnail && !sorted.at(p)->thumbnail->isEmpty()) {
                    card.pictures.append(*sorted.at(p)->thumbnail);
                }
            }
            QStringList inFolderIds;
            for (const Chat& chat : std::as_const(sorted)) {
                inFolderIds.append(chat.id);
            }
            card.unread = unreadCountOf(inFolderIds, {context.unread, context.mutes, context.places});
            card.addTooltip = texts.addChatsToFolder();
            card.menuTooltip = texts.folderOptions();
            card.chevronLabel = expanded ? texts.collapseFolder() : texts.expandFolder();
            const QString key = folderKey(folder.id);
            folderKeys_.insert(key, folder);
            entries.append(otherEntry(FolderRowCard::row(key, std::move(card))));
            // A collapsed folder adds nothing below its card, not even the hint for an empty one.
            if (expanded) {
                if (inFolder.isEmpty()) {
                    entries.append(otherEntry(
                        EmptyFolderHint::row(u"folder-empty-"_s + folder.id, texts.folderEmptyHint())));
                } else {
                    for (const SharedChat& chat : std::as_const(inFolder)) {
                        chatEntry(chat, folder.id, true, kIndent);
                    }
                }
            }
        }
        // The closing gap allows a drop after the last folder: three folders have gaps 0 to 3.
        // Without folders there is no gap and no header, just the chats.
        if (!folders.isEmpty()) {
            entries.append(otherEntry(folderGap(u"folder-gap-"_s + QString::number(folders.size()),
                                                int(folders.size()), dragged, dragStartedMs_)));
            UnfiledHeaderData header;
            header.label = texts.otherChats();
            entries.append(otherEntry(UnfiledHeader::row(u"unfiled-header"_s, header)));
        }
        for (const SharedChat& chat : inputs_.chats.shared()) {
            if (!filed.contains(chat->id)) {
                // No folder id goes into the payload here, which later lets the chat go to any
                // folder but not to an unfile target.
                chatEntry(chat, std::nullopt, true, 0);
            }
        }
    }
    auto spacer = std::make_shared<SpacerData>();
    spacer->height = kBottomSpace;
    entries.append(otherEntry(PaintedRow{u"folder-list-end"_s, kSpacerKind, spacer}));
    rows_.setEntries(std::move(entries));
    if (list_) {
        list_->viewport()->update();
    }
}

void ChatFolderListView::onOtherRow(const QString& key, int part) {
    const std::optional<ChatFolder> folder = folderOfKey(key);
    // A click that arrives during a drag must not toggle the folder or open its menu.
    if (!folder || press_ == Press::dragging) {
        return;
    }
    switch (part) {
        case FolderRowCard::add:
            if (inputs_.onAddChats) {
                inputs_.onAddChats(*folder);
            }
            return;
        case FolderRowCard::menu: {
            if (!list_) {
                return;
            }
            QMenu menu(list_);
            menu.setObjectName(u"folder-menu-"_s + folder->id);
            folderMenuItems(&menu, list_);
            const qsizetype index = list_->indexOf(key);
            // Used when the card has no row or layout at the moment; otherwise the menu opens at
            // the lower left corner of its button.
            QPoint at = QCursor::pos();
            if (index >= 0) {
                if (const PaintedRowLayout* layout = list_->layoutOf(index)) {
                    // The box is relative to the row, so it is shifted by the row's place in the
                    // viewport before it is mapped to the screen.
                    const QRectF box = FolderRowCardKind::menuBox(*layout, list_->viewport()->width())
                                           .translated(list_->rowRect(index).topLeft());
                    at = list_->viewport()->mapToGlobal(box.bottomLeft().toPoint());
                }
            }
            // The menu runs its own event loop, in which this object may be deleted or the inputs
            // replaced. Hence the guarded pointer, tested before any member is read, and the
            // folder copied beforehand.
            const QPointer<ChatFolderListView> self(this);
            const ChatFolder chosenFolder = *folder;
            QAction* chosen = menu.exec(at);
            if (self && chosen && inputs_.onFolderAction) {
                inputs_.onFolderAction(chosenFolder, FolderAction(chosen->data().toInt()));
            }
            return;
        }
        // A click on any other part of the card opens or closes the folder.
        default:
            if (inputs_.onToggle) {
                inputs_.onToggle(*folder);
            }
            return;
    }
}

// --- dragging ------------------------------------------------------------------------------------

void ChatFolderListView::dragStarted(const FolderListDrag& payload) {
    Haptics::mediumImpact();
    // Has to be set before build() below, which reads the drag and its start time to make the
    // gaps.
    drag_ = payload;
    hoverKey_.clear();
    dragStartedMs_ = list_ ? list_->nowMs() : 0;
    unfileColours_.reset();
    chipColour_.reset();
    if (const auto* chat = std::get_if<ChatDrag>(&payload)) {
        // The payload does not carry its row key, so the key is looked up by value in the table of
        // the last build.
        rows_.dropState().dimmedKey = draggable_.key(*chat);
    } else {
        rows_.dropState().dimmedKey = folderKey(std::get<FolderDrag>(payload).folderId);
    }
    build();
}

void ChatFolderListView::dragMoved(QPointF global) {
    scroller().moved(global);
}

// Runs after drop(), which still needs drag_. The rebuild then makes the rows anew with no folder
// marked as dragged.
void ChatFolderListView::dragEnded(bool) {
    if (scroller_) {
        scroller_->stop();
    }
    drag_.reset();
    hoverKey_.clear();
    rows_.dropState() = FolderDropState{};
    build();
}

void ChatFolderListView::hover(const QString& key) {
    // One tick per new target. updateHighlight does not pass empty keys, so leaving a target and
    // coming back to it gives no second tick.
    if (key != hoverKey_) {
        hoverKey_ = key;
        Haptics::selectionClick();
    }
}

// The bar appears for a chat dragged out of a folder that still exists, so not for folders or
// unfiled chats.
bool ChatFolderListView::showsUnfileBar() const {
    if (!drag_ || !std::holds_alternative<ChatDrag>(*drag_)) {
        return false;
    }
    const std::optional<QString>& folderId = std::get<ChatDrag>(*drag_).folderId;
    return folderId && inputs_.folders.folderById(*folderId).has_value();
}

QRectF ChatFolderListView::unfileBarBox() const {
    if (!list_) {
        return {};
    }
    return UnfileBar::boxIn(QRectF(0, 0, list_->viewport()->width(), list_->viewport()->height()));
}

// Tells what lies under a position without judging whether the drag may land there; accepts
// decides that. An empty hover key means there is no target.
ChatFolderListView::Target ChatFolderListView::targetAt(QPointF pos) const {
    Target target;
    if (!list_) {
        return target;
    }
    // Tested before the rows because the bar is painted over them, and the row beneath must not
    // take the drop.
    if (showsUnfileBar() && unfileBarBox().contains(pos)) {
        target.hoverKey = u"unfile-bar"_s;
        target.unfile = true;
        return target;
    }
    const qsizetype index = list_->indexAt(pos);
    if (index < 0) {
        return target;
    }
    const QString key = list_->keyAt(index);
    if (const std::optional<ChatFolder> folder = folderOfKey(key)) {
        target.hoverKey = folderKey(folder->id);
        target.folder = folder;
    } else if (key == u"unfiled-header"_s) {
        target.hoverKey = u"unfiled"_s;
        target.unfile = true;
    } else if (key.startsWith(u"folder-gap-"_s)) {
        const PaintedRow& row = list_->model()->at(index);
        const auto& gap = dataAs<FolderGapData>(row);
        // A closed gap yields no target, so the pointer over it highlights nothing.
        if (gap.open) {
            target.hoverKey = gap.hoverKey;
            target.gap = gap.gapIndex;
        }
    }
    return target;
}

// The single rule for both highlight and drop, so that what lights up is also what takes the drop.
// Chats go to folders or unfile targets, folders to gaps.
bool ChatFolderListView::accepts(const Target& target) const {
    if (!drag_ || target.hoverKey.isEmpty()) {
        return false;
    }
    if (const auto* chat = std::get_if<ChatDrag>(&*drag_)) {
        if (target.folder) {
            // Never offered to its own folder; a chat in no folder goes to any.
            return !chat->folderId || *chat->folderId != target.folder->id;
        }
        if (target.unfile) {
            // Only a chat that came from a folder can be unfiled.
            return chat->folderId.has_value() && (target.hoverKey != u"unfile-bar"_s || showsUnfileBar());
        }
        return false;
    }
    return target.gap.has_value();
}

void ChatFolderListView::updateHighlight(QPointF pos) {
    // paint() places the chip from this position, which is why the viewport is repainted on each
    // move even when the target stays the same.
    pointer_ = pos;
    const Target target = targetAt(pos);
    const QString shown = accepts(target) ? target.hoverKey : QString();
    if (!shown.isEmpty()) {
        hover(shown);
    }
    FolderDropState& state = rows_.dropState();
    if (state.hovered != shown) {
        // The row painters read this key through the shared drop state.
        state.hovered = shown;
    }
    if (list_) {
        list_->viewport()->update();
    }
}

void ChatFolderListView::drop(QPointF pos) {
    // Worked out again from the release position, not taken from the last highlight, since rows
    // may have scrolled under the pointer meanwhile.
    const Target target = targetAt(pos);
    if (!drag_ || !accepts(target)) {
        return;
    }
    Haptics::lightImpact();
    if (const auto* chat = std::get_if<ChatDrag>(&*drag_)) {
        if (target.folder && inputs_.onDropOnFolder) {
            inputs_.onDropOnFolder(chat->chatId, *target.folder);
        } else if (target.unfile && inputs_.unfile) {
            inputs_.unfile(chat->chatId);
        }
        return;
    }
    // The gap index counts places in the list that still contains the dragged folder, as build()
    // numbers them.
    if (target.gap && inputs_.moveToGap) {
        inputs_.moveToGap(std::get<FolderDrag>(*drag_).folderId, *target.gap);
    }
}

void ChatFolderListView::openMenu(const QString& rowKey) {
    if (menuOpener_) {
        // An installed opener takes the place of the menu of the rows.
        menuOpener_(rowKey);
    } else {
        rows_.openMenuOf(rowKey);
    }
}

QString ChatFolderListView::chipLabel() const {
    if (!drag_) {
        return {};
    }
    if (const auto* chat = std::get_if<ChatDrag>(&*drag_)) {
        return titles_.value(chat->chatId);
    }
    const std::optional<ChatFolder> folder =
        inputs_.folders.folderById(std::get<FolderDrag>(*drag_).folderId);
    return folder ? folder->name : QString();
}

Glyph ChatFolderListView::chipIcon() const {
    return drag_ && std::holds_alternative<FolderDrag>(*drag_) ? Glyph::folder : Glyph::chatBubbleOutline;
}

void ChatFolderListView::paint(QPainter& painter, const PaintedList& list,
                               const RowPaintContext& context) const {
    // drag_ and press_ are separate states, and the overlay is drawn when both say that a drag is
    // under way.
    if (!drag_ || press_ != Press::dragging) {
        return;
    }
    const ZtTokens& tokens = *context.tokens;
    if (showsUnfileBar()) {
        // showsUnfileBar() has just established that the drag is a chat with a folder id, so both
        // can be read without a further check.
        const std::optional<ChatFolder> folder =
            inputs_.folders.folderById(*std::get<ChatDrag>(*drag_).folderId);
        UnfileBar::paint(painter, unfileBarBox(),
                         AppLocalizations::of(&list).dropToUnfile(folder ? folder->name : QString()),
                         rows_.dropState().hovered == u"unfile-bar"_s, tokens, &unfileColours_,
                         context.nowMs);
    }
    QFont f;
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    const QString label = chipLabel();
    // Measured with the same font that is set up above, so the chip fits its label.
    const QSizeF size = FolderDragChip::sizeOf(label, f);
    FolderDragChip::paint(painter, QRectF(dragAboveFinger(size, pointer_), size), chipIcon(), label, tokens,
                          &chipColour_, context.nowMs);
}

// True while a colour transition of the bar or the chip is still running at the given time.
bool ChatFolderListView::movingAt(qint64 nowMs) const {
    return drag_ && press_ == Press::dragging && (unfileColours_.moving(nowMs) || chipColour_.moving(nowMs));
}

// --- the pointer gesture ---------------------------------------------------------------------------

void ChatFolderListView::cancelPress() {
    pressTimer_->cancel();
    menuTimer_->cancel();
    press_ = Press::idle;
    pressPayload_.reset();
    travelled_ = 0;
}

// The press has lasted. A folder goes straight from waiting to dragging, while a chat enters
// pendingMenu, where movement starts a drag and holding still opens the menu.
void ChatFolderListView::pressTimerFired() {
    if (press_ != Press::waiting || !pressPayload_) {
        return;
    }
    // Distance counts from here on; small movements made while waiting do not add to it.
    travelled_ = 0;
    if (std::holds_alternative<FolderDrag>(*pressPayload_)) {
        // A folder card is dragged as soon as the press has lasted.
        press_ = Press::dragging;
        dragStarted(*pressPayload_);
        // No move event comes with the timer, so the first highlight uses the last known position.
        updateHighlight(lastPos_);
        return;
    }
    press_ = Press::pendingMenu;
    // From now a chat has kMenuMs to be moved before its menu opens.
    menuTimer_->startSingleShot(kMenuMs);
}

void ChatFolderListView::menuTimerFired() {
    if (press_ != Press::pendingMenu) {
        return;
    }
    // Set before the menu opens, so that the release that follows does not open it a second time.
    press_ = Press::menuOpened;
    openMenu(pressKey_);
}

// Returning false lets the list handle the event too, as presses and early moves need for clicks
// and scrolling. Returning true keeps it from the list, which must not scroll once the press has
// become a hold or a drag.
bool ChatFolderListView::eventFilter(QObject* watched, QEvent* event) {
    if (!list_ || watched != list_->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Any new press, whichever button, first clears what an earlier one left behind.
            cancelPress();
            // The flat list has no folders to drop on, so no gesture starts there.
            if (e->button() != Qt::LeftButton || inputs_.flat) {
                return false;
            }
            const qsizetype index = list_->indexAt(e->position());
            if (index < 0) {
                return false;
            }
            const QString key = list_->keyAt(index);
            if (const std::optional<ChatFolder> folder = folderOfKey(key)) {
                pressPayload_ = FolderDrag{folder->id};
            } else if (draggable_.contains(key)) {
                if (key.startsWith(u"channel-group-"_s)) {
                    // A group is carried by its header only.
                    const PaintedRow& row = list_->model()->at(index);
                    const PaintedRowLayout* layout = list_->layoutOf(index);
                    const PaintedRowDelegate* kind = list_->delegateFor(row.kind);
                    // hitTest expects coordinates relative to the row, not to the viewport.
                    const QPointF local = e->position() - list_->rowRect(index).topLeft();
                    if (!layout || !kind || kind->hitTest(row, *layout, local) != ChannelGroup::kHeaderPart) {
                        return false;
                    }
                }
                pressPayload_ = draggable_.value(key);
            } else {
                return false;
            }
            press_ = Press::waiting;
            pressKey_ = key;
            // pressPos_ stays fixed to measure the distance from the start; lastPos_ follows the
            // pointer.
            pressPos_ = lastPos_ = e->position();
            pressTimer_->startSingleShot(kPressMs);
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPointF pos = e->position();
            switch (press_) {
                case Press::idle:
                    return false;
                case Press::waiting:
                    // Moving before the press has lasted is a scroll or a swipe, not a drag.
                    if (QLineF(pressPos_, pos).length() >= QApplication::startDragDistance()) {
                        cancelPress();
                    }
                    lastPos_ = pos;
                    return false;
                case Press::pendingMenu:
                    // Adds up the path, not the distance from the start: 3 pixels right and 3 back
                    // count as 6. The waiting state above measures the straight line instead.
                    travelled_ += QLineF(lastPos_, pos).length();
                    lastPos_ = pos;
                    if (menuTimer_->isActive() && travelled_ >= kDragDistance) {
                        menuTimer_->cancel();
                        press_ = Press::dragging;
                        // The payload was set at the press and is cleared together with the press
                        // state, so it is present in this state.
                        dragStarted(*pressPayload_);
                        updateHighlight(pos);
                        dragMoved(e->globalPosition());
                    }
                    return true;
                case Press::dragging:
                    lastPos_ = pos;
                    updateHighlight(pos);
                    dragMoved(e->globalPosition());
                    return true;
                case Press::menuOpened:
                    // The menu is open; moves are held back from the list until the release.
                    return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) {
                return false;
            }
            // Copied because the state is cleared before anything acts on it, so code called by
            // the drop or the menu finds the gesture idle.
            const Press was = press_;
            const bool menuPending = menuTimer_->isActive();
            const QString key = pressKey_;
            pressTimer_->cancel();
            menuTimer_->cancel();
            travelled_ = 0;
            press_ = Press::idle;
            if (was == Press::dragging) {
                // The order matters: drop reads drag_, which dragEnded clears.
                drop(e->position());
                dragEnded(true);
                pressPayload_.reset();
                return false;
            }
            pressPayload_.reset();
            // A chat held past the first timer but let go before the second one also gets its
            // menu. Once menuTimerFired has run, the state is menuOpened and this is skipped.
            if (was == Press::pendingMenu && menuPending) {
                openMenu(key);
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace zt
