/*
 * Lays out and paints two kinds of row for a painted list: a letter heading and a line of
 * character cards. The static row() functions pair data with a kind number; layout() turns that
 * data and the given width into boxes, elided texts and pictures, and paint(), hitTest(),
 * overhang() and wornRects() read them back by card index. Data and layout must therefore belong
 * to the same row, as the layout is cast to its concrete type unchecked. Tints and picture fades
 * are worked out from the time passed in, and movingAt() tells while they still run.
 */
#include "features/character/presentation/list/characters_list_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/cosmetics/nameplate_art.h"
#include "core/images/instant_image.h"
#include "core/theme/color_utils.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/kept_pixels.h"
#include "core/widgets/painted_list.h"
#include "features/character/presentation/widgets/character_row_parts.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/image_cache/decoded_image.h"

namespace zt {

namespace {

constexpr double kPad = 12;
// Half of this is the 20 in kAvatarReach, so the two have to change together.
constexpr double kAvatar = 40;
constexpr double kMenu = 36;
constexpr double kNameHeight = 20;
constexpr double kLineHeight = 18;

// What a card's face shows, for its kept image: the picture shown and how, or the initial.
quint64 faceLook(const CharacterCard& card, const InstantImagePaint* picture, qint64 nowMs, const ZtTokens& tokens) {
    // Whatever changes the drawn face must be folded in here, or the kept image of the old face
    // would go on being shown.
    quint64 look = qHash(card.name);
    if (picture) {
        const auto& shown = picture->shown();
        look = foldLook(look, quint64(quintptr(shown.get())));
        // The cache key of the first frame tells apart new pixels held by the same object; with no
        // picture or no frames yet, a plain 0 stands in.
        look = foldLook(look, shown && !shown->frames.isEmpty() ? quint64(shown->frames.first().cacheKey()) : 0);
        // The opacity goes in bit for bit, so two steps of a fade never share an image however
        // close they are.
        look = foldLook(look, std::bit_cast<quint64>(picture->opacityAt(nowMs)));
        // The flags are packed side by side: failed in bit 0, deferred from bit 1, fade from bit
        // 2. Failed and deferred together give 3.
        look = foldLook(look, quint64(picture->failed()) | quint64(picture->deferred()) << 1 |
                                  quint64(picture->fade()) << 2);
    }
    // The colours are part of the key so that a theme change gives a new image.
    return foldColors(look, {tokens.colors.primary, tokens.colors.primaryContainer, tokens.colors.onPrimary,
                             tokens.colors.onPrimaryContainer, tokens.colors.secondary, tokens.colors.onSecondary,
                             tokens.colors.surface, tokens.colors.ink, tokens.colors.inkMuted});
}
constexpr double kRadius = 12;

// layout() measures with 15 px bold and 13 px normal, and paint() draws with the same pair; if
// they part, texts elided to fit no longer do.
QFont fontOf(int px, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// At most `maxLines` lines of `text` at `width`, the last one elided when the text goes on.
QStringList clampLines(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    // A cell too narrow for any text gives no lines, and so adds no description height to the
    // card.
    if (text.isEmpty() || width <= 0) {
        return lines;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const bool last = lines.size() == maxLines - 1;
        // On the last allowed line, text left over means eliding from this line's start to the end
        // of the string. With 50 characters and a second line that starts at 30, a length of 20
        // reaches the end and is kept whole, while a length of 15 is elided.
        if (last && line.textStart() + line.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        } else {
            // The wrapped line may carry the space it broke at, which trimming drops.
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

// Boxes are in row coordinates; the name, description and folder line are already cut to the
// width, so painting measures no text again.
struct CardLayout {
    QRectF box;
    QRectF avatar;
    QRectF menu;
    QString name;
    QStringList description;
    QString folderLine;
};

struct CardsLayout : PaintedRowLayout {
    QList<CardLayout> cards;
    QList<std::shared_ptr<InstantImagePaint>> pictures;  // one per card; null: the initial
};

// Strength of the primary tint, 0 to 1, at a moment. 100 ms after the change t is 0.25, which
// gives 0.25 for a card being tinted and 0.75 for one losing its tint. The clamp holds the end
// value after the fade and the start value if the clock reads earlier than the change.
double tintAt(const CharacterCard& card, qint64 nowMs) {
    if (card.tintChangedMs < 0) {
        return card.tinted ? 1 : 0;
    }
    const double t = std::clamp(double(nowMs - card.tintChangedMs) / CharacterCardsRow::kTintMs, 0.0, 1.0);
    return card.tinted ? t : 1 - t;
}

}  // namespace

PaintedRow CharacterLetterHeader::row(const QString& key, QString letter, double height) {
    auto data = std::make_shared<CharacterLetterHeaderData>();
    data->letter = std::move(letter);
    data->height = height;
    return PaintedRow{key, kKind, data};
}

// The height comes ready made in the row's data, so the width plays no part and nothing is
// measured.
std::shared_ptr<PaintedRowLayout> CharacterLetterHeaderKind::layout(const PaintedRow& row,
                                                                    const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    l->height = dataAs<CharacterLetterHeaderData>(row).height;
    return l;
}

void CharacterLetterHeaderKind::paint(QPainter& painter, const PaintedRow& row,
                                      const PaintedRowLayout& layout, const RowPaintContext& context) const {
    const auto& d = dataAs<CharacterLetterHeaderData>(row);
    painter.setFont(fontOf(14, QFont::Bold));
    painter.setPen(context.tokens->colors.primary);
    // The text starts 4 px inside the cards' left edge and is centred in what remains below an 8
    // px gap at the top.
    painter.drawText(QRectF(CharacterCardsRow::kSidePadding + 4, 8, context.width, layout.height - 8),
                     Qt::AlignLeft | Qt::AlignVCenter, d.letter);
}

PaintedRow CharacterCardsRow::row(const QString& key, std::shared_ptr<CharacterCardsRowData> data) {
    return PaintedRow{key, kKind, std::move(data)};
}

CharacterCardsRowKind::CharacterCardsRowKind(PaintedList* list, DressedRows* dressed,
                                             const DressedRowTicker* ticker)
    : list_(list), dressed_(dressed), ticker_(ticker) {}

// Works in two passes, because the cards of a row share one height: the first cuts the texts and
// finds the tallest card, the second places the boxes with that height.
std::shared_ptr<PaintedRowLayout> CharacterCardsRowKind::layout(const PaintedRow& row,
                                                                const RowLayoutContext& context) const {
    const auto& d = dataAs<CharacterCardsRowData>(row);
    auto l = std::make_shared<CardsLayout>();
    // At least one column, as the count divides the width below.
    const int columns = std::max(1, d.columns);
    const double left = CharacterCardsRow::kSidePadding + d.indent;
    const double usable = std::max(0.0, context.width - left - CharacterCardsRow::kSidePadding);
    // The width follows the column count, not the number of cards, so a lone card in the last row
    // is as wide as those above it. At width 720, no indent and 2 columns: usable is 720 - 16 - 16
    // = 688 and a cell is (688 - 12) / 2 = 338.
    const double cellWidth = std::max(0.0, (usable - CharacterCardsRow::kSpacing * (columns - 1)) / columns);
    const QFont nameFont = fontOf(15, QFont::Bold);
    const QFont smallFont = fontOf(13, QFont::Normal);
    double textHeight = kNameHeight;
    for (int i = 0; i < d.cards.size() && i < columns; ++i) {
        const CharacterCard& card = d.cards.at(i);
        CardLayout c;
        // Three paddings, the avatar and the menu come off the cell: 338 - 36 - 40 - 36 = 226.
        // paint() has 228 there, so the texts cut here fit. In a very narrow cell this goes below
        // zero, hence the clamps at the calls.
        const double textWidth = cellWidth - kPad * 3 - kAvatar - kMenu;
        c.name = QFontMetricsF(nameFont).elidedText(card.name, Qt::ElideRight, std::max(0.0, textWidth));
        if (card.folderName) {
            // The 20 px are the room paint() leaves for the folder glyph before the text.
            c.folderLine = QFontMetricsF(smallFont).elidedText(*card.folderName, Qt::ElideRight,
                                                               std::max(0.0, textWidth - 20));
        }
        c.description = clampLines(card.description, smallFont, textWidth, 2);
        // paint() adds up the same sum to centre the texts; a line added to one must be added to
        // the other, or the texts leave the card's middle.
        const double h = kNameHeight + (card.folderName ? kLineHeight : 0) +
                         kLineHeight * double(c.description.size()) + (c.description.isEmpty() ? 0 : 2);
        textHeight = std::max(textHeight, h);
        l->cards.append(c);
    }
    // A card with a name alone has 20 px of text, so the avatar decides: 24 + 40 = 64. With a
    // folder and two description lines the text is 20 + 18 + 36 + 2 = 76 and the card 100.
    const double height = kPad * 2 + std::max(kAvatar, textHeight);
    for (int i = 0; i < l->cards.size(); ++i) {
        CardLayout& c = l->cards[i];
        c.box = QRectF(left + i * (cellWidth + CharacterCardsRow::kSpacing), 4, cellWidth, height);
        c.avatar = QRectF(c.box.left() + kPad, c.box.top() + (height - kAvatar) / 2, kAvatar, kAvatar);
        c.menu = QRectF(c.box.right() - kPad / 2 - kMenu, c.box.top() + (height - kMenu) / 2, kMenu, kMenu);
        // Appended for every card, even when the result is null, so that a picture keeps its
        // card's index.
        l->pictures.append(
            characterRowPicture(list_, d.cards.at(i).avatarUrl, kAvatar, context.pixelRatio, row.key));
    }
    // The boxes start at 4, so 8 more leaves 4 px free above and below, and 8 px between cards of
    // neighbouring rows.
    l->height = height + 8;
    return l;
}

// The layout must be one that this delegate's layout() made, because the cast is not checked. A
// cell outside the row, such as the -1 from cellOf(), gives an empty rectangle.
QRectF CharacterCardsRowKind::cardBox(const PaintedRowLayout& layout, int cell) {
    const auto& l = static_cast<const CardsLayout&>(layout);
    return cell >= 0 && cell < l.cards.size() ? l.cards.at(cell).box : QRectF();
}

QRectF CharacterCardsRowKind::menuBox(const PaintedRowLayout& layout, int cell) {
    const auto& l = static_cast<const CardsLayout&>(layout);
    return cell >= 0 && cell < l.cards.size() ? l.cards.at(cell).menu : QRectF();
}

void CharacterCardsRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                  const RowPaintContext& context) const {
    const auto& d = dataAs<CharacterCardsRowData>(row);
    const auto& l = static_cast<const CardsLayout&>(layout);
    const ZtTokens& tokens = *context.tokens;
    painter.setRenderHint(QPainter::Antialiasing);
    const DressedRowTime time = ticker_ != nullptr ? ticker_->time() : DressedRowTime{};
    for (int i = 0; i < l.cards.size(); ++i) {
        const CardLayout& c = l.cards.at(i);
        const CharacterCard& card = d.cards.at(i);
        // A step of worn art repaints part of the row: the cards it does not reach keep their pixels.
        const QRectF reach =
            c.box.united(c.avatar.adjusted(-kAvatarReach, -kAvatarReach, kAvatarReach, kAvatarReach));
        // A null dirty area means a full paint, so nothing is skipped. The test comes before
        // save(), which keeps save and restore paired.
        if (!context.dirty.isNull() && !context.dirty.intersects(reach)) {
            continue;
        }
        painter.save();
        if (card.dimmed) {
            painter.setOpacity(0.35);
        }
        QPainterPath shape;
        shape.addRoundedRect(c.box, kRadius, kRadius);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        painter.drawPath(shape);
        if (card.nameplate) {
            const std::optional<double> seconds =
                ticker_ != nullptr ? time.seconds() : std::optional<double>(context.cosmeticSeconds);
            // A second save, so that the clip to the card's rounded shape ends with the plate;
            // otherwise it would cut off the avatar's border where it reaches past the card.
            painter.save();
            painter.setClipPath(shape);
            if (dressed_ != nullptr) {
                // The rows' helper keeps the plates baked for the cards' size.
                dressed_->paintPlate(painter, c.box, card.nameplate, kRadius, seconds, std::nullopt,
                                     context.pixelRatio, row.key);
            } else if (const std::unique_ptr<NameplateArt> own = nameplateArtFor(card.nameplate)) {
                // The plate is drawn from the origin with just a size, so the painter is moved to
                // the card first.
                painter.translate(c.box.topLeft());
                canvas::RasterCanvas canvas(painter);
                NameplatePainter(*own, seconds, kRadius, true, context.pixelRatio)
                    .paint(canvas, c.box.size());
            }
            painter.restore();
        }
        // Laid over the plate but under the avatar and the texts, which stay clear. Halfway
        // through a fade the alpha is 0.09.
        const double tint = tintAt(card, context.nowMs);
        if (tint > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(tokens.colors.primary, 0.18 * tint));
            painter.drawPath(shape);
        }
        if (context.hovered && !card.dimmed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(tokens.colors.ink, 0.03));
            painter.drawPath(shape);
        }
        // Avatar.
        const std::shared_ptr<InstantImagePaint>& picture = l.pictures.value(i);
        auto face = [&](QPainter& p) {
            paintCharacterFace(p, c.avatar, picture.get(), card.name, context.nowMs, tokens);
        };
        if (dressed_ != nullptr && (card.border || card.avatarEffect)) {
            // The face stands still between the border's moving passes: while its picture neither
            // fades nor plays, and the card is not dimmed (a faded piece blends otherwise than an
            // image of it), it is laid from its kept image at every step.
            const bool still = !card.dimmed && (!picture || !picture->moving(context.nowMs));
            dressed_->paintWornAvatar(painter, c.avatar, card.border, card.avatarEffect, kAvatar / 2, time,
                                      [&](QPainter& p) {
                                          // The opacity is asked of the painter handed in, which
                                          // need not be at full opacity even when the card is.
                                          if (!still || p.opacity() != 1.0) {
                                              face(p);
                                              return;
                                          }
                                          // The painter's font joins the key, so a face kept under
                                          // another font is not reused.
                                          const quint64 look = foldLook(
                                              faceLook(card, picture.get(), context.nowMs, tokens),
                                              qHash(p.font()));
                                          keptPixels().paint(p, c.avatar.adjusted(-2, -2, 2, 2), look, face);
                                      });
        } else {
            face(painter);
        }
        // Texts.
        double x = c.avatar.right() + kPad;
        const double textWidth = c.menu.left() - x - 4;
        // Centres this card's own texts in the shared height. In a 100 px box, 76 px of text start
        // 12 px down, while a neighbour with a name alone starts 40 px down.
        const double total = kNameHeight + (card.folderName ? kLineHeight : 0) +
                             kLineHeight * double(c.description.size()) + (c.description.isEmpty() ? 0 : 2);
        double y = c.box.top() + (c.box.height() - total) / 2;
        painter.setPen(tokens.colors.ink);
        painter.setFont(fontOf(15, QFont::Bold));
        painter.drawText(QRectF(x, y, textWidth, kNameHeight), Qt::AlignLeft | Qt::AlignVCenter, c.name);
        y += kNameHeight;
        painter.setFont(fontOf(13, QFont::Normal));
        if (card.folderName) {
            paintGlyph(painter, Glyph::folder, QRectF(x, y + 2, 14, 14), tokens.colors.inkMuted);
            painter.setPen(tokens.colors.inkMuted);
            painter.drawText(QRectF(x + 20, y, textWidth - 20, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             c.folderLine);
            y += kLineHeight;
        }
        if (!c.description.isEmpty()) {
            y += 2;
            painter.setPen(tokens.colors.inkMuted);
            for (const QString& line : c.description) {
                painter.drawText(QRectF(x, y, textWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                 line);
                y += kLineHeight;
            }
        }
        // The glyph is 20 px inside the 36 px area that takes the clicks.
        paintGlyph(painter, Glyph::moreVert, c.menu.adjusted(8, 8, -8, -8), tokens.colors.inkMuted);
        painter.restore();
    }
}

// Made at first use and shared by all rows of this delegate. A shared pointer lets the header do
// with a forward declaration of the type.
KeptPixels& CharacterCardsRowKind::keptPixels() const {
    if (!kept_)
        kept_ = std::make_shared<KeptPixels>();
    return *kept_;
}

// Static and without regard to whether a dressing helper exists, so the caller decides when to
// ask. A card with both a plate and a border gives two overlapping rectangles; the avatar's is 40
// + 2 * 21 = 82 px wide and high.
QList<QRectF> CharacterCardsRowKind::wornRects(const PaintedRow& row, const PaintedRowLayout& layout) {
    const auto& d = dataAs<CharacterCardsRowData>(row);
    const auto& l = static_cast<const CardsLayout&>(layout);
    QList<QRectF> rects;
    for (int i = 0; i < l.cards.size() && i < d.cards.size(); ++i) {
        const CharacterCard& card = d.cards.at(i);
        const CardLayout& c = l.cards.at(i);
        if (card.nameplate) {
            rects.append(c.box);
        }
        if (card.border || card.avatarEffect) {
            rects.append(c.avatar.adjusted(-kAvatarReach, -kAvatarReach, kAvatarReach, kAvatarReach));
        }
    }
    return rects;
}

// True while a further frame would look different. The tint counts up to 399 ms after its change;
// at 400 tintAt() has reached its end value and the row can rest.
bool CharacterCardsRowKind::movingAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                     qint64 nowMs) const {
    const auto& d = dataAs<CharacterCardsRowData>(row);
    for (const CharacterCard& card : d.cards) {
        if (card.tintChangedMs >= 0 && nowMs - card.tintChangedMs < CharacterCardsRow::kTintMs) {
            return true;
        }
    }
    const auto& l = static_cast<const CardsLayout&>(layout);
    return std::any_of(l.pictures.cbegin(), l.pictures.cend(),
                       [nowMs](const auto& p) { return p && p->moving(nowMs); });
}

QMargins CharacterCardsRowKind::overhang(const PaintedRow& row, const PaintedRowLayout& layout) const {
    // A worn border or effect may reach past the row above and below the avatar.
    const auto& d = dataAs<CharacterCardsRowData>(row);
    // Without the helper borders and effects are not drawn, so nothing can stick out.
    const bool worn = dressed_ != nullptr && std::any_of(d.cards.cbegin(), d.cards.cend(), [](const auto& c) {
                          return c.border || c.avatarEffect;
                      });
    if (!worn) {
        return {};
    }
    const auto& l = static_cast<const CardsLayout&>(layout);
    double top = 0;
    double bottom = 0;
    for (const CardLayout& c : l.cards) {
        // In a 64 px card the avatar begins 16 px below the row's top, so a reach of 21 sticks out
        // 5 px above and as much below. In a 100 px card it begins at 34, the difference is
        // negative and the 0 stays.
        top = std::max(top, kAvatarReach - c.avatar.top());
        bottom = std::max(bottom, c.avatar.bottom() + kAvatarReach - l.height);
    }
    return QMargins(0, int(std::ceil(top)), 0, int(std::ceil(bottom)));
}

// The menu lies inside the card's box, so it has to be tested first or it could never be hit. Cell
// 1 answers 4 for its menu and 3 for the rest of the card; the gaps between cards give -1.
int CharacterCardsRowKind::hitTest(const PaintedRow&, const PaintedRowLayout& layout, QPointF local) const {
    const auto& l = static_cast<const CardsLayout&>(layout);
    for (int i = 0; i < l.cards.size(); ++i) {
        if (l.cards.at(i).menu.contains(local)) {
            return CharacterCardsRow::menuPart(i);
        }
        if (l.cards.at(i).box.contains(local)) {
            return CharacterCardsRow::cardPart(i);
        }
    }
    return -1;
}

QString CharacterCardsRowKind::toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                         QPointF local) const {
    // Outside the cards the part is -1, which isMenu() rejects, so the tooltip is empty.
    const int part = hitTest(row, layout, local);
    return CharacterCardsRow::isMenu(part) ? dataAs<CharacterCardsRowData>(row).menuTooltip : QString();
}

std::optional<Qt::CursorShape> CharacterCardsRowKind::cursorAt(const PaintedRow& row,
                                                               const PaintedRowLayout& layout,
                                                               QPointF local) const {
    return hitTest(row, layout, local) >= 1 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

}  // namespace zt
