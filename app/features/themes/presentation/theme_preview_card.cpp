/*
 * Draws a tappable card that previews a theme: a small mock screen in the theme's own colours
 * above a text strip with its name and a price, label or check mark. The constructor fixes the
 * data, and painting works from it and the current text scale. One scale test decides whether the
 * status sits beside the name or on a second line, and both the height calculation and the painter
 * follow it. Width helpers reserve room for the status first and give the name the rest. Mouse and
 * keyboard activation end in the same callback, and a separate function turns the selected theme
 * id into display text.
 */
#include "features/themes/presentation/theme_preview_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/layout/text_scale.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "features/shop/presentation/shop_parts.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ThemePreviewCard::ThemePreviewCard(ThemeSpec theme, ThemeCardStatus status, QString statusLabel,
                                   std::optional<int> price, bool selected, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent),
      theme_(std::move(theme)),
      status_(status),
      statusLabel_(std::move(statusLabel)),
      price_(price),
      selected_(selected),
      onTap_(std::move(onTap)) {
    // Reads the member, because the parameter of the same purpose has already been moved from.
    setObjectName(u"theme-"_s + theme_.id);
    setCursor(Qt::PointingHandCursor);
    // Focus arrives through the Tab key but not through a click, so keyboard users can reach the
    // card.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(semanticLabel());
    // The hidden child carries nothing but an object name, which makes the stacked layout
    // discoverable by a child lookup. It reflects the scale at construction, whereas painting
    // tests the scale again.
    if (stacked()) {
        auto* marker = new QWidget(this);
        marker->setObjectName(u"theme-card-stacked"_s);
        marker->hide();
    }
}

// The switch happens at a text scale of 1.3: 1.2 gives 12 and stays on one line, 1.3 gives 13 and
// stacks.
bool ThemePreviewCard::stacksStatus(double textScale) {
    return 10 * textScale >= 13;
}

// Extra height the text strip needs compared with scale 1. At 1.5 the name line grows by 10 and
// the stacked status adds 24 + 2, giving 36; at 1 or below the result is 0. These terms mirror
// nameLine and statusLine in paintEvent, so change them together or the miniature loses or gains
// height.
double ThemePreviewCard::stackedExtra(double textScale) {
    const auto s = [textScale](double x) { return x * textScale; };
    double extra = std::max(0.0, 20 * s(14) / 14 - 20);
    if (stacksStatus(textScale)) {
        extra += std::max(16.0, 16 * s(11) / 11) + 2;
    }
    return extra;
}

// Asks the parent when there is one, since the constructor calls this before the card is fully set
// up.
bool ThemePreviewCard::stacked() const {
    return stacksStatus(TextScale::of(parentWidget() ? parentWidget() : this));
}

// A locked theme is announced with its price, a missing price counting as 0; the other states use
// the supplied label.
QString ThemePreviewCard::semanticLabel() const {
    const QString tail =
        status_ == ThemeCardStatus::locked ? QString::number(price_.value_or(0)) : statusLabel_;
    return theme_.name + u", "_s + tail;
}

void ThemePreviewCard::paintMiniature(QPainter& painter, const QRectF& box, const ThemeSpec& theme) {
    const ThemeColors& c = theme.colors;
    painter.save();
    // Within the card's rounded clip: replacing it would square the header's top corners.
    painter.setClipRect(box, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.fillRect(box, c.bg);
    QLinearGradient brand(box.topLeft(), box.topRight());
    // The fallback guarantees at least two stops, so the division by size - 1 below cannot be by
    // zero. Three colours land at 0, 0.5 and 1.
    const QList<QColor> stops =
        theme.brand.size() >= 2 ? theme.brand : QList<QColor>{c.primary, c.primaryContainer};
    for (qsizetype i = 0; i < stops.size(); ++i) {
        brand.setColorAt(double(i) / double(stops.size() - 1), stops.at(i));
    }
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), 22), brand);
    const double r = 7 * theme.radiusScale;
    painter.setPen(Qt::NoPen);
    const double gap = 8;
    double y = box.top() + 22 + gap;
    // Draws one bar and moves y, captured by reference, down 20 for the next, so call order sets
    // the vertical order. In a box 120 wide, 104 remains between the gaps and a fraction of 0.7
    // gives 72.8.
    const auto bar = [&](double fraction, bool right, const QColor& colour) {
        const double w = (box.width() - 2 * gap) * fraction;
        const double x = right ? box.right() - gap - w : box.left() + gap;
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, y, w, 14), r, r);
        y += 14 + 6;
    };
    bar(0.7, false, c.bubbleIc);
    bar(0.6, true, c.primaryContainer);
    bar(0.5, false, c.bubbleNarrator);
    // Painted after the bars so it covers them when space is short: the last bar ends 84 below the
    // top, so they overlap in boxes lower than 102.
    const QRectF nav(box.left(), box.bottom() - 18, box.width(), 18);
    painter.fillRect(nav, c.navBar);
    painter.setBrush(c.primary);
    const double pr = 5 * theme.radiusScale;
    painter.drawRoundedRect(QRectF(nav.center().x() - 22, nav.center().y() - 4.5, 44, 9), pr, pr);
    painter.restore();
}

QFont ThemePreviewCard::nameFont(double scale) const {
    QFont result = font();
    // Qt rejects pixel sizes of zero or less, hence the floor of 1 for tiny scales.
    result.setPixelSize(std::max(1, int(std::lround(14 * scale))));
    result.setBold(true);
    return result;
}

QFont ThemePreviewCard::statusFont(double scale) const {
    QFont result = font();
    result.setPixelSize(std::max(1, int(std::lround(11 * scale))));
    return result;
}

// Width the status takes beside the name, limited to cap. It must measure the same fonts and glyph
// sizes that paintEvent draws with.
double ThemePreviewCard::statusWidth(double scale, double cap) const {
    double width = 0;
    switch (status_) {
        case ThemeCardStatus::locked: {
            QFont bold = statusFont(scale);
            bold.setBold(true);
            const int glyph = int(std::lround(12 * scale));
            // Two glyphs, a gap of 2 after each, then the bold price; at scale 1 that is 28 plus
            // the digits.
            width = 2 * glyph + 4 + QFontMetrics(bold).horizontalAdvance(QString::number(price_.value_or(0)));
            break;
        }
        case ThemeCardStatus::owned:
            width = QFontMetrics(statusFont(scale)).horizontalAdvance(statusLabel_);
            break;
        case ThemeCardStatus::inUse:
            width = int(std::lround(16 * scale));
            break;
    }
    return std::min(width, cap);
}

// Text width inside the border and the 10 pixel padding on both sides, equal to textBox in
// paintEvent. A card 160 wide gives 138, or 135 when selected because of the thicker border.
double ThemePreviewCard::lineWidth() const {
    const double border = selected_ ? 2.5 : 1.0;
    return width() - 2 * border - 20;
}

double ThemePreviewCard::nameWidth() const {
    const double scale = TextScale::of(this);
    const double line = lineWidth();
    if (stacksStatus(scale)) {
        return line;
    }
    // Capping the status at half the line matches the right half that paintEvent gives it. With a
    // line of 138 and a 16 pixel check mark, the name gets 138 - 16 - 8 = 114.
    return std::max(0.0, line - statusWidth(scale, line / 2) - 8);
}

void ThemePreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const double scale = TextScale::of(this);
    const double border = selected_ ? 2.5 : 1.0;
    const double radius = tokens.borderRadius(16);
    // A pen stroke is centred on its path, so insetting by half the border keeps the whole stroke
    // inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.surface);
    painter.drawRoundedRect(outer, radius, radius);

    const QFont nameFont = this->nameFont(scale);
    const QFont statusFont = this->statusFont(scale);
    const double nameLine = 20 * scale;
    const bool stack = stacksStatus(scale);
    const double statusLine = stack ? std::max(16.0, 16 * scale) + 2 : 0;
    // Height reserved for text at the bottom: 36 at scale 1, and 8 + 30 + 26 + 8 = 72 at 1.5.
    const double strip = 8 + nameLine + statusLine + 8;

    // The miniature fills what the strip leaves, clipped to the inner corners.
    const QRectF inner = QRectF(rect()).adjusted(border, border, -border, -border);
    QPainterPath clip;
    const double innerRadius = std::max(0.0, radius - border);
    clip.addRoundedRect(inner, innerRadius, innerRadius);
    painter.save();
    painter.setClipPath(clip);
    paintMiniature(painter,
                   QRectF(inner.left(), inner.top(), inner.width(), std::max(0.0, inner.height() - strip)),
                   theme_);
    // Drops the rounded clip so that the text and the border are not cut by it.
    painter.restore();

    const QRectF textBox(inner.left() + 10, inner.bottom() - strip + 8, inner.width() - 20, nameLine);
    const QFontMetrics nameMetrics(nameFont);
    QRectF nameBox = textBox;
    // When stacked, the status gets the full width 2 pixels below the name; that gap is already
    // counted in statusLine, so it is subtracted from the height.
    QRectF statusBox = stack ? QRectF(textBox.left(), textBox.bottom() + 2, textBox.width(), statusLine - 2)
                             : QRectF(textBox.center().x(), textBox.top(), textBox.width() / 2, nameLine);
    if (!stack) {
        nameBox.setWidth(nameWidth());
    }
    painter.setFont(nameFont);
    painter.setPen(tokens.colors.ink);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(theme_.name, Qt::ElideRight, int(nameBox.width())));
    painter.setFont(statusFont);
    const Qt::Alignment align = (stack ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    switch (status_) {
        case ThemeCardStatus::locked: {
            const QString price = QString::number(price_.value_or(0));
            QFont bold = statusFont;
            bold.setBold(true);
            const int glyph = int(std::lround(12 * scale));
            const double textWidth = QFontMetrics(bold).horizontalAdvance(price);
            const double total = 2 * glyph + 4 + textWidth;
            // Beside the name, the group is placed by its total width so the price ends at the
            // right edge; x then advances left to right through lock, diamond and digits.
            double x = stack ? statusBox.left() : statusBox.right() - total;
            const double y = statusBox.center().y() - glyph / 2.0;
            painter.drawPixmap(QPointF(x, y),
                               glyphIcon(Glyph::lock, tokens.colors.inkMuted, glyph).pixmap(glyph));
            x += glyph + 2;
            painter.drawPixmap(QPointF(x, y),
                               glyphIcon(Glyph::diamond, tokens.colors.primary, glyph).pixmap(glyph));
            x += glyph + 2;
            painter.setFont(bold);
            painter.setPen(tokens.colors.primary);
            painter.drawText(QRectF(x, statusBox.top(), textWidth + 2, statusBox.height()), Qt::AlignVCenter,
                             price);
            break;
        }
        case ThemeCardStatus::owned:
            painter.setPen(tokens.colors.inkMuted);
            painter.drawText(
                statusBox, align,
                QFontMetrics(statusFont).elidedText(statusLabel_, Qt::ElideRight, int(statusBox.width())));
            break;
        case ThemeCardStatus::inUse: {
            const int glyph = int(std::lround(16 * scale));
            const double x = stack ? statusBox.left() : statusBox.right() - glyph;
            painter.drawPixmap(QPointF(x, statusBox.center().y() - glyph / 2.0),
                               glyphIcon(Glyph::checkCircle, tokens.colors.primary, glyph).pixmap(glyph));
            break;
        }
    }
    // The outline goes on last, over the edges of the surface and miniature. The brush is cleared
    // because drawRoundedRect would otherwise fill over everything painted so far.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected_ ? tokens.colors.primary : tokens.colors.line, border));
    painter.drawRoundedRect(outer, radius, radius);
}

void ThemePreviewCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing after dragging off the card does not count as a tap. Other buttons, or a card
    // without a callback, fall through to the base handler.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ThemePreviewCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onTap_) {
        onTap_();
        return;
    }
    // Unused keys go to the base class, which ignores them so that a parent can still respond.
    QWidget::keyPressEvent(event);
}

// The automatic choice is tested first because it is a mode with a localized name. An id missing
// from the catalog is returned as it is, so the caller still has something to show.
QString themeDisplayName(const AppLocalizations& l10n, const ThemeState& state) {
    if (state.selectedId == ThemeState::kAuto) {
        return l10n.themeAutomatic();
    }
    if (const ThemeSpec* spec = state.catalog.byId(state.selectedId)) {
        return spec->name;
    }
    return state.selectedId;
}

}  // namespace zt
