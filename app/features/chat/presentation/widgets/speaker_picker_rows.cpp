/*
 * Builds the rows of the speaker picker, compares them between rebuilds, measures them, finds what
 * a pointer hits and paints them. A row is a key, a kind and shared data, and the kind decides
 * which data type the row is cast to, so the builders, same(), heightOf() and paint() must agree
 * on that pairing. layout() runs first and its result comes back to movingAt(), hitTest() and
 * paint(). The two button boxes are worked out by one function each, used for both hits and
 * painting, so a tap lands on what is drawn.
 */
#include "features/chat/presentation/widgets/speaker_picker_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/nameplate_art.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "libs/canvas/raster_canvas.h"

namespace zt {

namespace {

// Pixel measures shared by several rows: kSide is the margin at both ends, kGap the space beside a
// face, check mark or chevron. kEmptyPad surrounds the empty row's text on all four sides.
constexpr double kSide = 16;
constexpr double kGap = 12;
constexpr double kCheck = 22;
constexpr double kChevron = 20;
constexpr double kEmptyPad = 16;
constexpr double kButtonHeight = 36;

// Works on a copy, so the look's own font stays as it was. The size is in pixels, matching the
// fixed row heights.
QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont headerFont(const SpeakerRowLook& look) {
    return sized(look.font, 15, QFont::DemiBold);
}
QFont unselectFont(const SpeakerRowLook& look) {
    return sized(look.font, 14, QFont::Medium);
}
QFont emptyTitleFont(const SpeakerRowLook& look) {
    return sized(look.font, 14, QFont::DemiBold);
}
QFont emptyBodyFont(const SpeakerRowLook& look) {
    return sized(look.font, 13);
}
QFont buttonFont(const SpeakerRowLook& look) {
    return sized(look.font, 14, QFont::Medium);
}

// Height of centred text wrapped to `width`. The measuring box is 1e6 high so that height never
// limits the wrap, and at least 1 wide for rows narrower than their padding. paint() draws with
// the same flags; different ones could wrap elsewhere and no longer fit the height measured here.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::AlignHCenter, text)
        .height();
}

// layout() makes this type for every kind of row, with or without a picture, because the other
// methods static_cast to it unchecked.
struct SpeakerLayout : PaintedRowLayout {
    std::shared_ptr<InstantImagePaint> picture;  // null: the initial or the placeholder
    double width = 0;                            // the width it was measured at
};

void paintGlyphCircle(QPainter& painter, const QRectF& at, Glyph glyph, const QColor& fill, const QColor& ink,
                      double glyphSize) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(at);
    // Centres the glyph: a circle 40 wide with a glyph of 20 gets an inset of 10 on each side.
    const double inset = (at.width() - glyphSize) / 2;
    paintGlyph(painter, glyph, at.adjusted(inset, inset, -inset, -inset), ink);
}

// A rounded list row's fill: the selected highlight, else a faint one under the pointer or the keys.
void paintRowFill(QPainter& painter, const QRectF& box, const QColor& selectedFill, bool selected,
                  const RowPaintContext& context, const QColor& ink) {
    QColor fill = Qt::transparent;
    // Selection wins over the pointer and the keys, so a selected row looks the same when hovered
    // or pressed.
    if (selected) {
        fill = selectedFill;
    } else if (context.hovered || context.current || context.pressed) {
        fill = ink;
        // The tint is the text colour made faint, 10% while pressed and 6% otherwise, so it
        // follows the theme's ink.
        fill.setAlphaF(context.pressed ? 0.10f : 0.06f);
    }
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12, 12);
    }
}

// One line, cut with an ellipsis at the box's width. In a very narrow row the box can come out
// with a negative width, which counts as 0 here.
void drawLine(QPainter& painter, const QRectF& box, const QFont& font, const QColor& colour,
              const QString& text) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, box.width())));
}

// Used for both the estimate and the real layout, so at equal widths the two agree. Only the empty
// row's height depends on the width.
double heightOf(const PaintedRow& row, double width) {
    switch (row.kind) {
        case SpeakerRows::kHeader:
            return SpeakerRows::kHeaderHeight;
        case SpeakerRows::kCharacter:
            return SpeakerRows::kCharacterHeight;
        case SpeakerRows::kPlayer:
            return SpeakerRows::kPlayerHeight;
        case SpeakerRows::kAction:
            // An action with a subtitle is the taller tile, one without is the plain add row;
            // paint() tells them apart by the same test.
            return dataAs<SpeakerActionRowData>(row).subtitle.isEmpty() ? SpeakerRows::kAddHeight
                                                                        : SpeakerRows::kTileHeight;
        case SpeakerRows::kLoading:
            return SpeakerRows::kLoadingHeight;
        case SpeakerRows::kEmpty:
            return SpeakerRows::emptyHeight(dataAs<SpeakerEmptyRowData>(row), width);
        default:
            return SpeakerRows::kEndHeight;
    }
}

// Compares the data by value, not by pointer, since a rebuild may make new objects with equal
// contents. Both rows must have data of type T; same() checks the pointers and picks T by kind
// before calling.
template <typename T>
bool equalAs(const PaintedRow& a, const PaintedRow& b) {
    return static_cast<const T&>(*a.data) == static_cast<const T&>(*b.data);
}

}  // namespace

PaintedRow SpeakerRows::header(std::shared_ptr<const SpeakerHeaderRowData> data) {
    return PaintedRow{kHeaderKey, kHeader, std::move(data)};
}
PaintedRow SpeakerRows::character(std::shared_ptr<const SpeakerCharacterRowData> data) {
    // The key is read before the pointer is moved into the row, as `data` is empty afterwards. The
    // data must therefore not be null here.
    const QString key = characterKey(data->characterId);
    return PaintedRow{key, kCharacter, std::move(data)};
}
// The key comes from the owner's id, not from the name shown, so a player who changes their name
// keeps the same row key.
PaintedRow SpeakerRows::player(const QString& ownerId, std::shared_ptr<const SpeakerPlayerRowData> data) {
    return PaintedRow{playerKey(ownerId), kPlayer, std::move(data)};
}
PaintedRow SpeakerRows::addYourCharacter(std::shared_ptr<const SpeakerActionRowData> data) {
    return PaintedRow{kAddYourCharacterKey, kAction, std::move(data)};
}
PaintedRow SpeakerRows::addCharacter(std::shared_ptr<const SpeakerActionRowData> data) {
    return PaintedRow{kAddCharacterKey, kAction, std::move(data)};
}
PaintedRow SpeakerRows::loading(std::shared_ptr<const SpeakerLookRowData> data) {
    return PaintedRow{kLoadingKey, kLoading, std::move(data)};
}
PaintedRow SpeakerRows::empty(std::shared_ptr<const SpeakerEmptyRowData> data) {
    return PaintedRow{kEmptyKey, kEmpty, std::move(data)};
}
PaintedRow SpeakerRows::end() {
    // The end row shows nothing but still carries data: same() answers false for a null pointer,
    // so without it the end row would count as changed on every comparison.
    return PaintedRow{kEndKey, kEnd, std::make_shared<SpeakerLookRowData>()};
}

// True when two rows have the same key, the same kind and equal data. Missing data counts as
// different even when both rows lack it. A new field in a row's data must take part in that type's
// ==, or a change in it goes unnoticed here.
bool SpeakerRows::same(const PaintedRow& a, const PaintedRow& b) {
    if (a.key != b.key || a.kind != b.kind || !a.data || !b.data) {
        return false;
    }
    switch (a.kind) {
        case kHeader:
            return equalAs<SpeakerHeaderRowData>(a, b);
        case kCharacter:
            return equalAs<SpeakerCharacterRowData>(a, b);
        case kPlayer:
            return equalAs<SpeakerPlayerRowData>(a, b);
        case kAction:
            return equalAs<SpeakerActionRowData>(a, b);
        case kEmpty:
            return equalAs<SpeakerEmptyRowData>(a, b);
        // Loading and end rows, which both carry plain look data. A new kind with its own data
        // type needs its own case, or it would be cast to the wrong type here.
        default:
            return equalAs<SpeakerLookRowData>(a, b);
    }
}

// Adds up the same parts in the same order as the empty case of paint(), so a changed gap must
// change in both. With a title 20 high, a body of 36 and a button: 16 + 20 + 4 + 36 + 12 + 36 + 16
// = 140, plus the bottom inset.
double SpeakerRows::emptyHeight(const SpeakerEmptyRowData& data, double width) {
    // Before the list knows its width, measure as in a panel of the usual size.
    const double inner = (width > 0 ? width : 420) - 2 * kEmptyPad;
    double h = kEmptyPad + wrappedHeight(emptyTitleFont(data.look), data.title, inner);
    if (!data.body.isEmpty()) {
        h += 4 + wrappedHeight(emptyBodyFont(data.look), data.body, inner);
    }
    if (!data.button.isEmpty()) {
        h += 12 + kButtonHeight;
    }
    // Rounded up so that the row is a whole number of pixels and no text is cut off. The bottom
    // inset is blank space below the lower padding.
    return std::ceil(h + kEmptyPad + data.bottomInset);
}

// The text's width plus 12 on each side, ending 8 before the row's right edge. Text 58 wide gives
// a box of 82, which in a row of 400 runs from 310 to 392. With no "Unselect" text the box is null
// and contains no point, so hitTest() finds nothing.
QRectF SpeakerRows::unselectBox(const SpeakerHeaderRowData& data, double width) {
    if (data.unselect.isEmpty()) {
        return {};
    }
    const double w = QFontMetricsF(unselectFont(data.look)).horizontalAdvance(data.unselect) + 24;
    return QRectF(width - 8 - w, (kHeaderHeight - 36) / 2, w, 36);
}

QRectF SpeakerRows::emptyButtonBox(const SpeakerEmptyRowData& data, double width) {
    if (data.button.isEmpty()) {
        return {};
    }
    // Text, an icon of 18, a gap of 8 and 18 of padding at each end: text 100 wide makes a button
    // of 162. paint() places the icon and the text by these same numbers.
    const double w = QFontMetricsF(buttonFont(data.look)).horizontalAdvance(data.button) + 18 + 8 + 2 * 18;
    const double h = emptyHeight(data, width);
    // Placed upwards from the row's bottom, so the button stays clear of the bottom inset however
    // many lines the text wraps to. The fraction gained by rounding the height up falls above the
    // button.
    return QRectF((width - w) / 2, h - data.bottomInset - kEmptyPad - kButtonHeight, w, kButtonHeight);
}

std::shared_ptr<PaintedRowLayout> SpeakerRowKind::layout(const PaintedRow& row,
                                                         const RowLayoutContext& context) const {
    auto l = std::make_shared<SpeakerLayout>();
    l->height = heightOf(row, context.width);
    l->width = context.width;
    // Character and player rows are the ones that can have a picture; for the other kinds the
    // address stays unset and no picture is asked for.
    std::optional<QString> url;
    double side = SpeakerRows::kAvatar;
    if (row.kind == SpeakerRows::kCharacter) {
        url = dataAs<SpeakerCharacterRowData>(row).avatarUrl;
    } else if (row.kind == SpeakerRows::kPlayer) {
        url = dataAs<SpeakerPlayerRowData>(row).pictureUrl;
        side = SpeakerRows::kSmallAvatar;
    }
    // The picture needs the list for its clock, so without a list, an address or a valid address
    // it stays null and paint() falls back to the initial or the placeholder.
    if (list_ != nullptr && url && CharacterAvatar::isValidUrl(url)) {
        InstantImageOptions options;
        options.width = side;
        options.height = side;
        // Asked for at the size it is drawn at and the screen's pixel ratio, so a new ratio needs
        // a new layout.
        l->picture = rowPicture(AppImages::avatar(*url, side, context.pixelRatio), options, list_->clock(),
                                list_, row.key, true);
    }
    return l;
}

double SpeakerRowKind::estimatedHeight(const PaintedRow& row, int width) const {
    return heightOf(row, width);
}

// Whether the row's look still changes with time. A row without a picture stands still. The
// nameplate's movement is not counted here: paint() takes its time from ticker_.
bool SpeakerRowKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const {
    if (row.kind == SpeakerRows::kLoading) {
        return true;  // the spinner turns
    }
    const auto& l = static_cast<const SpeakerLayout&>(layout);
    return l.picture && l.picture->moving(nowMs);
}

// Answers -1 for nothing, 0 for the whole row and 1 for the button inside a header or empty row.
// The rest of those two rows does not react.
int SpeakerRowKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    // The lower edge is excluded, so a point on the border between two rows does not hit both.
    if (local.y() < 0 || local.y() >= layout.height) {
        return -1;
    }
    // No paint context is at hand here, so the button boxes use the width the row was laid out at.
    const double width = static_cast<const SpeakerLayout&>(layout).width;
    switch (row.kind) {
        case SpeakerRows::kCharacter:
        case SpeakerRows::kAction:
            return 0;
        case SpeakerRows::kHeader:
            return SpeakerRows::unselectBox(dataAs<SpeakerHeaderRowData>(row), width).contains(local) ? 1
                                                                                                      : -1;
        case SpeakerRows::kEmpty:
            return SpeakerRows::emptyButtonBox(dataAs<SpeakerEmptyRowData>(row), width).contains(local) ? 1
                                                                                                        : -1;
        default:
            return -1;
    }
}

// Follows hitTest(), so the hand shows exactly where a hit is found; elsewhere the arrow is set
// explicitly.
std::optional<Qt::CursorShape> SpeakerRowKind::cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                                        QPointF local) const {
    return hitTest(row, layout, local) >= 0 ? std::optional(Qt::PointingHandCursor)
                                            : std::optional(Qt::ArrowCursor);
}

// Matches what hitTest() can find: a header without "Unselect" and an empty row without a button
// offer nothing to choose, just like headings, the spinner and the end row.
bool SpeakerRowKind::selectable(const PaintedRow& row) const {
    switch (row.kind) {
        case SpeakerRows::kCharacter:
        case SpeakerRows::kAction:
            return true;
        case SpeakerRows::kHeader:
            return !dataAs<SpeakerHeaderRowData>(row).unselect.isEmpty();
        case SpeakerRows::kEmpty:
            return !dataAs<SpeakerEmptyRowData>(row).button.isEmpty();
        default:
            return false;
    }
}

void SpeakerRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                           const RowPaintContext& context) const {
    const auto& l = static_cast<const SpeakerLayout&>(layout);
    const double w = context.width;
    const double h = l.height;
    painter.setRenderHint(QPainter::Antialiasing);
    switch (row.kind) {
        case SpeakerRows::kHeader: {
            const auto& d = dataAs<SpeakerHeaderRowData>(row);
            const QRectF unselect = SpeakerRows::unselectBox(d, w);
            // The label stops 4 before the button, or 8 before the row's edge without one. With
            // the button starting at 310 the label runs from 16 to 306 and is elided there.
            const double right = d.unselect.isEmpty() ? w - 8 : unselect.left() - 4;
            drawLine(painter, QRectF(kSide, 0, right - kSide, h), headerFont(d.look), d.look.ink, d.label);
            if (!d.unselect.isEmpty()) {
                // Marks the button when the header is the list's current row. Hovering draws
                // nothing here.
                if (context.current) {
                    QColor tint = d.look.primary;
                    tint.setAlphaF(0.10f);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(tint);
                    painter.drawRoundedRect(unselect, 18, 18);
                }
                painter.setFont(unselectFont(d.look));
                painter.setPen(d.look.primary);
                painter.drawText(unselect, Qt::AlignCenter, d.unselect);
            }
            return;
        }
        case SpeakerRows::kCharacter: {
            const auto& d = dataAs<SpeakerCharacterRowData>(row);
            // Inset by 1 above and below, so the fills of two neighbouring rows stay 2 px apart.
            const QRectF box(4, 1, w - 8, h - 2);
            const DressedRowTime time = ticker_ != nullptr ? ticker_->time() : DressedRowTime{};
            // The row stands on the character's nameplate, clipped to the row's rounded shape; the
            // plate replaces the selected highlight.
            const bool plate = dressed_ != nullptr && dressed_->paintPlate(painter, box, d.nameplate, 12,
                                                                           time.seconds(), std::nullopt,
                                                                           context.pixelRatio, row.key);
            // The plate is already painted, so `selected` is passed as false to keep the highlight
            // from covering it. The hover and press tints still go over it, and the bold title and
            // the check mark show the selection.
            if (plate) {
                paintRowFill(painter, box, d.look.selected, false, context, d.look.ink);
            } else {
                paintRowFill(painter, box, d.look.selected, d.selected, context, d.look.ink);
            }
            const QRectF face(kSide, (h - SpeakerRows::kAvatar) / 2, SpeakerRows::kAvatar,
                              SpeakerRows::kAvatar);
            // l.picture may be null here; the title is handed over for the initial. Until the
            // character is loaded a person glyph stands in for both.
            if (d.loaded) {
                _Initial::paintUnder(painter, face, l.picture.get(), d.title, context.nowMs, *context.tokens);
            } else {
                paintGlyphCircle(painter, face, Glyph::person, d.look.placeholder, d.look.inkMuted, 20);
            }
            const double left = face.right() + kGap;
            // A selected row keeps room for the check mark and its gap: in a row of 400 the title
            // ends at 350 instead of 384.
            const double right = d.selected ? w - kSide - kCheck - kGap : w - kSide;
            drawLine(painter, QRectF(left, 0, right - left, h),
                     sized(d.look.font, 15, d.selected ? QFont::Bold : QFont::Normal), d.look.ink, d.title);
            if (d.selected) {
                paintGlyph(painter, Glyph::checkCircle,
                           QRectF(w - kSide - kCheck, (h - kCheck) / 2, kCheck, kCheck),
                           plate ? d.look.ink : d.look.primary);
            }
            return;
        }
        case SpeakerRows::kPlayer: {
            const auto& d = dataAs<SpeakerPlayerRowData>(row);
            double left = kSide;
            // The top 8 px stay blank to set the heading apart from the row above; the face and
            // the name are centred in what remains.
            const double top = 8;
            const double lineHeight = h - top;
            // An unknown owner gets no face, and the name then starts at the side margin.
            if (d.known) {
                const QRectF face(kSide, top + (lineHeight - SpeakerRows::kSmallAvatar) / 2,
                                  SpeakerRows::kSmallAvatar, SpeakerRows::kSmallAvatar);
                _Initial::paintUnder(painter, face, l.picture.get(), d.name, context.nowMs, *context.tokens);
                left = face.right() + 8;
            }
            drawLine(painter, QRectF(left, top, w - kSide - left, lineHeight),
                     sized(d.look.font, 13, QFont::Medium), d.look.inkMuted, d.name);
            return;
        }
        case SpeakerRows::kAction: {
            const auto& d = dataAs<SpeakerActionRowData>(row);
            const bool tile = !d.subtitle.isEmpty();
            const QRectF box(4, 1, w - 8, h - 2);
            // Skipped when selected, since the selected fill takes its place. The hover tint drawn
            // next is translucent and lies over this fill.
            if (tile && !d.selected) {
                // The tile stands out from the rows even at rest.
                painter.setPen(Qt::NoPen);
                painter.setBrush(d.look.placeholder);
                painter.drawRoundedRect(box, 12, 12);
            }
            paintRowFill(painter, box, d.look.selected, d.selected, context, d.look.ink);
            const QRectF face(kSide, (h - SpeakerRows::kAvatar) / 2, SpeakerRows::kAvatar,
                              SpeakerRows::kAvatar);
            paintGlyphCircle(painter, face, tile ? Glyph::personAdd : Glyph::add, d.look.primaryContainer,
                             d.look.onPrimaryContainer, 20);
            const double left = face.right() + kGap;
            // The larger of the two reserves, not their sum: a tile with an end inset of 0 keeps
            // 32 for the chevron and its gap, one with an inset of 60 keeps 60. A plain row keeps
            // just its inset.
            const double right = w - kSide - std::max<double>(d.endInset, tile ? kChevron + kGap : 0);
            if (tile) {
                // Title and subtitle form one block of 42 around the row's middle: the title from
                // 21 above to 1 below it, the subtitle from there to 21 below.
                drawLine(painter, QRectF(left, h / 2 - 21, right - left, 22),
                         sized(d.look.font, 15, QFont::Medium), d.look.ink, d.title);
                drawLine(painter, QRectF(left, h / 2 + 1, right - left, 20), sized(d.look.font, 13),
                         d.look.inkMuted, d.subtitle);
                paintGlyph(painter, Glyph::chevronRight,
                           QRectF(w - kSide - kChevron, (h - kChevron) / 2, kChevron, kChevron),
                           d.look.inkMuted);
            } else {
                drawLine(painter, QRectF(left, 0, right - left, h), sized(d.look.font, 15, QFont::Medium),
                         d.look.ink, d.title);
            }
            return;
        }
        case SpeakerRows::kLoading: {
            const auto& d = dataAs<SpeakerLookRowData>(row);
            // A box of 24 in the middle of the row, drawn in by half the pen's width so that the
            // 2.5 wide stroke stays inside it.
            const QRectF ring(w / 2 - 12 + 1.25, h / 2 - 12 + 1.25, 24 - 2.5, 24 - 2.5);
            // One turn a second, taken from the clock alone with no stored state: at 1250 ms the
            // remainder is 250, which gives 90 degrees. Frames keep coming because movingAt()
            // answers true for this kind.
            const int turn = int((context.nowMs % 1000) * 360 / 1000);
            painter.setPen(QPen(d.look.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negative start makes
            // the three-quarter ring turn clockwise.
            painter.drawArc(ring, -turn * 16, 270 * 16);
            return;
        }
        case SpeakerRows::kEmpty: {
            const auto& d = dataAs<SpeakerEmptyRowData>(row);
            const double inner = w - 2 * kEmptyPad;
            double y = kEmptyPad;
            const QFont title = emptyTitleFont(d.look);
            // Measured again with the width, font and flags of emptyHeight(), so title and body
            // fill exactly the space the row's height was built from.
            const double titleHeight = wrappedHeight(title, d.title, inner);
            painter.setFont(title);
            painter.setPen(d.look.ink);
            painter.drawText(QRectF(kEmptyPad, y, inner, titleHeight), Qt::TextWordWrap | Qt::AlignHCenter,
                             d.title);
            y += titleHeight;
            if (!d.body.isEmpty()) {
                y += 4;
                const QFont body = emptyBodyFont(d.look);
                const double bodyHeight = wrappedHeight(body, d.body, inner);
                painter.setFont(body);
                painter.setPen(d.look.inkMuted);
                painter.drawText(QRectF(kEmptyPad, y, inner, bodyHeight), Qt::TextWordWrap | Qt::AlignHCenter,
                                 d.body);
            }
            if (!d.button.isEmpty()) {
                // Comes from the row's bottom rather than from `y`, so it is the same box
                // hitTest() checks.
                const QRectF button = SpeakerRows::emptyButtonBox(d, w);
                QColor fill = d.look.primary;
                if (context.current || context.pressed) {
                    // Pressed wins over current: 20% lighter against 10%.
                    fill = fill.lighter(context.pressed ? 120 : 110);
                }
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(button, kButtonHeight / 2, kButtonHeight / 2);
                const QRectF icon(button.left() + 18, button.center().y() - 9, 18, 18);
                paintGlyph(painter, Glyph::personAdd, icon, d.look.onPrimary);
                painter.setFont(buttonFont(d.look));
                painter.setPen(d.look.onPrimary);
                // What is left between the icon's gap and the end padding. In a button 162 wide
                // the icon takes 18 to 36 and the text 44 to 144, the 100 it was measured at.
                painter.drawText(QRectF(icon.right() + 8, button.top(),
                                        button.right() - 18 - icon.right() - 8, button.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, d.button);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace zt
