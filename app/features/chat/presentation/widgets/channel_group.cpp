/*
 * Lays out and paints a chat and its entries as one list row: a header card over a body of tiles
 * that folds away. channelGroupData() turns the chat and entries into ready texts, leaving the
 * tiles, unread count and settle for its caller to fill. layout() measures the row fully open
 * once, and shownHeight(), movingAt() and paint() then work out the moment from a clock time, so
 * an animation frame needs no new layout. A settle adds a second stage, in which the group fades
 * into a plain chat row while the height glides to that row's.
 */
#include "features/chat/presentation/widgets/channel_group.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_settings.h"
#include "core/images/instant_image.h"
#include "core/platform/platform_motion.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/widgets/group_backdrop.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kMarginH = 12;
constexpr double kMarginV = 4;
constexpr double kPad = 12;
constexpr double kChevron = 24;
constexpr double kThumb = 48;
constexpr double kTileStart = 40;
constexpr double kTileEnd = 8;
constexpr double kTileBottom = 8;
constexpr double kTileGap = 6;
constexpr double kTileRise = 14;

// Unset: the platform's setting; tests force it.
MotionOverride& reducedFlag() {
    static MotionOverride reduced;
    return reduced;
}

// The same sizes and weights are asked for in layout() and paint(); a change in only one of them
// makes elided texts and header height disagree with what is drawn.
QFont font(int px, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// Mixes channel by channel and ignores both alphas, so the result is opaque. With alpha 0.32, a
// channel of 1.0 over 0.0 gives 0.32.
QColor blend(const QColor& top, double alpha, const QColor& under) {
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// A chat without a last message counts as active when it was last updated.
QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt.value_or(chat.updatedAt);
}

// What one layout pass measures. The tile sizes are those of the fully open group even when it is
// folded; the motion only scales tilesH afterwards.
struct Layout : PaintedRowLayout {
    QRectF card;    // at full height
    QRectF header;  // within the card
    double headerH = 0;
    double tilesH = 0;        // the tile column with its bottom room
    QList<QRectF> tileBoxes;  // relative to the body's top
    QList<std::shared_ptr<PaintedRowLayout>> tileLayouts;
    QString titleText;
    QString countsText;
    QString latestText;
    std::shared_ptr<PaintedRowLayout> rowLayout;  // the plain row a settle ends in
    // The main chat's nameplate, drawn still behind the header and down the body, and the tokens the
    // header reads over it.
    std::shared_ptr<GroupBackdrop> backdrop;
    QPointer<GroupScene> scene;
    std::optional<ZtTokens> headerTokens;
    std::shared_ptr<InstantImagePaint> picture;  // the header's thumbnail, fading in as the rows' do
};

// Wraps a tile as the chat list's own row, sharing its data, so that the tile kind can lay it out
// and paint it like any other chat.
PaintedRow tileRow(const std::shared_ptr<const ChatListItemData>& tile) {
    return PaintedRow{ChatListItem::keyFor(*tile), ChatListItem::kKind, tile};
}

// Only the body scales with the motion. With a header of 72, tiles of 200 and an eased value of
// 0.5 the row is 72 + 100 + 8 = 180 high.
double groupHeightAt(const ChannelGroupData& d, const Layout& l, qint64 nowMs) {
    const double eased = d.motion.easedAt(nowMs);
    return l.headerH + eased * l.tilesH + 2 * kMarginV;
}

}  // namespace

// --- Motion --------------------------------------------------------------------------------------------

GroupMotion GroupMotion::resting(bool expanded) {
    // Both ends are equal, so valueAt() gives the same answer at whatever time it is asked. A
    // folded group rests with the closing flag set.
    GroupMotion m;
    m.from = m.to = expanded ? 1 : 0;
    m.closing = !expanded;
    return m;
}

double GroupMotion::valueAt(qint64 nowMs) const {
    if (durationMs <= 0 || nowMs >= startMs + durationMs) {
        return to;
    }
    const double u = std::clamp(double(nowMs - startMs) / double(durationMs), 0.0, 1.0);
    return from + (to - from) * u;
}

double GroupMotion::easedAt(qint64 nowMs) const {
    const double v = valueAt(nowMs);
    // The ends are returned as they are, so a resting group is exactly open or folded whatever the
    // curve yields there.
    if (v <= 0 || v >= 1) {
        return std::clamp(v, 0.0, 1.0);
    }
    // Forward eases out; in reverse the flipped curve mirrors it.
    return to >= from ? easeOutCubic(v) : 1 - easeOutCubic(1 - v);
}

bool GroupMotion::runningAt(qint64 nowMs) const {
    return durationMs > 0 && nowMs < startMs + durationMs && from != to;
}

// Starts a motion from wherever the current one has got to, so the linear value does not jump when
// the user changes their mind midway. The result is a new value; the caller has to store it.
GroupMotion GroupMotion::toward(bool expanded, qint64 nowMs, bool reducedMotion) const {
    const double target = expanded ? 1 : 0;
    if (reducedMotion) {
        GroupMotion jump = resting(expanded);
        return jump;
    }
    const double now = valueAt(nowMs);
    // Already there and at rest: the motion comes back unchanged, with its closing flag and start
    // time, so it still compares equal.
    if (now == target && !runningAt(nowMs)) {
        return *this;
    }
    GroupMotion next;
    next.from = now;
    next.to = target;
    next.startMs = nowMs;
    // The time shrinks with the distance left: folding from 0.25 takes a quarter of kReverseMs.
    next.durationMs = qint64(std::llround(std::abs(target - now) * (expanded ? kForwardMs : kReverseMs)));
    // A change made while a motion runs keeps the flag of the first change.
    next.closing = runningAt(nowMs) ? closing : !expanded;
    return next;
}

// How far tile `index` has arrived, 0 to 1, at linear motion value t. Opening staggers the tiles:
// tile 3 starts at 0.21 and is in place at 0.81. Closing ignores the index, so the tiles leave
// together and are gone once t has dropped to 0.4.
double tileArrival(int index, double t, bool closing) {
    if (closing) {
        const double u = std::clamp((t - 0.4) / 0.6, 0.0, 1.0);
        return 1 - easeOut(1 - u);
    }
    // The start is capped at 0.4 because each arrival takes 0.6 of the motion. Tile 10 would
    // otherwise start at 0.7 and still be on its way when the motion ends.
    const double start = std::clamp(0.07 * index, 0.0, 0.4);
    const double u = std::clamp((t - start) / 0.6, 0.0, 1.0);
    return easeOutCubic(u);
}

// Splits the settle at threshold(), a share of its duration. Before it `factor` stays unset, which
// shownHeight() reads as the group still having its own height. After it, factor eases the height
// over the time that is left.
GroupSettle::At GroupSettle::at(qint64 nowMs) const {
    At a;
    a.clock = std::clamp(double(nowMs - startMs) / double(durationMs()), 0.0, 1.0);
    a.switched = a.clock >= threshold();
    if (a.switched) {
        // A threshold of 1 leaves no time after the switch; the glide counts as finished instead
        // of dividing by zero.
        const double into =
            threshold() >= 1 ? 1 : std::clamp((a.clock - threshold()) / (1 - threshold()), 0.0, 1.0);
        a.factor = easeOut(into);
        // The fade runs in milliseconds from the switch, not as a share of the remaining time, so
        // it can end before the height glide does.
        const double switchedAt = double(startMs) + threshold() * double(durationMs());
        a.fade = std::clamp((double(nowMs) - switchedAt) / kFadeMs, 0.0, 1.0);
    }
    a.done = nowMs >= startMs + durationMs();
    return a;
}

void ChannelGroupMotion::setReduced(bool reduced) {
    reducedFlag().force(reduced);
}

bool ChannelGroupMotion::reduced() {
    return reducedFlag().reduced();
}

// --- Values --------------------------------------------------------------------------------------------

bool ChannelGroupData::operator==(const ChannelGroupData& o) const {
    if (tiles.size() != o.tiles.size()) {
        return false;
    }
    // Tiles are compared by content, not by pointer, so a rebuilt list with the same tiles still
    // counts as equal.
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (!(*tiles[i] == *o.tiles[i])) {
            return false;
        }
    }
    // Equal when both rows are missing or both are there with the same content; the pointers are
    // tested first because a null one can't be dereferenced.
    const bool sameRow =
        (!settledRow && !o.settledRow) || (settledRow && o.settledRow && *settledRow == *o.settledRow);
    // The motion and the settle take part, so data that differs only in an animation just started
    // is not equal. A new field that changes what is painted or hit belongs here too.
    return sameRow && chat == o.chat && entries == o.entries && placeholder == o.placeholder &&
           expanded == o.expanded && title == o.title && time == o.time && counts == o.counts &&
           latest == o.latest && chevronLabel == o.chevronLabel && chatIds == o.chatIds &&
           unreadCount == o.unreadCount && hasHold == o.hasHold && swipeDeletes == o.swipeDeletes &&
           swipeLabel == o.swipeLabel && motion == o.motion && settle == o.settle;
}

PaintedRow ChannelGroup::row(ChannelGroupData data) {
    // Read before the data is moved into the row; afterwards data.chat could be empty.
    const QString key = data.settle ? settlingKeyFor(data.chat->id) : keyFor(data.chat->id);
    return PaintedRow{key, kKind, std::make_shared<ChannelGroupData>(std::move(data))};
}

// Picks the entries that hold a joined chat, in their given order; entries of another kind are
// skipped.
ChatList ChannelGroup::joinedChatsOf(const QList<GroupEntry>& entries) {
    ChatList chats;
    for (const GroupEntry& e : entries) {
        if (const auto* joined = std::get_if<JoinedEntry>(&e)) {
            chats.append(joined->chat);
        }
    }
    return chats;
}

// The real chats behind the group, main chat first. A placeholder main is left out, so the list is
// empty when none of its entries is joined either.
ChatList ChannelGroup::chatsOf(const SharedChat& chat, const QList<GroupEntry>& entries) {
    ChatList chats;
    if (!isPlaceholder(chat)) {
        chats.append(chat);
    }
    // Held by name: a range over a member of the temporary list would outlive the list.
    const ChatList joined = joinedChatsOf(entries);
    for (const SharedChat& each : joined.shared()) {
        chats.append(each);
    }
    return chats;
}

// Counts all entries, joined or not. A chat with channels gets the channel wording, even at 0 when
// it is a placeholder; a real chat with no entries gets just the main chat's label.
QString channelGroupCounts(const AppLocalizations& texts, const Chat& chat,
                           const QList<GroupEntry>& entries) {
    const bool placeholder = ChannelGroup::isPlaceholder(chat);
    const int n = int(entries.size());
    if (n > 0 || placeholder) {
        if (!chat.channels.isEmpty()) {
            return texts.channelGroupMainAndChannels(n);
        }
        return placeholder ? texts.chatThreadCount(n) : texts.threadGroupMainAndThreads(n);
    }
    return texts.threadGroupMain();
}

// The line about the most recently active chat, such as "General: hello", or the label alone when
// the last message is missing or blank. Empty when the group has no real chat to tell of.
QString channelGroupLatest(const AppLocalizations& texts, const SharedChat& chat,
                           const QList<GroupEntry>& entries) {
    const ChatList chats = ChannelGroup::chatsOf(chat, entries);
    if (chats.isEmpty()) {
        return {};
    }
    // The first of the most recently active, as a stable sort newest first puts it.
    const Chat& latest = *std::max_element(chats.begin(), chats.end(), [](const Chat& a, const Chat& b) {
        return activityOf(a) < activityOf(b);
    });
    QString label;
    if (!ChannelGroup::isPlaceholder(chat) && latest.id == chat->id) {
        label = texts.threadGroupMain();
    } else if (latest.channel && !latest.startedFrom) {
        label = latest.channel->name;
    } else {
        label = threadName(latest, texts);
    }
    const QString text = latest.lastMessage.value_or(QString()).trimmed();
    return text.isEmpty() ? label : label + u": "_s + text;
}

ChannelGroupData channelGroupData(const AppLocalizations& texts, const SharedChat& chat,
                                  QList<GroupEntry> entries, bool expanded, const QDateTime& now) {
    ChannelGroupData d;
    d.chat = chat;
    d.placeholder = ChannelGroup::isPlaceholder(chat);
    d.expanded = expanded;
    d.title = chat->title;
    // Starts from the main chat even if it is a placeholder, so there is a date to show when no
    // entry is joined. The latest-message line leaves the placeholder out.
    QDateTime latest = activityOf(chat);
    for (const Chat& c : ChannelGroup::joinedChatsOf(entries)) {
        latest = std::max(latest, activityOf(c));
    }
    d.time = formatChatListDate(texts, latest, now);
    d.counts = channelGroupCounts(texts, chat, entries);
    d.latest = channelGroupLatest(texts, chat, entries);
    // The label names what pressing will do, not the present state.
    d.chevronLabel = expanded ? texts.chatThreadsHide() : texts.chatThreadsShow();
    for (const Chat& c : ChannelGroup::chatsOf(chat, entries)) {
        d.chatIds.append(c.id);
    }
    // Moved last, since the calls above still read the entries.
    d.entries = std::move(entries);
    d.motion = GroupMotion::resting(expanded);
    return d;
}

// --- The row kind --------------------------------------------------------------------------------------

ChannelGroupKind::ChannelGroupKind(const ChatListItemKind* tiles, ChatRowPictures* pictures,
                                   PaintedList* list)
    : tiles_(tiles), pictures_(pictures), list_(list) {
    if (list) {
        // The callback may be run after the list is gone, so it holds a QPointer and checks it
        // instead of keeping the bare pointer. A repaint covers the whole viewport, not one row.
        GroupBackdrop::onRepaintNeeded(list, [list = QPointer<PaintedList>(list)] {
            if (list) {
                list->viewport()->update();
            }
        });
    }
}

// The cast is unchecked: the layout has to be one that this kind's layout() made. The same goes
// for the other methods that take a layout.
const GroupScene* ChannelGroupKind::sceneOf(const PaintedRowLayout& layout) {
    return static_cast<const Layout&>(layout).scene.data();
}

std::optional<ZtTokens> ChannelGroupKind::headerTokensOf(const PaintedRowLayout& layout) {
    return static_cast<const Layout&>(layout).headerTokens;
}

// Measures the header, then stacks the tiles under it, then resolves the picture and backdrop.
// Texts are elided here, so paint() can draw them as they are.
std::shared_ptr<PaintedRowLayout> ChannelGroupKind::layout(const PaintedRow& row,
                                                           const RowLayoutContext& context) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    auto l = std::make_shared<Layout>();
    const double width = context.width;
    const double cardW = std::max(0.0, width - 2 * kMarginH);
    // Pad, chevron, gap, picture, gap: 12 + 24 + 8 + 48 + 12 = 104. In a row 360 wide the card is
    // 336 and the text gets 336 - 104 - 12 = 220. paint() steps through the same distances.
    const double textX = kPad + kChevron + 8 + kThumb + 12;
    const double textW = std::max(0.0, cardW - textX - kPad);
    const QFontMetricsF title(font(15, QFont::Bold));
    const QFontMetricsF small(font(12, QFont::Normal));
    // The title line, 4 px, two small lines with 2 px between. paint() centres the same sum in the
    // header, so the two must change together.
    const double lines = std::ceil(title.height()) + 4 + 2 * std::ceil(small.height()) + 2;
    l->headerH = kPad * 2 + std::max(kThumb, lines);
    l->header = QRectF(0, 0, cardW, l->headerH);
    // The time shares the title's line, so the title gives up its width and 8 px more.
    const double timeW = small.horizontalAdvance(d.time) + 8;
    l->titleText = title.elidedText(d.title, Qt::ElideRight, std::max(0.0, textW - timeW));
    // Both lower lines make way for the unread badge, which straddles them and is drawn only on a
    // folded group with unread messages.
    const double badgeRoom = d.expanded || d.unreadCount == 0 ? 0 : 30;
    l->countsText =
        QFontMetricsF(font(12, QFont::DemiBold)).elidedText(d.counts, Qt::ElideRight, textW - badgeRoom);
    l->latestText = small.elidedText(d.latest, Qt::ElideRight, textW - badgeRoom);

    RowLayoutContext inner = context;
    // Whole pixels, as the context's width is an int; a card of 336 leaves 288. paint() hands the
    // tiles the same number back through the box width.
    inner.width = int(std::max(0.0, cardW - kTileStart - kTileEnd));
    double y = 0;
    for (int i = 0; i < d.tiles.size(); ++i) {
        if (i > 0) {
            y += kTileGap;
        }
        std::shared_ptr<PaintedRowLayout> tile = tiles_->layout(tileRow(d.tiles[i]), inner);
        l->tileBoxes.append(QRectF(kTileStart, y, inner.width, tile->height));
        l->tileLayouts.append(tile);
        y += tile->height;
    }
    // Two tiles of 66 give 66 + 6 + 66 = 138, and 146 with the bottom room. Without tiles the
    // bottom room goes too, so an open empty group is just its header.
    l->tilesH = d.tiles.isEmpty() ? 0 : y + kTileBottom;
    l->card = QRectF(kMarginH, kMarginV, cardW, l->headerH + l->tilesH);
    if (d.settle && d.settledRow) {
        // Laid out at the full row width, not the tiles' inset width, because it takes the place
        // of the whole group.
        l->rowLayout = tiles_->layout(tileRow(d.settledRow), context);
    }
    l->height = l->headerH + l->tilesH + 2 * kMarginV;
    if (tiles_) {
        l->picture = tiles_->thumbnailFor(d.chat->thumbnail, kThumb, context.pixelRatio, row.key);
    }
    // The card keeps its backdrop across layouts: the art is resolved again only for another plate.
    l->backdrop = backdrops_.of(row.key);
    l->backdrop->setBackdrop(d.chat->nameplate);
    l->scene = l->backdrop->scene();
    if (l->scene) {
        l->scene->setHeaderHeight(l->headerH);
        ToolkitTheme theme = list_ ? *ThemeScope::of(list_) : ToolkitTheme{};
        // The row's own tokens win over those of the list's theme.
        if (context.tokens) {
            theme.tokens = *context.tokens;
        }
        const bool capped = list_ && CosmeticMotionScope::cappedPaceOf(list_) != nullptr;
        l->headerTokens = GroupBackdropHeader::tokens(theme, *l->scene, capped);
    }
    return l;
}

// A rough height that needs no text measuring: 88 folded, and 88 + 3 * 66 = 286 open with three
// tiles.
double ChannelGroupKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    return 88 + (d.expanded ? 66 * double(d.tiles.size()) : 0);
}

// The height at a given time. It follows the fold motion until a settle switches over, then glides
// to the plain row: from 280 to 72 at factor 0.5 it is 176.
double ChannelGroupKind::shownHeight(const PaintedRow& row, const PaintedRowLayout& layout,
                                     qint64 nowMs) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    const auto& l = static_cast<const Layout&>(layout);
    if (!d.settle || !l.rowLayout) {
        return groupHeightAt(d, l, nowMs);
    }
    const GroupSettle::At at = d.settle->at(nowMs);
    if (!at.factor) {
        return groupHeightAt(d, l, nowMs);
    }
    // The height the group had when the row came in, gliding to the row's.
    const qint64 switchedAt =
        d.settle->startMs + qint64(std::llround(d.settle->threshold() * d.settle->durationMs()));
    // Taken at the moment of the switch, not now, so the glide has a fixed starting point even if
    // the fold motion would still be changing.
    const double start = groupHeightAt(d, l, switchedAt);
    return start + (l.rowLayout->height - start) * *at.factor;
}

// The fold, the settle and the header picture's fade each keep the row moving by themselves.
bool ChannelGroupKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    const auto& l = static_cast<const Layout&>(layout);
    return d.motion.runningAt(nowMs) || (d.settle && !d.settle->at(nowMs).done) ||
           (l.picture && l.picture->moving(nowMs));
}

// Answers the header part, kTilePart plus the tile's index, 0 for the card's bare space, or -1 for
// nothing. It goes by `expanded`, not by the motion: a group told to fold stops taking tile hits
// at once, while its tiles are still seen leaving.
int ChannelGroupKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    const auto& l = static_cast<const Layout&>(layout);
    if (d.settle) {
        return -1;  // input ignored while it settles
    }
    const QRectF header = l.header.translated(l.card.topLeft());
    if (header.contains(local)) {
        return ChannelGroup::kHeaderPart;
    }
    if (!d.expanded) {
        return -1;  // folded: no tiles to hit
    }
    for (int i = 0; i < l.tileBoxes.size(); ++i) {
        if (l.tileBoxes[i].translated(l.card.left(), l.card.top() + l.headerH).contains(local)) {
            return ChannelGroup::kTilePart + i;
        }
    }
    return l.card.contains(local) ? 0 : -1;
}

// The tile's place within the row when fully open, whatever the motion is doing; nullopt for an
// index outside the laid out tiles.
std::optional<QRectF> ChannelGroupKind::tileBox(const PaintedRowLayout& layout, int index) {
    const auto& l = static_cast<const Layout&>(layout);
    if (index < 0 || index >= l.tileBoxes.size()) {
        return std::nullopt;
    }
    return l.tileBoxes[index].translated(l.card.left(), l.card.top() + l.headerH);
}

// Over a tile the pull belongs to that tile alone; elsewhere it moves the whole row, reported as
// part -1. A tile with no user or not joined can't be pulled, and the pull does not pass to the
// row instead.
PartSwipe ChannelGroupKind::swipeAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                    QPointF local) const {
    const int part = hitTest(row, layout, local);
    if (part < ChannelGroup::kTilePart) {
        return {swipeRange(row), -1};
    }
    const auto& d = dataAs<ChannelGroupData>(row);
    const int index = part - ChannelGroup::kTilePart;
    if (index >= d.tiles.size() || !d.tiles[index]->hasUser || d.tiles[index]->unjoined) {
        return {};
    }
    return {SwipeRange{-ChatListItem::kSwipeReach, 0}, part};
}

SwipeRange ChannelGroupKind::swipeRange(const PaintedRow& row) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    // swipeDeletes is tested for being set, not for being true: false still allows a pull, with
    // the logout glyph. The range only goes below zero, so rows are pulled to the left.
    return d.swipeDeletes && !d.settle ? SwipeRange{-ChatListItem::kSwipeReach, 0} : SwipeRange{};
}

// Paints from back to front: a settle's plain row, the band behind a pull, the card and its plate,
// the header, then the tiles. Each moving part is derived from the same c.nowMs, so they stay in
// step within a frame.
void ChannelGroupKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                             const RowPaintContext& c) const {
    const auto& d = dataAs<ChannelGroupData>(row);
    const auto& l = static_cast<const Layout&>(layout);
    const bool dark = c.tokens->isDark();
    const ZtTokens& tokens = *c.tokens;
    // Over a nameplate the header reads in the plate's inks, its accent moved towards them.
    const ZtTokens& face = l.scene && l.headerTokens ? *l.headerTokens : tokens;
    const qint64 now = c.nowMs;
    double groupOpacity = 1;
    if (d.settle) {
        const GroupSettle::At at = d.settle->at(now);
        if (at.switched && l.rowLayout && d.settledRow) {
            // The plain row fades in over the fading group, both clipped to the gliding height.
            painter.save();
            painter.setClipRect(QRectF(0, 0, c.width, c.height));
            painter.setOpacity(at.fade);
            tiles_->paint(painter, tileRow(d.settledRow), *l.rowLayout, c);
            painter.restore();
            // The two opacities add up to 1: at a fade of 0.3 the plain row has 0.3 and the group
            // 0.7. Once the group has none left, the rest is skipped.
            groupOpacity = 1 - at.fade;
            if (groupOpacity <= 0) {
                return;
            }
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the painter came with is kept.
    painter.setOpacity(painter.opacity() * groupOpacity);
    painter.setClipRect(QRectF(0, 0, c.width, c.height));
    const qreal radius = tokens.borderRadius(12);
    const double eased = d.motion.easedAt(now);
    const double raw = d.motion.valueAt(now);
    // The same sum as in groupHeightAt() less the margins, so the card's lower edge keeps pace
    // with the row's height.
    const QRectF card(l.card.left(), l.card.top(), l.card.width(), l.headerH + eased * l.tilesH);
    const QRectF header = l.header.translated(l.card.topLeft());

    // Behind a header being pulled: what letting go does.
    if (c.swipePart < 0 && c.swipeOffset < 0 && d.swipeDeletes) {
        const QColor action = *d.swipeDeletes ? tokens.colors.danger : tokens.colors.warning;
        // Shifted against the pull: at an offset of -60 the band lies 60 px right of the header,
        // and the card drawn later leaves just that strip showing.
        const QRectF behind = header.translated(-c.swipeOffset, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blend(action, dark ? 0.26 : 0.16, tokens.colors.surface));
        painter.drawRoundedRect(behind, radius, radius);
        const QFont f = font(14, QFont::DemiBold);
        painter.setFont(f);
        const double labelW = QFontMetricsF(f).horizontalAdvance(d.swipeLabel);
        const double iconX = behind.right() - 20 - 20;
        paintGlyph(painter, *d.swipeDeletes ? Glyph::deleteOutline : Glyph::logout,
                   QRectF(iconX, behind.center().y() - 10, 20, 20), action);
        painter.setPen(action);
        painter.drawText(QRectF(iconX - 8 - labelW, behind.top(), labelW, behind.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, d.swipeLabel);
    }

    // The card over the page colour: outlined and flat in a light theme, lifted like a standard card
    // in a dark one (the fill is opaque, so the card covers its own shadow).
    const QColor tint = tokens.colors.secondary;
    const QColor cardColour = blend(tint, dark ? 0.32 : 0.45, tokens.colors.bg);
    if (dark) {
        effects::paintBoxShadows(painter, card, radius, effects::elevationOneShadows());
    }
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.setPen(dark ? QPen(Qt::NoPen) : QPen(tokens.colors.line, 1));
    painter.setBrush(cardColour);
    painter.drawPath(shape);
    if (l.scene) {
        // The plate never moves here: the still, blurred, behind the header and mirrored down the body.
        painter.save();
        // Intersects, so the clip to the row's current height set above still holds.
        painter.setClipPath(shape, Qt::IntersectClip);
        GroupBackdropHeader::paint(painter, l.scene, cardColour, radius, header);
        GroupBackdropBody::paint(painter, l.scene, card);
        painter.restore();
    }
    if (c.hovered || c.pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(face.colors.ink, c.pressed ? 0.08 : 0.04));
        QPainterPath band;
        band.addRoundedRect(header, radius, radius);
        // Cut to the card's outline, so the highlight can't spill past it.
        painter.drawPath(band.intersected(shape));
    }

    // Header: chevron, picture, title and time, counts and latest, the unread count while folded.
    const double midY = header.center().y();
    painter.save();
    const QRectF chevron(header.left() + kPad, midY - kChevron / 2, kChevron, kChevron);
    // The origin moves to the chevron's centre so that it turns in place; half open it stands at
    // 45 degrees.
    painter.translate(chevron.center());
    painter.rotate(90.0 * eased);  // a quarter turn when open
    paintGlyph(painter, Glyph::chevronRight, QRectF(-kChevron / 2, -kChevron / 2, kChevron, kChevron),
               face.colors.inkMuted);
    painter.restore();
    const QRectF thumb(chevron.right() + 8, midY - kThumb / 2, kThumb, kThumb);
    if (l.picture) {
        paintChatRowThumbnail(painter, thumb, nullptr, face, l.picture.get(), c.nowMs);
    } else {
        // Used when the layout holds no picture. The image stays null when the chat has no
        // thumbnail or there is no picture source.
        const QImage picture = d.chat->thumbnail && pictures_
                                   ? pictures_->picture(*d.chat->thumbnail, int(kThumb), c.pixelRatio)
                                   : QImage();
        paintChatRowThumbnail(painter, thumb, &picture, face);
    }
    const double textX = thumb.right() + 12;
    const double textR = header.right() - kPad;
    const QFont titleFont = font(15, QFont::Bold);
    const QFont smallFont = font(12, QFont::Normal);
    const double titleH = std::ceil(QFontMetricsF(titleFont).height());
    const double smallH = std::ceil(QFontMetricsF(smallFont).height());
    // Centres the text block: with lines of 18 and 15 px it is 18 + 4 + 30 + 2 = 54 high and
    // starts 27 above the middle.
    double y = midY - (titleH + 4 + 2 * smallH + 2) / 2;
    painter.setFont(smallFont);
    painter.setPen(withAlpha(face.colors.ink, 0.5));
    painter.drawText(QRectF(textX, y, textR - textX, titleH), Qt::AlignRight | Qt::AlignVCenter, d.time);
    painter.setFont(titleFont);
    painter.setPen(face.colors.ink);
    painter.drawText(QRectF(textX, y, textR - textX, titleH), Qt::AlignLeft | Qt::AlignVCenter, l.titleText);
    y += titleH + 4;
    painter.setFont(font(12, QFont::DemiBold));
    painter.setPen(face.colors.primary);
    painter.drawText(QRectF(textX, y, textR - textX, smallH), Qt::AlignLeft | Qt::AlignVCenter, l.countsText);
    y += smallH + 2;
    painter.setFont(smallFont);
    painter.setPen(withAlpha(face.colors.ink, 0.7));
    painter.drawText(QRectF(textX, y, textR - textX, smallH), Qt::AlignLeft | Qt::AlignVCenter, l.latestText);
    if (!d.expanded && d.unreadCount > 0) {
        const QString count = d.unreadCount > 99 ? u"99+"_s : QString::number(d.unreadCount);
        const QFont badgeFont = font(11, QFont::Bold);
        // At least as wide as it is high, so a single digit sits in a full circle; 100 and more
        // reads "99+".
        const double w = std::max(20.0, QFontMetricsF(badgeFont).horizontalAdvance(count) + 12);
        const QRectF badge(textR - w, y - smallH / 2 - 2, w, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(face.notice());
        painter.drawRoundedRect(badge, 10, 10);
        painter.setFont(badgeFont);
        painter.setPen(face.colors.onDanger.isValid() ? face.colors.onDanger : QColor(Qt::white));
        painter.drawText(badge, Qt::AlignCenter, count);
    }

    // Body: the tiles, revealed from the top as the group opens, each arriving in turn.
    if (raw > 0 && !d.tiles.isEmpty()) {
        painter.save();
        painter.setClipPath(shape);
        // Uncovers the tiles from the header down: with tiles of 200 and an eased value of 0.25,
        // the top 50 px show.
        painter.setClipRect(QRectF(card.left(), header.bottom(), card.width(), eased * l.tilesH),
                            Qt::IntersectClip);
        for (int i = 0; i < d.tiles.size(); ++i) {
            // Takes the linear value, as tileArrival() applies its own easing; the eased one would
            // be curved twice.
            const double v = tileArrival(i, raw, d.motion.closing);
            if (v <= 0) {
                continue;
            }
            const QRectF box = l.tileBoxes[i].translated(card.left(), header.bottom());
            // A tile pulled alone slides within its place, its own band showing behind it.
            const bool swiped = c.swipePart == ChannelGroup::kTilePart + i;
            painter.save();
            // A tile starts up to 14 px above its place and drops into it: at 0.5 it is 7 px too
            // high.
            painter.translate(box.left() + (swiped ? c.swipeOffset : 0),
                              box.top() - (v >= 1 ? 0 : (1 - v) * kTileRise));
            painter.setOpacity(painter.opacity() * std::min(1.0, v));
            // The tile gets its own size and none of the group row's hover, press or current
            // state, which would otherwise light up every tile. A pull on this tile is passed on
            // as a pull of a whole row, with part -1, since the tile kind paints it as a plain
            // row.
            RowPaintContext inner = c;
            inner.width = int(box.width());
            inner.height = box.height();
            inner.hovered = false;
            inner.pressed = false;
            inner.current = false;
            inner.swipeOffset = swiped ? c.swipeOffset : 0;
            inner.swipePart = -1;
            tiles_->paint(painter, tileRow(d.tiles[i]), *l.tileLayouts[i], inner);
            painter.restore();
        }
        painter.restore();
    }
    painter.restore();
}

}  // namespace zt
