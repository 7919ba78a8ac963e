/*
 * Stacks a wrapped text label inside a decoration widget and paints the box and its shadow on the
 * parent, so both lie beneath the decoration and the text. Painting reads colour and radius from
 * the theme afresh, while syncTheme hands them to the two children at the end of construction, on
 * showing and on palette, style or parent changes.
 */
#include "core/cosmetics/bubble_sample.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/bubble_decoration.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"

namespace zt::cosmetics {

BubbleSample::BubbleSample(std::optional<QString> bubbleId, const QString& text, std::optional<QColor> color,
                           double fontSize, bool animate, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), fontSize_(fontSize), label_(new QLabel(text)) {
    label_->setWordWrap(true);
    // At font size 15 the padding is 12 at the sides (0.8 × 15) and 8 above and below (7.95
    // rounded).
    const int padX = int(std::lround(0.8 * fontSize)), padY = int(std::lround(0.53 * fontSize));
    label_->setContentsMargins(padX, padY, padX, padY);
    QFont font = label_->font();
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    label_->setFont(font);
    const ZtTokens tokens = zt(this);
    decoration_ = new BubbleDecoration(label_, std::move(bubbleId), color_.value_or(tokens.colors.bubbleIc),
                                       tokens.borderRadius(12), false, animate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(decoration_);
    syncTheme();
}

QColor BubbleSample::fill() const {
    return color_.value_or(zt(this).colors.bubbleIc);
}

double BubbleSample::radius() const {
    return zt(this).borderRadius(12);
}

void BubbleSample::syncTheme() {
    const ZtTokens tokens = zt(this);
    QPalette palette = label_->palette();
    // The palette is set only when the ink differs, so an unchanged theme does not mark the
    // decoration's content as changed.
    if (palette.color(QPalette::WindowText) != tokens.colors.bubbleInk) {
        palette.setColor(QPalette::WindowText, tokens.colors.bubbleInk);
        label_->setPalette(palette);
        decoration_->markContentChanged();
    }
    decoration_->setColor(fill());
    decoration_->setRadius(tokens.borderRadius(12));
}

void BubbleSample::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The layout gives the decoration the whole widget, overhang included; taking the overhang off
    // leaves the bubble itself, where the box must lie.
    const QRectF box = decoration_->geometry().toRectF().marginsRemoved(kBubbleOverhang);
    const double r = radius();
    effects::paintBoxShadow(painter, box, r, BoxShadow{QColor::fromRgba(0x1F000000), QPointF(0, 1), 3, 0});
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(box, r, r);
}

void BubbleSample::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange) {
        syncTheme();
    }
}

void BubbleSample::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncTheme();
}

}  // namespace zt::cosmetics
