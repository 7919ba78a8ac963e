/*
 * Measures, draws and hit-tests the rows of a painted list of people. layout() does the text
 * measuring and fixes the rectangles in a RowGeometry, and paint() and hitTest() cast the layout
 * they are handed back to that type, so a row must be used with a layout this kind made. Painting
 * works in row coordinates from the top left and leaves the geometry unchanged. Note rows are
 * simpler: a fixed height and one centred line.
 */
#include "features/chat/presentation/settings/participant_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/friends/presentation/people_pictures.h"

namespace zt {

namespace {

constexpr double kPadX = 16;
constexpr double kPadY = 8;
constexpr double kGap = 12;
constexpr double kNameHeight = 20;
constexpr double kLineHeight = 16;
constexpr double kTagSize = 10;
constexpr double kTagSpacing = 4;
constexpr double kTagRunSpacing = 3;

QFont nameFont() {
    QFont f;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont smallFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

// lines and lineTexts grow together, one text per rectangle; tags keeps the order of the row's own
// tags, which paint() relies on when it reads names and colours by index.
struct RowGeometry : PaintedRowLayout {
    QRectF avatar;
    QRectF name;
    QRectF you;
    QList<QRectF> tags;
    QList<QRectF> lines;  // one or two lines of the small text
    QRectF menu;
    QStringList lineTexts;
};

}  // namespace

std::shared_ptr<PaintedRowLayout> ParticipantRowKind::layout(const PaintedRow& row,
                                                             const RowLayoutContext& context) const {
    const auto& p = dataAs<ParticipantRow>(row);
    auto g = std::make_shared<RowGeometry>();
    const double width = context.width;
    // A width of 360 gives text from x = 68 to 304 with a menu button and to 344 without one; the
    // floor of 40 keeps the text width positive in a very narrow list.
    const double right = width - kPadX - (p.menu ? kMenuSize + 4 : 0);
    const double left = kPadX + kAvatar + kGap;
    const double textWidth = std::max(40.0, right - left);
    double y = kPadY + 2;
    const QFontMetricsF nameMetrics(nameFont());
    double youWidth = 0;
    if (p.you) {
        // The 16 covers the 8 px gap after the name and 8 px of slack, so the label box is its
        // text plus 8.
        youWidth = QFontMetricsF(smallFont()).horizontalAdvance(p.youLabel) + 16;
    }
    // The label keeps its full width and the name gives way: its rectangle shrinks to what is
    // left, down to zero, and paint() elides the text to it.
    const double nameWidth = std::min(nameMetrics.horizontalAdvance(p.name) + 2, textWidth - youWidth);
    g->name = QRectF(left, y, std::max(0.0, nameWidth), kNameHeight);
    if (p.you) {
        g->you = QRectF(g->name.right() + 8, y + 1, youWidth - 8, kNameHeight - 2);
    }
    y += kNameHeight + 2;
    if (!p.tags.isEmpty()) {
        const QFont base;
        double x = left;
        const double tagHeight = RoleTag::sizeFor(QStringLiteral("M"), kTagSize, base).height();
        for (const ParticipantTag& tag : p.tags) {
            const QSizeF size = RoleTag::sizeFor(tag.name, kTagSize, base);
            const double w = std::min(size.width(), textWidth);
            // x > left keeps the first tag of a run from wrapping again, so a tag as wide as the
            // whole column gets one run and no empty run above it.
            if (x > left && x + w > left + textWidth) {
                x = left;
                y += tagHeight + kTagRunSpacing;
            }
            g->tags.append(QRectF(x, y, w, size.height()));
            x += w + kTagSpacing;
        }
        y += tagHeight + 3;
    }
    if (!p.line.isEmpty()) {
        // At most two lines, the second cut with an ellipsis.
        const QFontMetricsF metrics(smallFont());
        QString rest = p.line;
        for (int i = 0; i < 2 && !rest.isEmpty(); ++i) {
            QString shown;
            if (i == 1 || metrics.horizontalAdvance(rest) <= textWidth) {
                shown = metrics.elidedText(rest, Qt::ElideRight, textWidth);
                rest.clear();
            } else {
                // Break at the last space that fits.
                qsizetype cut = rest.size();
                // Steps back one space at a time until the start fits; a first word wider than the
                // column has no space to fall back to and loses one character at a time. The floor
                // of 1 below makes each pass consume something.
                while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > textWidth) {
                    const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                    cut = space > 0 ? space : cut - 1;
                }
                cut = std::max<qsizetype>(1, cut);
                shown = rest.left(cut);
                rest = rest.mid(cut).trimmed();
            }
            g->lineTexts.append(shown);
            g->lines.append(QRectF(left, y, textWidth, kLineHeight));
            y += kLineHeight;
        }
    }
    // A name alone ends at y = 32, so the avatar decides: 8 + 40 + 8 = 56. The text block is then
    // 22 high and moves down by (56 - 22) / 2 - 10 = 7. With one small line the block is 38 high
    // and the shift clamps to 0.
    const double bottom = std::max(y, kPadY + kAvatar) + kPadY;
    g->height = std::max(56.0, bottom);
    g->avatar = QRectF(kPadX, (g->height - kAvatar) / 2, kAvatar, kAvatar);
    if (p.menu) {
        // The box reaches 8 px into the side padding, so the glyph, drawn 8 px inside it, ends
        // exactly at the padding.
        g->menu = QRectF(width - kPadX - kMenuSize + 8, (g->height - kMenuSize) / 2, kMenuSize, kMenuSize);
    }
    // Centre a short text block beside the avatar.
    const double block = y - (kPadY + 2);
    const double shift = std::max(0.0, (g->height - block) / 2 - (kPadY + 2));
    if (shift > 0) {
        g->name.translate(0, shift);
        g->you.translate(0, shift);
        for (QRectF& r : g->tags) {
            r.translate(0, shift);
        }
        for (QRectF& r : g->lines) {
            r.translate(0, shift);
        }
    }
    return g;
}

// With dressing the reach is ceil(0.75 * 20 + 6) = 21 px above and below; without it, 0.
QMargins ParticipantRowKind::overhang(const PaintedRow&, const PaintedRowLayout&) const {
    // A dressed avatar's border and effect reach past its box (0.75 r + 6).
    const int reach = dressed_ ? int(std::ceil(0.75 * kAvatar / 2 + 6)) : 0;
    return QMargins(0, reach, 0, reach);
}

// A guess that needs no font metrics: 56 is the true minimum of layout(), and 72 allows for a run
// of tags.
double ParticipantRowKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& p = dataAs<ParticipantRow>(row);
    return p.tags.isEmpty() ? 56 : 72;
}

int ParticipantRowKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const {
    const auto& p = dataAs<ParticipantRow>(row);
    const auto& g = static_cast<const RowGeometry&>(layout);
    if (local.y() < 0 || local.y() >= g.height) {
        return -1;
    }
    // The target is 4 px larger on each side than the 36 px box, 44 px in all; the rest of the row
    // answers 0.
    if (p.menu && g.menu.adjusted(-4, -4, 4, 4).contains(local)) {
        return kMenuPart;
    }
    return 0;
}

void ParticipantRowKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                               const RowPaintContext& context) const {
    const auto& p = dataAs<ParticipantRow>(row);
    const auto& g = static_cast<const RowGeometry&>(layout);
    // A copy, since a nameplate replaces the tokens with its own inks for this row alone.
    ZtTokens t = *context.tokens;
    painter.save();
    // Someone the viewer has not blocked: the row on their nameplate, in its inks, and their avatar in
    // their border and effect.
    const bool dressed = dressed_ && !p.blocked && !p.userId.isEmpty();
    DressedRowTime time;
    time.scope = dressed && list_ ? CosmeticClockScope::of(list_) : nullptr;
    time.pixelRatio = context.pixelRatio;
    if (dressed) {
        const WornLook worn = dressed_->wornBy(p.userId);
        NameplateArt* art = worn.nameplate ? dressed_->plateOf(worn.nameplate) : nullptr;
        // The tokens change only after paintNameplate() reported success; otherwise the plate's
        // inks would land on the plain ground.
        if (art && dressed_->paintNameplate(painter, QRectF(0, 0, context.width, g.height), p.userId,
                                            t.borderRadius(12), time)) {
            t = NameplateDecoration::inkedTokens(t, *art);
        }
    }
    // Laid over the nameplate but under the face and the text, in the ink chosen above.
    if (context.hovered || context.current) {
        QColor hover = t.colors.ink;
        hover.setAlphaF(context.pressed ? 0.08 : 0.04);
        painter.fillRect(QRectF(0, 0, context.width, g.height), hover);
    }
    const QImage picture = (pictures_ && p.picture && !p.picture->isEmpty())
                               ? pictures_->picture(*p.picture, ParticipantRowKind::kAvatar)
                               : QImage();
    const auto face = [&](QPainter& on) { paintFace(on, g.avatar, p.name, &picture, t); };
    if (dressed) {
        dressed_->paintAvatar(painter, g.avatar, p.userId, g.avatar.width() / 2, time, face);
    } else {
        face(painter);
    }

    QFont name = nameFont();
    name.setStrikeOut(p.blocked);
    painter.setFont(name);
    painter.setPen(p.blocked ? t.colors.inkMuted : t.colors.ink);
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(name).elidedText(p.name, Qt::ElideRight, g.name.width()));
    if (p.you) {
        painter.setFont(smallFont());
        painter.setPen(t.colors.primary);
        painter.drawText(g.you, Qt::AlignLeft | Qt::AlignVCenter, p.youLabel);
    }
    const QFont base;
    // Bounded by both lists, so a row whose tags changed since its layout is not read out of
    // range.
    for (int i = 0; i < g.tags.size() && i < p.tags.size(); ++i) {
        RoleTag::paint(painter, g.tags[i], p.tags[i].name, kTagSize, p.tags[i].fill, t.colors.ink, base);
    }
    painter.setFont(smallFont());
    painter.setPen(p.lineIsError ? t.colors.danger : t.colors.inkMuted);
    for (int i = 0; i < g.lines.size(); ++i) {
        painter.drawText(g.lines[i], Qt::AlignLeft | Qt::AlignVCenter, g.lineTexts.value(i));
    }
    if (p.menu) {
        paintGlyph(painter, Glyph::moreVert, g.menu.adjusted(8, 8, -8, -8), t.colors.inkMuted);
    }
    painter.restore();
}

std::shared_ptr<PaintedRowLayout> ParticipantNoteKind::layout(const PaintedRow&,
                                                              const RowLayoutContext&) const {
    auto l = std::make_shared<PaintedRowLayout>();
    l->height = 40;
    return l;
}

void ParticipantNoteKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                const RowPaintContext& context) const {
    const auto& note = dataAs<ParticipantNoteRow>(row);
    painter.save();
    painter.setFont(smallFont());
    painter.setPen(note.error ? context.tokens->colors.danger : context.tokens->colors.inkMuted);
    const QRectF box(kPadX, 0, context.width - 2 * kPadX, layout.height);
    painter.drawText(box, Qt::AlignCenter,
                     QFontMetricsF(smallFont()).elidedText(note.text, Qt::ElideRight, box.width()));
    painter.restore();
}

}  // namespace zt
