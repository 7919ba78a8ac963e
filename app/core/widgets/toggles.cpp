/*
 * Paints the switch and the chip and keeps their look in step with the checked state that
 * QAbstractButton holds. For the switch, position_ is what gets painted: a click lets slide_ carry
 * it to the new end, while setChecked() from code puts it there at once. The chip has no
 * animation; its selected state changes its colours and its width, so toggling asks the layout for
 * a new size.
 */
#include "core/widgets/toggles.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/row_fills.h"

namespace zt {

namespace {

constexpr int kSlideMs = 150;

// Scales the alpha the colour already has: 0.5 faded by 0.38 gives 0.19, so translucent theme
// colours stay lighter than opaque ones.
QColor faded(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
    return c;
}

// Blends the four channels separately, alpha included; t = 0 gives a and t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

ZtSwitch::ZtSwitch(QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
}

QSize ZtSwitch::sizeHint() const {
    return QSize(kTrackWidth, kTrackHeight);
}

void ZtSwitch::checkStateSet() {
    // Set from code: no slide.
    slide_->stop();
    // The slide is stopped first, or its next valueChanged would overwrite this position.
    position_ = isChecked() ? 1 : 0;
    update();
}

void ZtSwitch::nextCheckState() {
    // The base class flips the state, so isChecked() below is already the new one. Qt holds
    // checkStateSet() back during a click, which leaves position_ at the old place for the slide
    // to start from.
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

void ZtSwitch::slideTo(bool on) {
    // start() does nothing on a running animation, so a second click during a slide needs the
    // stop. Starting from position_ lets the thumb turn round where it is instead of jumping to an
    // end.
    slide_->stop();
    slide_->setStartValue(position_);
    slide_->setEndValue(on ? 1.0 : 0.0);
    slide_->start();
}

void ZtSwitch::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const SwitchStyle& s = theme->switchStyle;
    const double t = position_;
    QColor track = mix(s.track, s.trackSelected, t);
    // Without an outline colour of its own, a selected switch blends its outline into the track
    // colour.
    QColor outline = mix(s.outline, s.outlineSelected.isValid() ? s.outlineSelected : s.trackSelected, t);
    QColor thumb = mix(s.thumb, s.thumbSelected, t);
    if (!isEnabled()) {
        track = faded(track, 0.38);
        outline = faded(outline, 0.38);
        thumb = faded(thumb, 0.38);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for half of the 2 px outline: a 50 × 30 box inside 52 × 32.
    const QRectF box((width() - kTrackWidth) / 2.0 + 1, (height() - kTrackHeight) / 2.0 + 1, kTrackWidth - 2,
                     kTrackHeight - 2);
    // Each part in bands: a settings page shows a column of switches, and each of their anti-aliased
    // shapes is spans enough for QPainter to hand it to its threads.
    fillRoundedRect(painter, box, box.height() / 2, box.height() / 2, track);
    strokeRoundedRect(painter, box, box.height() / 2, box.height() / 2, QPen(outline, 2));
    // 16 px off, 24 on and 4 more while pressed, so at most 28 in the 30 px high box.
    const double diameter = 16 + 8 * t + (isDown() ? 4 : 0);
    // The centre travels 50 − 30 = 20 px, from 15 px inside the left edge to 15 px inside the
    // right one.
    const double cx = box.left() + box.height() / 2 + (box.width() - box.height()) * t;
    const QPointF centre(cx, box.center().y());
    // The halo goes under the thumb, so it is painted first; its tint changes once the thumb is
    // past the middle.
    if (underMouse() || hasFocus()) {
        fillEllipse(painter, QRectF(centre - QPointF(20, 20), QSizeF(40, 40)),
                    faded(t > 0.5 ? s.trackSelected : s.outline, 0.12));
    }
    fillEllipse(painter, QRectF(centre - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter)), thumb);
}

ZtChip::ZtChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The check mark makes a selected chip wider.
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

QFont ZtChip::labelFont() const {
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    return f;
}

QSize ZtChip::sizeHint() const {
    const QFontMetrics m(labelFont());
    // A selected chip leads with 8 px, the 18 px check mark and 8 px more, 34 instead of 16.
    // paintEvent() starts the text at the same offsets, so the two must change together.
    const int lead = isChecked() ? 8 + 18 + 8 : 16;
    return QSize(lead + m.horizontalAdvance(text()) + 16, kHeight);
}

void ZtChip::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const ChipStyle& s = theme->chip;
    const bool on = isChecked();
    QColor fill = on ? s.selected : s.background;
    QColor side = on ? fill : s.side;
    QColor ink = on ? (s.secondaryLabel.isValid() ? s.secondaryLabel : s.label) : s.label;
    if (!isEnabled()) {
        fill = s.disabled.isValid() ? s.disabled : faded(fill, 0.38);
        ink = faded(ink, 0.38);
        side = faded(side, 0.38);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px border falls on whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(side.isValid() ? QPen(side, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill.isValid() ? fill : QColor(Qt::transparent));
    painter.drawRoundedRect(box, s.radius, s.radius);
    if (isDown() || underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(ink, isDown() ? 0.12 : 0.08));
        painter.drawRoundedRect(box, s.radius, s.radius);
    }
    int x = 16;
    if (on) {
        paintGlyph(painter, Glyph::check, QRectF(8, (height() - 18) / 2.0, 18, 18),
                   s.checkmark.isValid() ? s.checkmark : ink);
        x = 8 + 18 + 8;
    }
    painter.setFont(labelFont());
    painter.setPen(ink);
    // For a 50 px label the selected hint is 34 + 50 + 16 = 100, which leaves exactly 50 here.
    painter.drawText(QRect(x, 0, width() - x - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace zt
