/*
 * Draws people cards, family request cards, section labels and text lines for a painted list, and
 * turns clicks on the cards into integer codes. geometryOf is the one source of positions.
 * FriendsGridKind::layout stores its result per cell in a GridLayout, and both paint and hitTest
 * read that back, so what is drawn and what reacts to a click cannot drift apart. Cell rectangles
 * are relative to their own cell; paint and hitTest apply the column offset themselves. Text is
 * measured and drawn through the same font helpers, which keeps the measured sizes valid.
 */
#include "features/friends/presentation/friend_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "features/friends/presentation/people_pictures.h"

namespace zt {

namespace {

constexpr double kMargin = 6;    // around each card inside its cell
constexpr double kPadding = 12;  // inside the card
constexpr double kAvatar = 48;   // the large avatar
// From the card's left edge to a person's avatar: the padding, or its ring's reach when that is more.
constexpr double kAvatarInset = std::max(kPadding, cosmetics::AvatarDecoration::reach(kAvatar / 2));
constexpr double kPair = 56;  // the two characters of a family card
constexpr double kButtonHeight = 36;
constexpr double kButtonMinWidth = 96;
constexpr double kGap = 8;
constexpr double kNameHeight = 20;
constexpr double kLineHeight = 18;
constexpr double kMinCell = 440;

// Used for drawing and for eliding the name, so both work with the same metrics. kNameHeight has
// to hold one line of it.
QFont nameFont() {
    QFont f;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Callers pass the same size for measuring and for drawing: 13 for a family card's body, 14 for
// FriendsTextKind. Changing it on one side only makes wrapped text miss its box.
QFont smallFont(int pixels = 13) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

QFont buttonFont() {
    QFont f;
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    return f;
}

// Leaves 16 on each side of the label, which is also the total that paintButton holds back when it
// elides. A label 50 wide gives 82 and is raised to 96; one 100 wide gives 132.
double buttonWidth(const FriendButton& b) {
    return std::max(kButtonMinWidth, QFontMetricsF(buttonFont()).horizontalAdvance(b.label) + 32);
}

// One cell's rectangles, measured from the cell's top left corner. `lines` is filled for family
// cards and `subtitle` for people cards; `actions` runs parallel to the cell's actions, so an
// index is good for both. `trailing` stays empty when the card has nothing at its end.
struct Geometry {
    QRectF card;
    QRectF avatar;
    QRectF name;
    QRectF subtitle;
    QList<QRectF> lines;  // family: body and suggestion
    QList<QRectF> actions;
    QRectF trailing;
    double height = 0;
};

// The body is entry 0 even when the subtitle is empty. geometryOf and paint both tell the body
// from the suggestion by that index, so the order must stay.
QStringList familyLines(const FriendCell& cell) {
    QStringList lines{cell.subtitle};
    if (!cell.suggestion.isEmpty()) {
        lines.append(cell.suggestion);
    }
    return lines;
}

// Works down the text column first, takes the card's height from the lower of texts and avatar,
// and then places what depends on that height. Example for a person with a subtitle and no
// actions: the name starts at 18, the subtitle at 40 and ends at 58; the avatar needs 18 + 48 =
// 66, so the cell is 66 + 12 + 6 = 84 high.
Geometry geometryOf(const FriendCell& cell, double width) {
    Geometry g;
    const double side = cell.family ? kPair : kAvatar;
    // A person's dressed ring stays inside the card, clear of its left edge and of the list's.
    const double left = kMargin + (cell.family ? kPadding : kAvatarInset);
    double trailingWidth = 0;
    // A trailing button takes precedence over the menu and the icon in deciding the width; those
    // two share a square as wide as a button is high.
    if (cell.trailing) {
        trailingWidth = buttonWidth(*cell.trailing);
    } else if (cell.menu || cell.trailingIcon) {
        trailingWidth = kButtonHeight;
    }
    const double textLeft = left + side + 12;
    // The texts end 8 before the trailing part. In a cell 440 wide with a menu this is 440 - 6 -
    // 12 - 44 = 378.
    const double textRight = width - kMargin - kPadding - (trailingWidth > 0 ? trailingWidth + 8 : 0);
    // The lower bound keeps the width positive in very narrow cells, where textRight can fall left
    // of textLeft.
    const double textWidth = std::max(40.0, textRight - textLeft);
    double y = kMargin + kPadding;
    g.name = QRectF(textLeft, y, textWidth, kNameHeight);
    y += kNameHeight + 2;
    if (cell.family) {
        const QStringList lines = familyLines(cell);
        for (int i = 0; i < lines.size(); ++i) {
            // The body wraps; the suggestion is one line.
            const double h = i == 0 ? std::max(kLineHeight, QFontMetricsF(smallFont())
                                                                .boundingRect(QRectF(0, 0, textWidth, 1000),
                                                                              Qt::TextWordWrap, lines[i])
                                                                .height())
                                    : kLineHeight;
            g.lines.append(QRectF(textLeft, y, textWidth, h));
            y += h + 2;
        }
    } else if (!cell.subtitle.isEmpty()) {
        g.subtitle = QRectF(textLeft, y, textWidth, kLineHeight);
        y += kLineHeight;
    }
    if (!cell.actions.isEmpty()) {
        y += kGap;
        double x = textLeft;
        for (const FriendButton& b : cell.actions) {
            const double w = buttonWidth(b);
            // Buttons may also use the width under the trailing part, since they stand below it.
            // The test on x keeps the first button of a line where it is, so a button wider than
            // the whole line does not leave an empty line above it.
            if (x > textLeft && x + w > textLeft + textWidth + trailingWidth) {
                x = textLeft;  // wraps when narrow
                y += kButtonHeight + kGap;
            }
            g.actions.append(QRectF(x, y, w, kButtonHeight));
            x += w + kGap;
        }
        y += kButtonHeight;
    }
    // Texts shorter than the avatar do not shrink the card: it spans at least the avatar with its
    // padding.
    const double contentBottom = std::max(y, kMargin + kPadding + side);
    g.height = contentBottom + kPadding + kMargin;
    g.card = QRectF(kMargin, kMargin, width - 2 * kMargin, g.height - 2 * kMargin);
    // Cards with buttons and family cards hang their content from the top; the others centre
    // avatar, texts and trailing part on the card's middle.
    const bool top = !cell.actions.isEmpty() || cell.family;
    const double avatarY = top ? kMargin + kPadding : g.card.center().y() - side / 2;
    g.avatar = QRectF(left, avatarY, side, side);
    if (!top) {
        // Centred lines: the texts around the middle of the card.
        const double textHeight = kNameHeight + (cell.subtitle.isEmpty() ? 0 : kLineHeight + 2);
        // The texts were placed from the top, so they move by the distance between the card's
        // middle and their own. In the 84 high cell the card's middle is 42 and that of the 40
        // high texts is 38, a shift of 4; without a subtitle the name alone moves by 42 - 28 = 14.
        const double shift = g.card.center().y() - (kMargin + kPadding + textHeight / 2);
        g.name.translate(0, shift);
        g.subtitle.translate(0, shift);
    }
    if (trailingWidth > 0) {
        const double tx = width - kMargin - kPadding - trailingWidth;
        const double ty = top ? kMargin + kPadding : g.card.center().y() - kButtonHeight / 2;
        g.trailing = QRectF(tx, ty, trailingWidth, kButtonHeight);
    }
    return g;
}

// `cells` has one entry per cell of the row, in the same order. The inherited height is that of
// the tallest, while each Geometry keeps its own.
struct GridLayout : PaintedRowLayout {
    QList<Geometry> cells;
    double cellWidth = 0;
};

// `chip`: on a nameplate, what outlined and text buttons stand on, so that their accent (chosen
// against the plate's calm colour) reads over the brighter parts of the art too.
void paintButton(QPainter& p, const QRectF& box, const FriendButton& b, const ZtTokens& t,
                 const std::optional<QColor>& chip) {
    // save and restore keep the pen, brush and font set here from reaching whatever the caller
    // draws next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = box.height() / 2;
    // A filled button covers the plate with its own shape, so it needs no chip.
    if (chip && b.style != FriendButton::Style::filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(*chip);
        p.drawRoundedRect(box, radius, radius);
    }
    // The accent is the ink of an enabled outlined or text button; the branches below replace it
    // for filled and disabled ones.
    QColor ink = t.colors.primary;
    if (b.style == FriendButton::Style::filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(b.enabled ? t.colors.primary : t.colors.line);
        p.drawRoundedRect(box, radius, radius);
        ink = b.enabled ? t.colors.onPrimary : t.colors.inkMuted;
    } else if (b.style == FriendButton::Style::outlined) {
        p.setPen(QPen(t.colors.line, 1));
        p.setBrush(Qt::NoBrush);
        // A pen one unit wide is centred on its path, so the half unit inset keeps the outline
        // inside the box and on whole pixels at scale 1.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        if (!b.enabled) {
            ink = t.colors.inkMuted;
        }
    } else if (!b.enabled) {
        ink = t.colors.inkMuted;
    }
    p.setPen(ink);
    p.setFont(buttonFont());
    p.drawText(box, Qt::AlignCenter,
               QFontMetricsF(buttonFont()).elidedText(b.label, Qt::ElideRight, box.width() - 16));
    p.restore();
}

// The full tint has an alpha of 0.6, scaled by how far the fade has come. 100 ms after a switch
// the progress is 0.25: a card being highlighted stands at 0.15, one losing its highlight at 0.45.
// With reduced motion, or a change time below 0, the end value applies at once.
QColor tintOf(const FriendCell& cell, const ZtTokens& t, qint64 nowMs, bool reducedMotion) {
    QColor on = t.colors.primaryContainer;
    on.setAlphaF(0.6);
    double amount = cell.highlighted ? 1 : 0;
    if (!reducedMotion && cell.highlightChangedMs >= 0) {
        // The clamp holds the end value once kTintMs is over, and the start value if nowMs lies
        // before the change.
        const double progress =
            std::clamp(double(nowMs - cell.highlightChangedMs) / double(FriendsGridKind::kTintMs), 0.0, 1.0);
        amount = cell.highlighted ? progress : 1 - progress;
    }
    on.setAlphaF(on.alphaF() * amount);
    return on;
}

}  // namespace

// Packs the hit into decimal digits: hundreds for the column, tens for the part, units for the
// action. Action 2 in column 1 is 100 + 50 + 2 = 152. The action index has one digit, so it must
// stay below 10, and the order of Part's enumerators is part of the code. The default action of -1
// is stored as 0.
int FriendHit::encode(int column, Part part, int action) {
    return column * 100 + int(part) * 10 + std::max(0, action);
}

// Reverses encode: 152 gives column 1, Part::action and action 2, while 130 gives the menu of
// column 1 with action -1. A negative code, which hitTest returns for a miss, becomes a hit with
// Part::none.
FriendHit FriendHit::of(int part) {
    FriendHit hit;
    if (part < 0) {
        return hit;
    }
    hit.column = part / 100;
    hit.part = Part((part % 100) / 10);
    hit.action = hit.part == Part::action ? part % 10 : -1;
    return hit;
}

// 879 gives one column and 880 two. Widths below 440 still give one, so the result can be used as
// a divisor and as a step.
int friendColumns(double width) {
    return std::clamp(int(std::floor(width / kMinCell)), 1, 2);
}

// Five cells in two columns make rows of 2, 2 and 1. Each row keeps the full column count, so that
// a lone last card is as wide as those above it. `columns` must be at least 1, or the loop would
// not advance.
QList<std::shared_ptr<const FriendsGridRow>> inGridRows(const QList<FriendCell>& cells, int columns) {
    QList<std::shared_ptr<const FriendsGridRow>> rows;
    for (qsizetype i = 0; i < cells.size(); i += columns) {
        auto row = std::make_shared<FriendsGridRow>();
        row->cells = cells.mid(i, columns);
        row->columns = columns;
        rows.append(row);
    }
    return rows;
}

// The pointers are kept but not owned and have to outlive this object. Painting checks pictures,
// dressed and list for null and then does without what they provide.
FriendsGridKind::FriendsGridKind(PeoplePictures* pictures, bool reducedMotion, DressedRows* dressed,
                                 const QWidget* list)
    : pictures_(pictures), reducedMotion_(reducedMotion), dressed_(dressed), list_(list) {}

QMargins FriendsGridKind::overhang(const PaintedRow&, const PaintedRowLayout&) const {
    // A dressed avatar's border and effect reach past its box (0.75 r + 6).
    if (!dressed_) {
        return {};
    }
    // Above and below it may reach into the neighbouring rows; the card leaves room beside it.
    const int reach = int(std::ceil(cosmetics::AvatarDecoration::reach(kAvatar / 2) - kMargin - kPadding));
    return reach > 0 ? QMargins(0, reach, 0, reach) : QMargins();
}

// Measured at the smallest two-column cell width, so it is an estimate: a body or buttons may wrap
// differently at the real width. The binding height comes from layout.
double FriendsGridKind::cellHeight(const FriendCell& cell) {
    return geometryOf(cell, kMinCell).height;
}

std::shared_ptr<PaintedRowLayout> FriendsGridKind::layout(const PaintedRow& row,
                                                          const RowLayoutContext& c) const {
    const auto& grid = dataAs<FriendsGridRow>(row);
    auto l = std::make_shared<GridLayout>();
    // Divides by the row's column count, not by the number of its cells. The lower bound of 1
    // guards the division.
    l->cellWidth = double(c.width) / std::max(1, grid.columns);
    for (const FriendCell& cell : grid.cells) {
        l->cells.append(geometryOf(cell, l->cellWidth));
        l->height = std::max(l->height, l->cells.last().height);
    }
    return l;
}

// Follows the tallest cell, with 80 as the least, and leaves the given width out of account.
double FriendsGridKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& grid = dataAs<FriendsGridRow>(row);
    double h = 80;
    for (const FriendCell& cell : grid.cells) {
        h = std::max(h, cellHeight(cell));
    }
    return h;
}

// Reports movement only while a family card's tint is fading, as no other card draws one. The
// limit is the same kTintMs that tintOf uses; a shorter one here could end the repaints before the
// tint has settled.
bool FriendsGridKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64 nowMs) const {
    if (reducedMotion_) {
        return false;
    }
    for (const FriendCell& cell : dataAs<FriendsGridRow>(row).cells) {
        if (cell.family && cell.highlightChangedMs >= 0 && nowMs - cell.highlightChangedMs < kTintMs) {
            return true;
        }
    }
    return false;
}

// Tests the small targets before the card that encloses them, because the first match wins. A
// disabled button returns -1 instead of falling through, so that a click on it does not act as a
// click on the card.
int FriendsGridKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    const auto& grid = dataAs<FriendsGridRow>(row);
    // The layout must be one that layout made for this same row: the cell, its geometry and its
    // actions are matched by index alone.
    const auto& l = static_cast<const GridLayout&>(layout);
    const int column = int(local.x() / std::max(1.0, l.cellWidth));
    // The last row can have fewer cells than columns, and its empty places hit nothing.
    if (column < 0 || column >= grid.cells.size()) {
        return -1;
    }
    const FriendCell& cell = grid.cells[column];
    const Geometry& g = l.cells[column];
    const QPointF p(local.x() - column * l.cellWidth, local.y());
    for (int i = 0; i < g.actions.size(); ++i) {
        if (g.actions[i].contains(p)) {
            return cell.actions[i].enabled ? FriendHit::encode(column, FriendHit::Part::action, i) : -1;
        }
    }
    // A trailing icon is skipped here, which lets clicks on it go on to the card test.
    if (!g.trailing.isEmpty() && g.trailing.contains(p) && !cell.trailingIcon) {
        if (cell.trailing && !cell.trailing->enabled) {
            return -1;
        }
        return FriendHit::encode(column, cell.menu ? FriendHit::Part::menu : FriendHit::Part::trailing);
    }
    if (cell.avatarTappable && g.avatar.contains(p)) {
        return FriendHit::encode(column, FriendHit::Part::avatar);
    }
    if (g.card.contains(p)) {
        return cell.tappable ? FriendHit::encode(column, FriendHit::Part::card) : -1;
    }
    return -1;
}

void FriendsGridKind::paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
                            const RowPaintContext& c) const {
    const auto& grid = dataAs<FriendsGridRow>(row);
    const auto& l = static_cast<const GridLayout&>(layout);
    DressedRowTime time;
    // Without dressed rows or a list there is no clock scope to look up, and it stays null.
    time.scope = dressed_ && list_ ? CosmeticClockScope::of(list_) : nullptr;
    time.pixelRatio = c.pixelRatio;
    for (int column = 0; column < grid.cells.size(); ++column) {
        // Copied for each cell, since a nameplate may replace the inks below and the next card
        // must start from the plain tokens.
        ZtTokens t = *c.tokens;
        const FriendCell& cell = grid.cells[column];
        const Geometry& g = l.cells[column];
        p.save();
        p.translate(column * l.cellWidth, 0);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = t.borderRadius(12);
        // Flat with an outline in a light theme, slightly raised without one in a dark theme.
        if (t.isDark()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 60));
            // A translucent copy shifted down by 1.5 shows below the card as its shadow.
            p.drawRoundedRect(g.card.translated(0, 1.5), radius, radius);
            p.setBrush(t.colors.surface);
            p.drawRoundedRect(g.card, radius, radius);
        } else {
            p.setPen(QPen(t.colors.line, 1));
            p.setBrush(t.colors.surface);
            p.drawRoundedRect(g.card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        if (cell.family) {
            // The tint goes over the surface and under the texts, so it never dulls them.
            const QColor tint = tintOf(cell, t, c.nowMs, reducedMotion_);
            if (tint.alpha() > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(tint);
                p.drawRoundedRect(g.card, radius, radius);
            }
        }
        // The content lies on the person's nameplate and reads in its inks.
        std::optional<QColor> chip;
        if (dressed_ && cell.nameplateUserId && !cell.family) {
            const WornLook worn = dressed_->wornBy(*cell.nameplateUserId);
            NameplateArt* art = worn.nameplate ? dressed_->plateOf(worn.nameplate) : nullptr;
            // Tokens and chip change only once the plate has really been painted; otherwise the
            // texts would wear inks meant for art that is not there.
            if (art && dressed_->paintNameplate(p, g.card, *cell.nameplateUserId, radius, time)) {
                t = NameplateDecoration::inkedTokens(t, *art);
                chip = NameplateDecoration::chipOf(*art, false);
            }
        }
        // Laid over the nameplate too, but below the avatar and texts, and built from the plate's
        // ink where there is one.
        if (c.hovered && cell.tappable) {
            QColor hover = t.colors.ink;
            hover.setAlphaF(0.04);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(g.card, radius, radius);
        }

        if (cell.family) {
            // The recipient's character top right, the sender's bottom left, ringed in the surface colour.
            const double side = 36;
            // In the 56 wide box the two 36 wide faces overlap by 16 each way. The sender comes
            // second in the loop, so its face and ring lie over the recipient's.
            const QRectF to(g.avatar.right() - side, g.avatar.top(), side, side);
            const QRectF from(g.avatar.left(), g.avatar.bottom() - side, side, side);
            for (const auto& [box, name, picture] :
                 {std::tuple{to, cell.toCharacter, cell.toCharacterPicture},
                  std::tuple{from, cell.fromCharacter, cell.fromCharacterPicture}}) {
                p.setPen(Qt::NoPen);
                p.setBrush(t.colors.surface);
                p.drawEllipse(box.adjusted(-2, -2, 2, 2));
                const QImage image = picture && pictures_ ? pictures_->picture(*picture, side) : QImage();
                paintFace(p, box, name, &image, t);
            }
        } else {
            // With no picture, or no picture source, the image is null and paintFace is left with
            // the name.
            const QImage image =
                cell.picture && pictures_ ? pictures_->picture(*cell.picture, g.avatar.width()) : QImage();
            // Holds references to this iteration's geometry, image and tokens, so it must not be
            // kept beyond it.
            const auto face = [&](QPainter& painter) { paintFace(painter, g.avatar, cell.name, &image, t); };
            if (dressed_ && cell.dressedAvatar && !cell.userId.isEmpty()) {
                dressed_->paintAvatar(p, g.avatar, cell.userId, g.avatar.width() / 2, time, face);
            } else {
                face(p);
            }
        }

        p.setFont(nameFont());
        p.setPen(t.colors.ink);
        p.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont()).elidedText(cell.name, Qt::ElideRight, g.name.width()));
        p.setFont(smallFont());
        if (cell.family) {
            // Calls the same function as geometryOf, so entry i belongs to the rectangle
            // g.lines[i].
            const QStringList lines = familyLines(cell);
            for (int i = 0; i < g.lines.size(); ++i) {
                p.setPen(i == 0 ? t.colors.inkMuted : t.colors.primary);
                p.setFont(smallFont(i == 0 ? 13 : 12));
                p.drawText(g.lines[i], Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines[i]);
            }
        } else if (!cell.subtitle.isEmpty()) {
            p.setPen(t.colors.inkMuted);
            p.drawText(
                g.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(smallFont()).elidedText(cell.subtitle, Qt::ElideRight, g.subtitle.width()));
        }
        for (int i = 0; i < g.actions.size(); ++i) {
            paintButton(p, g.actions[i], cell.actions[i], t, chip);
        }
        if (cell.trailing) {
            paintButton(p, g.trailing, *cell.trailing, t, chip);
        } else if (cell.menu) {
            paintGlyph(p, Glyph::moreVert, g.trailing.adjusted(8, 8, -8, -8), t.colors.inkMuted);
        } else if (cell.trailingIcon) {
            paintGlyph(p, *cell.trailingIcon, g.trailing.adjusted(8, 8, -8, -8), t.colors.inkMuted);
        }
        p.restore();
    }
}

// ---- Labels and text lines ----

std::shared_ptr<PaintedRowLayout> FriendsLabelKind::layout(const PaintedRow&, const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    l->height = 36;
    return l;
}

void FriendsLabelKind::paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
                             const RowPaintContext& c) const {
    const auto& label = dataAs<FriendsLabelRow>(row);
    const ZtTokens& t = *c.tokens;
    QFont f = smallFont(13);
    f.setWeight(QFont::DemiBold);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(f);
    p.setPen(t.colors.inkMuted);
    // With the height of 36 set in layout this spans 8 to 32, so the texts and the pill centre on
    // 20.
    const QRectF text(12, 8, c.width - 24, layout.height - 12);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label.title);
    if (label.count) {
        // Measured in the title's own semibold font; a lighter one would place the pill too close
        // to the title.
        const double x = 12 + QFontMetricsF(f).horizontalAdvance(label.title) + 8;
        const QString n = QString::number(*label.count);
        // At least 22 wide, a little more than its height of 20, so that a single digit does not
        // make it narrower than it is high.
        const double w = std::max(22.0, QFontMetricsF(smallFont(12)).horizontalAdvance(n) + 12);
        const QRectF pill(x, text.center().y() - 10, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.surfaceMuted);
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(smallFont(12));
        p.setPen(t.colors.inkMuted);
        p.drawText(pill, Qt::AlignCenter, n);
    }
    p.restore();
}

// Empty text makes a plain spacer of exactly `height`. Otherwise `height` is a minimum, and the
// wrapped text with 20 of vertical room can exceed it: a text 34 high in a row asking for 40 gives
// 54. The width less 24 must match the box that paint draws into.
std::shared_ptr<PaintedRowLayout> FriendsTextKind::layout(const PaintedRow& row,
                                                          const RowLayoutContext& c) const {
    const auto& text = dataAs<FriendsTextRow>(row);
    auto l = std::make_shared<PaintedRowLayout>();
    if (text.text.isEmpty()) {
        l->height = text.height;
    } else {
        const QRectF bound =
            QFontMetricsF(smallFont(14))
                .boundingRect(QRectF(0, 0, std::max(40, c.width - 24), 1000), Qt::TextWordWrap, text.text);
        l->height = std::max(text.height, bound.height() + 20);
    }
    return l;
}

void FriendsTextKind::paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
                            const RowPaintContext& c) const {
    const auto& text = dataAs<FriendsTextRow>(row);
    if (text.text.isEmpty()) {
        return;
    }
    p.save();
    p.setFont(smallFont(14));
    p.setPen(c.tokens->colors.inkMuted);
    p.drawText(QRectF(12, 0, c.width - 24, layout.height),
               (text.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap,
               text.text);
    p.restore();
}

}  // namespace zt
