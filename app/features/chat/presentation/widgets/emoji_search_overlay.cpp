/*
 * Draws a floating list of custom emojis and turns clicks on its rows into picks. A bloc state
 * enters through `onState`, which works out the emojis to show, loads one picture for each and
 * resizes or hides the widget. Painting, hit testing and scrolling all derive row positions from
 * the same `headingHeight`, `kRowHeight` and `scroll_`, so a change to the geometry in one has to
 * be made in the others. A left click runs through `rowAt` to `select`, which reports the emoji
 * and calls the callback.
 */
#include "features/chat/presentation/widgets/emoji_search_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/services/emoji_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

EmojiSearchOverlay::EmojiSearchOverlay(QString query, std::function<void(const CustomEmoji&)> onSelect,
                                       QWidget* parent, EmojiBloc* bloc, EmojiService* emojis,
                                       async::Clock* clock)
    : QWidget(parent),
      query_(std::move(query)),
      onSelect_(std::move(onSelect)),
      bloc_(bloc),
      emojis_(emojis),
      clock_(clock ? clock : &async::defaultClock()) {
    setObjectName(u"emoji-search-overlay"_s);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    locator::Locator& registry = locator::locator();
    // A pointer passed in wins over the registered one. Either may still be null after this, so
    // later uses check first.
    if (!bloc_ && registry.isRegistered<EmojiBloc>())
        bloc_ = &registry.get<EmojiBloc>();
    if (!emojis_ && registry.isRegistered<EmojiService>())
        emojis_ = &registry.get<EmojiService>();
    if (bloc_) {
        // Shows what the bloc already holds at once, without waiting for its next change.
        onState(bloc_->state());
        bloc_->listen(this, [this](const EmojiState& state) { onState(state); });
    } else {
        // Takes the same path with an empty state, so that visibility and size are set without a
        // bloc too.
        onState(EmojiState{});
    }
}

EmojiSearchOverlay::~EmojiSearchOverlay() = default;

QString EmojiSearchOverlay::heading() const {
    // Fixed English on purpose: not a catalogue text.
    return query_.isEmpty() ? u"Recently Used"_s : u"Emojis matching \""_s + query_ + u'"';
}

double EmojiSearchOverlay::headingHeight() const {
    QFont font = this->font();
    font.setPixelSize(11);
    return 8 + QFontMetricsF(font).height() + 4;
}

void EmojiSearchOverlay::onState(const EmojiState& state) {
    const QList<CustomEmoji> next = overlayEmojis(state, query_);
    // An unchanged list keeps its pictures, which would otherwise be started afresh on every
    // state. An empty list goes on even if unchanged, because the first call must still hide the
    // widget.
    if (next == shown_ && !shown_.isEmpty())
        return;
    shown_ = next;
    // `pictures_` runs parallel to `shown_`: `paintEvent` uses one index for both, so they must be
    // refilled together.
    pictures_.clear();
    InstantImageOptions options;
    options.fit = ImageFit::contain;
    const QPointer<EmojiSearchOverlay> self(this);
    for (const CustomEmoji& emoji : shown_) {
        auto picture = std::make_shared<InstantImagePaint>(AppImages::emoji(emoji.url), options, *clock_);
        // The callback holds a guarded pointer because a picture is shared and could outlive the
        // widget.
        picture->setOnChanged([self] {
            if (self)
                self->update();
        });
        picture->start(nullptr, false);
        pictures_.append(picture);
    }
    setVisible(!shown_.isEmpty());
    const QSize size = sizeHint();
    setFixedSize(size);
    update();
}

QList<BoxShadow> EmojiSearchOverlay::shadows() {
    // Elevation 8: a close umbra, a wider penumbra and a soft ambient shadow.
    return {BoxShadow{QColor(0, 0, 0, 0x33), QPointF(0, 5), 5, -3},
            BoxShadow{QColor(0, 0, 0, 0x24), QPointF(0, 8), 10, 1},
            BoxShadow{QColor(0, 0, 0, 0x1F), QPointF(0, 3), 14, 2}};
}

// Takes the furthest reach of the shadows on each side. Starting from zero keeps a side from going
// negative, and rounding up keeps a fraction of a pixel of shadow from being cut off.
QMargins EmojiSearchOverlay::shadowRoom() {
    QMarginsF room;
    for (const BoxShadow& shadow : shadows()) {
        const QMarginsF m = effects::shadowMargins(shadow);
        room = QMarginsF(std::max(room.left(), m.left()), std::max(room.top(), m.top()),
                         std::max(room.right(), m.right()), std::max(room.bottom(), m.bottom()));
    }
    return QMargins(int(std::ceil(room.left())), int(std::ceil(room.top())), int(std::ceil(room.right())),
                    int(std::ceil(room.bottom())));
}

QSize EmojiSearchOverlay::cardSize() const {
    if (shown_.isEmpty())
        return QSize(0, 0);
    // With a heading of 26, three rows give 26 + 132 + 4 = 162. Eight rows give 382, which is
    // capped at 260, and the remaining 122 are reached by scrolling.
    const double content = headingHeight() + shown_.size() * kRowHeight + 4;
    return QSize(kWidth, int(std::ceil(std::min<double>(kMaxHeight, content))));
}

QSize EmojiSearchOverlay::sizeHint() const {
    if (shown_.isEmpty())
        return QSize(0, 0);
    const QMargins room = shadowRoom();
    return cardSize().grownBy(room);
}

QRect EmojiSearchOverlay::card() const {
    if (shown_.isEmpty())
        return {};
    const QMargins room = shadowRoom();
    return QRect(QPoint(room.left(), room.top()), cardSize());
}

int EmojiSearchOverlay::rowAt(QPointF at) const {
    const QRect box = card();
    if (!box.contains(at.toPoint()))
        return -1;
    const QPointF point = at - box.topLeft();
    // Undoes the offset `paintEvent` applies to rows. With a heading of 26 and a scroll of 44, a
    // point 30 below the card's top gives 48, which is row 1.
    const double y = point.y() - headingHeight() + scroll_;
    // The heading is tested on its own because a scrolled list makes `y` positive there too, which
    // would hit a row hidden beneath it.
    if (point.y() < headingHeight() || y < 0)
        return -1;
    const int row = int(y / kRowHeight);
    // The 4 pixels under the last row count as past the end: with three rows, 133 / 44 gives 3, so
    // no row.
    return row < shown_.size() ? row : -1;
}

void EmojiSearchOverlay::paintEvent(QPaintEvent*) {
    if (shown_.isEmpty())
        return;
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = this->card();
    const qreal radius = tokens.borderRadius(12);
    effects::paintBoxShadows(painter, QRectF(box), radius, shadows());
    // The card's own coordinates from here on.
    painter.translate(box.topLeft());
    const int width = box.width();
    const int height = box.height();
    // The half pixel inset puts the one pixel border wholly inside the card.
    const QRectF card = QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    QColor border = tokens.colors.line;
    border.setAlphaF(0.2);
    painter.setPen(QPen(border, 1));
    painter.setBrush(ZtTokens::overlayOf(tokens.colors, tokens.isDark()));
    painter.drawPath(shape);
    // Keeps the row tint and the pictures inside the rounded corners.
    painter.setClipPath(shape);

    QFont small = font();
    small.setPixelSize(11);
    small.setWeight(QFont::Medium);
    painter.setFont(small);
    painter.setPen(tokens.colors.inkMuted);
    const QFontMetricsF smallMetrics(small);
    painter.drawText(QRectF(12, 8, width - 24, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     smallMetrics.elidedText(heading(), Qt::ElideRight, width - 24));

    QFont body = font();
    body.setWeight(QFont::Medium);
    const QFontMetricsF metrics(body);
    // Intersecting keeps the rounded clip and also cuts off rows that have scrolled up under the
    // heading.
    painter.setClipRect(QRectF(0, headingHeight(), width, height - headingHeight()), Qt::IntersectClip);
    // One time is read for the whole pass, so all pictures are drawn for the same moment.
    const qint64 now = clock_->monotonicMs();
    for (int i = 0; i < shown_.size(); ++i) {
        const QRectF row(0, headingHeight() + i * kRowHeight - scroll_, width, kRowHeight);
        if (i == 0) {
            QColor best = tokens.colors.primary;
            best.setAlphaF(0.1);
            painter.fillRect(row, best);
        }
        // A 28 pixel square leaves 8 above and below in a row of 44.
        const QRectF picture(12, row.top() + 8, 28, 28);
        const QColor muted = tokens.colors.surfaceMuted;
        const QColor ink = tokens.colors.inkMuted;
        pictures_.at(i)->paint(
            painter, picture, now,
            [muted](QPainter& p, const QRectF& b) {
                p.setPen(Qt::NoPen);
                p.setBrush(muted);
                p.drawRoundedRect(b, 4, 4);
            },
            [ink](QPainter& p, const QRectF& b) {
                paintGlyph(p, Glyph::brokenImage, QRectF(b.center() - QPointF(10, 10), QSizeF(20, 20)), ink);
            });
        painter.setFont(body);
        painter.setPen(tokens.colors.ink);
        // The picture ends at 40, so the name starts at 52 and is 320 - 40 - 24 = 256 wide, which
        // leaves 12 free at the right.
        const QRectF name(picture.right() + 12, row.top(), width - picture.right() - 24, row.height());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(shown_.at(i).name, Qt::ElideRight, name.width()));
    }
}

void EmojiSearchOverlay::mouseMoveEvent(QMouseEvent* event) {
    setCursor(rowAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The row under the release point counts, so letting go off the card picks nothing.
void EmojiSearchOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position());
    if (row >= 0)
        select(row);
}

void EmojiSearchOverlay::wheelEvent(QWheelEvent* event) {
    const double content = headingHeight() + shown_.size() * kRowHeight + 4;
    // The card's height is rounded up and can exceed the content by a fraction. The floor of zero
    // keeps the upper bound of the clamp from falling below the lower one.
    const double most = std::max(0.0, content - card().height());
    // A usual wheel notch of 120 moves the list by 30 pixels; a positive delta goes back towards
    // the top.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 4.0, 0.0, most);
    update();
}

void EmojiSearchOverlay::select(int row) {
    if (row < 0 || row >= shown_.size())
        return;
    // A copy, because `onState` replaces `shown_` and a reference into it would not survive a new
    // state arriving during the calls below.
    const CustomEmoji emoji = shown_.at(row);
    if (emojis_)
        emojis_->addToRecent(emoji.id);
    if (bloc_ && !bloc_->isClosed())
        bloc_->add(MarkRecentlyUsed{emoji.id});
    // Comes last, so the service and the bloc have been told before the receiver acts.
    if (onSelect_)
        onSelect_(emoji);
}

}  // namespace zt
