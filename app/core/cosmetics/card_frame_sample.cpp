/*
 * Shows a card frame at thumbnail size by holding the decoration as a child at its natural size
 * and drawing it through the sample's own scaled painter. An event filter on the decoration and
 * its descendants swallows their paint events except while the sample itself is rendering them, so
 * the unscaled widgets do not appear. Ticks, shader images and finished bakes therefore repaint
 * the sample instead of the child. Show, palette, style and parent changes push the current
 * surface and radius into the decoration again.
 */
#include "core/cosmetics/card_frame_sample.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/shader_images.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"

namespace zt::cosmetics {

// The miniature card's content, clipped to its rounded rectangle.
class CardFrameSample::Card : public QWidget {
public:
    explicit Card(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(int(kCardWidth), int(kCardHeight));
        // The corners outside the rounded clip are left unpainted, so what lies beneath must show
        // there instead of a background fill.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Colours and radius are read on each paint, so the card needs no theme handling of its
        // own.
        const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
        const ColorScheme& scheme = theme->scheme;
        const double r = cornerRadius(zt(this).radiusScale);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kCardWidth, kCardHeight), r, r);
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        QLinearGradient header(QPointF(0, 0), QPointF(kCardWidth, 62));
        header.setColorAt(0, scheme.primary);
        header.setColorAt(1, scheme.tertiary);
        p.setBrush(header);
        p.drawRect(QRectF(0, 0, kCardWidth, 62));
        p.setBrush(scheme.secondaryContainer);
        // The disc spans y 40 to 84, half above and half below the header's edge at 62; the
        // surface-coloured pen separates it from the header.
        p.setPen(QPen(scheme.surface, 3));
        p.drawEllipse(QRectF((kCardWidth - 44) / 2, 40, 44, 44));
        p.setPen(Qt::NoPen);
        QColor bar = scheme.onSurfaceVariant;
        bar.setAlphaF(0.35f);
        p.setBrush(bar);
        // Bars start 10 px below the disc. With 7 px bars and the listed gaps they land at y = 94,
        // 111 and 124.
        double y = 84 + 10;
        const std::pair<double, double> bars[] = {{64, 10}, {104, 6}, {88, 0}};  // width, gap after
        for (const auto& [width, gap] : bars) {
            p.drawRoundedRect(QRectF((kCardWidth - width) / 2, y, width, 7), 4, 4);
            y += 7 + gap;
        }
    }
};

CardFrameSample::CardFrameSample(std::optional<QString> frameId, bool animate, QWidget* parent)
    : QWidget(parent) {
    const ZtTokens tokens = zt(this);
    const QColor surface = ThemeScope::of(this)->scheme.surface;
    const double r = cornerRadius(tokens.radiusScale);
    const CardBox box{surface, r, {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.18f), QPointF(0, 2), 6, 0}}};
    decoration_ = new CardFrameDecoration(new Card(), std::move(frameId), surface, r, box,
                                          std::make_shared<const std::vector<QRectF>>(), animate, this);
    // Mouse events fall through to the sample.
    decoration_->setAttribute(Qt::WA_TransparentForMouseEvents);
    decoration_->setGeometry(0, 0, int(kCardWidth + 2 * kMargin), int(kCardHeight + 2 * kMargin));
    // Must follow construction of the whole decoration, since only widgets that exist at this
    // moment get the filter.
    watch(decoration_);
    connect(&decoration_->ticking(), &CosmeticTicking::ticked, this, [this] { update(); });
    connect(&ShaderImages::instance(), &ShaderImages::ready, this, [this] { update(); });
    connect(decoration_, &CardFrameDecoration::baked, this, [this] { update(); });
}

CardFrameSample::~CardFrameSample() = default;

double CardFrameSample::cornerRadius(double radiusScale) {
    return 24 * radiusScale * kCardWidth / 340;
}

double CardFrameSample::fitScale(QSizeF box) {
    // The tighter side decides: 72 × 64 gives min(72 / 170, 64 / 200) = 0.32.
    return std::min(box.width() / (kCardWidth + 2 * kMargin), box.height() / (kCardHeight + 2 * kMargin));
}

QSize CardFrameSample::sizeHint() const {
    return QSize(int(kCardWidth + 2 * kMargin), int(kCardHeight + 2 * kMargin));
}

void CardFrameSample::syncTheme() {
    const double r = cornerRadius(zt(this).radiusScale);
    const QColor surface = ThemeScope::of(this)->scheme.surface;
    decoration_->setSurface(surface);
    decoration_->setRadius(r);
    // The shadow must match the one given in the constructor, or the look would change at the
    // first show.
    decoration_->setCard(
        CardBox{surface, r, {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.18f), QPointF(0, 2), 6, 0}}});
    update();
}

// Recurses because an event filter sees only events sent to the object it is installed on, not
// those of its children.
void CardFrameSample::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QObject* object : widget->children()) {
        if (auto* inner = qobject_cast<QWidget*>(object)) {
            watch(inner);
        }
    }
}

bool CardFrameSample::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // The decoration is drawn scaled by the sample's own paint.
        return !rendering_;
    }
    return QWidget::eventFilter(watched, event);
}

bool CardFrameSample::event(QEvent* event) {
    // The base class handles the event first, so the theme is read after the widget has taken the
    // change in.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ParentChange:
            syncTheme();
            break;
        default:
            break;
    }
    return handled;
}

void CardFrameSample::paintEvent(QPaintEvent*) {
    const double k = fitScale(QSizeF(size()));
    // Also catches NaN, not just an empty widget.
    if (!(k > 0)) {
        return;
    }
    const QSizeF natural(kCardWidth + 2 * kMargin, kCardHeight + 2 * kMargin);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating before scaling keeps the centring offset in widget pixels: at 72 × 64 it is (72
    // − 54.4) / 2 = 8.8 px across and 0 down.
    p.translate((width() - natural.width() * k) / 2, (height() - natural.height() * k) / 2);
    p.scale(k, k);
    // The render call delivers paint events synchronously to the watched widgets, and the flag
    // lets them through the filter. It must drop right after, or the decoration would also paint
    // itself unscaled.
    rendering_ = true;
    decoration_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    rendering_ = false;
}

}  // namespace zt::cosmetics
