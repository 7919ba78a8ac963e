/*
 * Measures and paints small message cards, and supplies a dice roll's view and a safety warning's
 * text. Both bubbles keep their drawing in static functions, so a caller with only a painter gets
 * the same picture as the widget, whose paintEvent merely forwards to them. Height and painting
 * each lay the text out afresh and keep nothing between calls. The two therefore have to use the
 * same font, the same text width and the same paddings, or the text no longer fits the height that
 * was reserved for it.
 */
#include "features/chat/presentation/widgets/conversation_cards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <vector>

#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "l10n/app_localizations.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

std::shared_ptr<DiceRollView> DiceRollMessageBlock::viewFor(const DiceRoll& roll, bool tumble,
                                                            std::function<void()> onSettled) {
    // Ties the header's constant to the view's real duration, so changing one without the other
    // stops the build instead of letting the two drift apart.
    static_assert(kThrowMs == DiceRollView::kTumbleMs);
    return DiceRollView::create(roll, tumble, std::move(onSettled));
}

namespace {

// Measuring and painting the join request both take their font from here; a different font in one
// of them would wrap the lines differently from the measured height.
QFont bodyFont() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

// Lays `layout` out at `width`; returns its height.
double wrapAt(QTextLayout& layout, double width) {
    QTextOption option;
    // Breaks between words where possible and inside a word only when it is wider than the line,
    // so a long unbroken string cannot run out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The caller subtracts its padding first, so a very narrow bubble can give zero or less
        // here; the floor of 1 keeps the line width positive.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

// Only selling is tested, so any other value of the warning gets the money text; a new kind of
// warning needs its own branch here.
QString SafetyWarningCard::textFor(const AppLocalizations& l10n, SafetyWarning warning) {
    return warning == SafetyWarning::selling ? l10n.safetyWarningSelling() : l10n.safetyWarningMoney();
}

// The filter runs once, here, and only its result is kept, so measuring and painting see the same
// text and a later change of filter does not reach this widget. The name is not drawn: it goes
// only into the accessible name.
JoinRequestMessage::JoinRequestMessage(const QString& username, const QString& message,
                                       const std::function<QString(const QString&)>& filter, QWidget* parent)
    : QWidget(parent), text_(filter ? filter(message) : message) {
    setObjectName(QStringLiteral("join-request-message-bubble"));
    setAccessibleName(AppLocalizations::of(parent ? parent : this).joinRequestMessageFrom(username));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

double JoinRequestMessage::heightFor(const QString& text, double width) {
    QTextLayout layout(text, bodyFont());
    // The 24 is 12 px of padding on the left and right, and 8 and 10 are the space above and below
    // the text. A text 33.6 px high gives 34 + 8 + 10 = 52. These numbers pair with the offset
    // (12, 8) and the wrap width in paintBubble, so change them together.
    return std::ceil(wrapAt(layout, width - 24)) + 8 + 10;
}

int JoinRequestMessage::heightForWidth(int width) const {
    // The cast loses nothing, because heightFor rounds the text height up and then adds whole
    // numbers.
    return int(heightFor(text_, width));
}

QSize JoinRequestMessage::sizeHint() const {
    return QSize(320, heightForWidth(320));
}

// Draws the outline clockwise from the top left, then the text over it. The painter's state is
// saved and restored, so a row that paints more afterwards finds its pen, brush and hints
// unchanged.
void JoinRequestMessage::paintBubble(QPainter& painter, const QRectF& rect, const QString& text,
                                     const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = tokens.radiusScale;
    // Half a pixel inwards, so the 1 px outline, which is centred on the path, stays wholly inside
    // the rectangle instead of being cut at its edge.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // 4 at the top left, 14 at the other corners.
    QPainterPath path;
    const double small = 4 * s, big = 14 * s;
    path.moveTo(box.left() + small, box.top());
    path.lineTo(box.right() - big, box.top());
    // The box's own corner is the control point of the curve, which pulls it into a rounded corner
    // starting and ending `big` away from that corner.
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + big));
    path.lineTo(box.right(), box.bottom() - big);
    path.quadTo(box.bottomRight(), QPointF(box.right() - big, box.bottom()));
    path.lineTo(box.left() + big, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - big));
    path.lineTo(box.left(), box.top() + small);
    path.quadTo(box.topLeft(), QPointF(box.left() + small, box.top()));
    painter.setPen(QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    painter.drawPath(path);
    QTextLayout layout(text, bodyFont());
    // Wraps at the full rectangle's width, not that of the inset box, because heightFor also
    // subtracts 24 from the full width.
    wrapAt(layout, rect.width() - 24);
    painter.setPen(tokens.colors.ink);
    layout.draw(&painter, rect.topLeft() + QPointF(12, 8));
    painter.restore();
}

void JoinRequestMessage::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    paintBubble(painter, QRectF(rect()), text_, tokens);
}

QList<std::pair<QString, bool>> TourMessage::storyPieces(const QString& text) {
    QList<std::pair<QString, bool>> out;
    const QStringList parts = text.split(QLatin1Char('*'));
    // The place is counted before empty pieces are dropped, so italics stay right when the text
    // starts with a star: "*b* c" splits into "", "b", " c", and "b" at place 1 is italic. A star
    // that is never closed makes the rest italic: "a *b" gives "a " upright and "b" italic.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            out.append({parts[i], i % 2 == 1});
    return out;
}

namespace {

// Derives a font from `base`, keeping its family but fixing size, weight and slant. Italic is
// cleared so that in the story only the format ranges decide what is slanted. The floor of 1 is
// there because Qt rejects a pixel size of zero or less.
QFont sized(const QFont& base, double pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setItalic(false);
    return f;
}

constexpr double kStoryPixels = 14;
constexpr double kStoryLineHeight = 1.35;
constexpr double kGap = 8;      // between the avatar and the column
constexpr double kOuter = 5;    // above and below the whole message
constexpr double kHeader = 16;  // the name, chip and time row
// Measured from the top of the message: 5 + 16 + 4 = 25.
constexpr double kBubbleTop = kOuter + kHeader + 4;

// The story text with its italic pieces, laid out at `width` with a line height of 1.35.
struct StoryLayout {
    std::unique_ptr<QTextLayout> layout;
    double width = 0;
    double height = 0;
};

// Joins the pieces without their stars and gives each piece one format range. The height is the
// number of lines times the fixed step, and the width is that of the widest line as set, which
// lets the bubble shrink around a short text.
StoryLayout layStory(const TourMessage::Fields& fields, double width, const QFont& base) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    const bool narrator = fields.type == MessageType::narrator;
    for (const auto& [piece, italic] : TourMessage::storyPieces(fields.text)) {
        QTextLayout::FormatRange r;
        // Has to be read before the piece is appended: the current length is the place where the
        // piece will start.
        r.start = int(text.size());
        r.length = int(piece.size());
        // A narrator's text is italic throughout, so stars make no visible difference there.
        r.format.setFontItalic(italic || narrator);
        formats.append(r);
        text += piece;
    }
    StoryLayout out;
    out.layout = std::make_unique<QTextLayout>(text, sized(base, kStoryPixels));
    out.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    // 14 × 1.35 = 18.9 px per line, whatever height the font reports; three lines make 56.7.
    const double step = kStoryPixels * kStoryLineHeight;
    out.layout->beginLayout();
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        // Centres the line within its step by sharing the difference above and below. The offset
        // turns negative when the font's own line is higher than the step, which then moves the
        // line up a little.
        line.setPosition(QPointF(0, out.height + (step - line.height()) / 2));
        out.height += step;
        out.width = std::max(out.width, line.naturalTextWidth());
    }
    out.layout->endLayout();
    return out;
}

// A rectangle with 16 px corners but `small` at the top corner on the avatar's side.
QPainterPath bubblePath(const QRectF& r, bool smallTopRight) {
    // Half the width or height at most, so two corners on one side cannot overlap: a bubble 20 px
    // wide gets corners of 10. The arcs below take the square around the whole corner circle and
    // turn clockwise, hence the negative sweep.
    const double big = std::min({16.0, r.width() / 2, r.height() / 2});
    const double small = std::min(4.0, big);
    const double tl = smallTopRight ? big : small;
    const double tr = smallTopRight ? small : big;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - big);
    path.arcTo(QRectF(r.right() - 2 * big, r.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
    path.lineTo(r.left() + big, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * big, 2 * big, 2 * big), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// What is left beside the avatar: 360 - 34 - 8 = 318. The floor of 24 matches the bubble's side
// padding, so the text width passed on is not negative; layStory then raises a zero to 1.
double columnWidth(double width) {
    return std::max(24.0, width - TourMessage::kAvatarSize - kGap);
}

}  // namespace

double TourMessage::heightFor(const Fields& fields, double width, const QFont& base) {
    const StoryLayout story = layStory(fields, columnWidth(width) - 24, base);
    // The taller of the avatar and the header with its bubble, plus the outer space. One line
    // gives 20 + 18.9 + 18 = 56.9, above the avatar's 34, so 66.9 in all. paint repeats this
    // formula and must stay equal to it.
    return kOuter + std::max(kAvatarSize, kBubbleTop - kOuter + story.height + 18) + kOuter;
}

// Lays the story out first, because the bubble takes its size from it, then draws face, header
// row, bubble and text. The user's own message is mirrored: avatar on the right, header and bubble
// pushed to the column's right edge.
double TourMessage::paint(QPainter& painter, const QPointF& at, double width, const Fields& fields,
                          const AvatarPainter& avatar, const ZtTokens& tokens, const AppLocalizations& l10n,
                          const QFont& base) {
    const bool own = fields.isCurrentUser;
    const double column = columnWidth(width);
    const double columnLeft = own ? at.x() : at.x() + kAvatarSize + kGap;
    const StoryLayout story = layStory(fields, column - 24, base);
    const double height = kOuter + std::max(kAvatarSize, kBubbleTop - kOuter + story.height + 18) + kOuter;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (avatar) {
        const double faceLeft = own ? at.x() + width - kAvatarSize : at.x();
        avatar(painter, QRectF(faceLeft, at.y() + kOuter, kAvatarSize, kAvatarSize));
    }
    const QString label = MessagePresentation::typeLabel(fields.type, fields.isAi, &l10n);
    const QFont nameFont = sized(base, 12, QFont::Bold);
    const QFont chipFont = sized(base, 10, QFont::Bold);
    const QFont timeFont = sized(base, 11);
    // Header: name, chip, time; the user's own reads the other way round, aligned to the end.
    const double chipW = QFontMetricsF(chipFont).horizontalAdvance(label) + 12;
    const double chipH = QFontMetricsF(chipFont).height() + 2;
    const double timeW = QFontMetricsF(timeFont).horizontalAdvance(fields.time) + 1;
    // The name gets what the chip, the time and two gaps of 6 leave over, and is shortened with an
    // ellipsis beyond that. With a column of 318, a chip of 50 and a time of 36 it may take 220.
    // It falls to 0 when nothing is left, while chip and time keep their full width.
    const double nameW = std::max(0.0, std::min(QFontMetricsF(nameFont).horizontalAdvance(fields.name) + 1,
                                                column - chipW - timeW - 12));
    const double headerTop = at.y() + kOuter;
    // The running left edge of the header row, shared by the three lambdas below: each draws at x
    // and then moves it on, so the order of the calls is the order on screen. For the user's own
    // message it starts so far left that the row ends at the column's right edge.
    double x = own ? columnLeft + column - (nameW + 6 + chipW + 6 + timeW) : columnLeft;
    auto drawName = [&] {
        painter.setFont(nameFont);
        painter.setPen(tokens.colors.ink);
        const QString shown = QFontMetricsF(nameFont).elidedText(fields.name, Qt::ElideRight, nameW);
        painter.drawText(QRectF(x, headerTop, nameW, kHeader), Qt::AlignVCenter, shown);
        x += nameW + 6;
    };
    auto drawChip = [&] {
        QColor back = tokens.colors.primary;
        back.setAlphaF(0.12);
        const QRectF chip(x, headerTop + (kHeader - chipH) / 2, chipW, chipH);
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(chip, 6, 6);
        painter.setFont(chipFont);
        painter.setPen(tokens.colors.primary);
        painter.drawText(chip, Qt::AlignCenter, label);
        x += chipW + 6;
    };
    auto drawTime = [&] {
        painter.setFont(timeFont);
        painter.setPen(tokens.colors.inkMuted);
        painter.drawText(QRectF(x, headerTop, timeW, kHeader), Qt::AlignVCenter, fields.time);
        x += timeW + 6;
    };
    if (own) {
        drawTime();
        drawChip();
        drawName();
    } else {
        drawName();
        drawChip();
        drawTime();
    }
    // 12 px on either side of the widest line; the 18 in the height is 9 above and 9 below. The
    // text offset (12, 9) further down relies on both.
    const double bubbleW = story.width + 24;
    const QRectF bubble(own ? columnLeft + column - bubbleW : columnLeft, at.y() + kBubbleTop, bubbleW,
                        story.height + 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MessagePresentation::typeColor(fields.type, tokens, own));
    painter.drawPath(bubblePath(bubble, own));
    // The user's own bubble takes the container ink, or the plain primary ink when the theme
    // leaves that colour unset.
    QColor ink = tokens.colors.bubbleInk;
    if (own)
        ink = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                         : tokens.colors.onPrimary;
    painter.setPen(ink);
    story.layout->draw(&painter, bubble.topLeft() + QPointF(12, 9));
    painter.restore();
    return height;
}

TourMessage::TourMessage(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {}

QSize TourMessage::sizeHint() const {
    // Rounded up, since line steps are fractions (66.9 becomes 67) and a height cut down would
    // clip the bottom of the message.
    return QSize(360, qCeil(heightFor(fields_, 360, font())));
}

int TourMessage::heightForWidth(int width) const {
    return qCeil(heightFor(fields_, width, font()));
}

void TourMessage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The empty avatar painter leaves the face's place blank but still reserved. The font has to
    // be the widget's own, as in heightForWidth, for the height to match.
    paint(painter, QPointF(0, 0), width(), fields_, {}, zt(this), AppLocalizations::of(this), font());
}

}  // namespace zt
