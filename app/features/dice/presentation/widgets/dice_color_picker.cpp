/*
 * Draws an HSV colour picker and shows it in a dialog that a coroutine awaits. Mouse presses and
 * drags reach pickAt, which sends the point to pickHue or pickSv; both clamp and store their
 * components, then call changed() to repaint and report. The state is kept as separate components,
 * so the hue survives while the colour passes through grey or black. In showDiceInkPicker those
 * reports overwrite a shared colour, which is answered only if Save has set a shared flag by the
 * time the dialog is done.
 */
#include "features/dice/presentation/widgets/dice_color_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Width 2 with a zero fill keeps small channels at two digits: blue 5 becomes "05", so the code is
// seven characters long for any colour.
QString diceColorHex(const QColor& colour) {
    return u"#%1%2%3"_s.arg(colour.red(), 2, 16, QChar(u'0'))
        .arg(colour.green(), 2, 16, QChar(u'0'))
        .arg(colour.blue(), 2, 16, QChar(u'0'));
}

DiceColorPicker::DiceColorPicker(QColor colour, std::function<void(const QColor&)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("dice-color-picker"));
    const QColor hsv = colour.toHsv();
    // Qt gives a grey no hue (-1): it starts at 0.
    hue_ = std::max<double>(0, hsv.hsvHueF()) * 360.0;
    // Keeps the hue at 0 or above and below 360, the range pickHue keeps too.
    if (hue_ >= 360) {
        hue_ = 0;
    }
    saturation_ = hsv.hsvSaturationF();
    value_ = hsv.valueF();
    alpha_ = colour.alphaF();
    // The minimum height equals the one in sizeHint (160 + 10 + 22 = 192) and the vertical policy
    // is fixed; only the width stretches. field() and bar() read the width at each call, so
    // picking and painting follow a resize.
    setMinimumHeight(kAreaHeight + kGap + kHueHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

QColor DiceColorPicker::color() const {
    return QColor::fromHsvF(float(hue_ / 360.0), float(saturation_), float(value_), float(alpha_));
}

QColor DiceColorPicker::ringColorFor(double saturation, double value) {
    return value > 0.6 && saturation < 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QRectF DiceColorPicker::field() const {
    return {0, 0, qreal(width()), qreal(kAreaHeight)};
}

QRectF DiceColorPicker::bar() const {
    return {0, qreal(kAreaHeight + kGap), qreal(width()), qreal(kHueHeight)};
}

// On a bar 300 wide, x = 150 gives hue 180, and x = 300 gives 360, which wraps to 0. The lower
// limit of 1 on the width avoids dividing by zero while the widget has no width.
void DiceColorPicker::pickHue(double x) {
    const double w = std::max(1.0, bar().width());
    hue_ = std::clamp(x / w, 0.0, 1.0) * 360.0;
    if (hue_ >= 360.0) {
        hue_ = 0;
    }
    changed();
}

void DiceColorPicker::pickSv(double x, double y) {
    const QRectF box = field();
    saturation_ = std::clamp(x / std::max(1.0, box.width()), 0.0, 1.0);
    // `y` grows downwards while value grows upwards, hence the inversion: y = 40 in the 160 high
    // field gives 1 - 0.25 = 0.75.
    value_ = 1.0 - std::clamp(y / std::max(1.0, box.height()), 0.0, 1.0);
    changed();
}

void DiceColorPicker::pickAt(const QPointF& point) {
    // The gap is split in the middle, at y = 165: above it a point counts as the field's bottom
    // edge, from there on as the bar. A drag that began on the bar keeps picking the hue even when
    // the pointer strays up into the field.
    if (draggingHue_ || point.y() >= kAreaHeight + kGap / 2.0) {
        pickHue(point.x() - bar().left());
    } else {
        pickSv(point.x(), point.y());
    }
}

void DiceColorPicker::changed() {
    // update() only schedules the repaint, so the callback runs first, with the new components
    // already stored.
    update();
    if (onChanged_) {
        onChanged_(color());
    }
}

void DiceColorPicker::mousePressEvent(QMouseEvent* event) {
    // Decided anew at each press and before pickAt reads it, so no release handler has to clear
    // it.
    draggingHue_ = event->position().y() >= kAreaHeight + kGap / 2.0;
    pickAt(event->position());
}

void DiceColorPicker::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no button of its own in button(); the held ones are in buttons().
    if (event->buttons() & Qt::LeftButton) {
        pickAt(event->position());
    }
}

void DiceColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = field();
    {
        // The rounded clip must end with this block, or it would cut the ring when the mark sits
        // in a corner of the field.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        painter.setClipPath(clip);
        QLinearGradient across(box.topLeft(), box.topRight());
        across.setColorAt(0, Qt::white);
        // White to the pure hue gives saturation, and the black laid over it gives value. For hue
        // 0, saturation 0.5 and value 0.75, (255, 128, 128) darkened by a quarter is about (191,
        // 96, 96).
        across.setColorAt(1, QColor::fromHsvF(float(hue_ / 360.0), 1, 1));
        painter.fillRect(box, across);
        QLinearGradient down(box.topLeft(), box.bottomLeft());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, Qt::black);
        painter.fillRect(box, down);
        painter.restore();
    }
    // The inverse of pickSv: saturation 0.5 and value 0.75 on a field 300 wide land at (150, 40).
    const QPointF mark(saturation_ * box.width(), (1 - value_) * box.height());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColor(), 2));
    painter.drawEllipse(mark, 8, 8);

    const QRectF hues = bar();
    QLinearGradient rainbow(hues.topLeft(), hues.topRight());
    // Seven stops, 60 degrees apart. Between neighbours only one RGB channel changes, so the
    // gradient's straight blend matches the hues that pickHue computes. The last stop is hue 0
    // again, which closes the circle in red.
    for (int i = 0; i <= 6; ++i) {
        rainbow.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0.0f : float(i / 6.0), 1, 1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(rainbow);
    painter.drawRoundedRect(hues, 11, 11);
    const double x = hue_ / 360.0 * hues.width();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(zt(this).colors.ink, 2));
    painter.drawRoundedRect(QRectF(x - 4, hues.top() - 2, 8, hues.height() + 4), 4, 4);
}

namespace {

// The preview circle of the ink dialog.
class InkSwatch : public QWidget {
public:
    explicit InkSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }
    void setColor(const QColor& colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour_);
        painter.setPen(QPen(zt(this).colors.line, 1));
        // The pen is centred on the outline, so half a pixel of inset keeps the whole 1 wide line
        // inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

}  // namespace

QCoro::Task<std::optional<QColor>> showDiceInkPicker(QWidget* context, QColor start) {
    // Both values are shared between this coroutine and the dialog's callbacks, so neither side
    // depends on the other's lifetime. `chosen` follows every pick, so it cannot tell whether the
    // user accepted; `saved` does that.
    auto chosen = std::make_shared<QColor>(start);
    auto saved = std::make_shared<bool>(false);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [chosen, saved, context] {
            const AppLocalizations& texts = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"dice-ink-dialog"_s);
            followTitle(dialog, &AppLocalizations::diceInkPickTitle);
            auto* body = new QWidget;
            body->setFixedWidth(280);
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto* swatch = new InkSwatch(body);
            auto* code = new QLabel(diceColorHex(*chosen), body);
            code->setObjectName(u"dice-ink-code"_s);
            QFont digits = code->font();
            digits.setStyleHint(QFont::Monospace);
            code->setFont(digits);
            // The picker does not report its starting colour, so the swatch and the label are
            // given it here.
            swatch->setColor(*chosen);
            auto* picker = new DiceColorPicker(
                *chosen,
                [chosen, swatch, code](const QColor& colour) {
                    *chosen = colour;
                    swatch->setColor(colour);
                    code->setText(diceColorHex(colour));
                },
                body);
            column->addWidget(picker);
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(swatch);
            row->addWidget(code, 1);
            column->addLayout(row);
            dialog->setContent(body);
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* save = followMadeText(dialog->addAction(texts.save(), AppAlertDialog::Action::text,
                                                                 [dialog, saved] {
                                                                     *saved = true;
                                                                     // The flag is set before closing, so it already
                                                                     // holds if the awaiting coroutine resumes during
                                                                     // closeRoute. A false return takes it back, and a
                                                                     // later dismissal then still answers none.
                                                                     if (!closeRoute(dialog, true)) {
                                                                         *saved = false;
                                                                     }
                                                                 }),
                                               &AppLocalizations::save);
            save->setObjectName(u"dice-ink-save"_s);
            return dialog;
        },
        true, u"dice-ink"_s);
    // The dialog's own result is ignored: Cancel and a dismissal both leave the flag false and
    // take the same path.
    co_await shown;
    if (!*saved) {
        co_return std::nullopt;
    }
    const QColor colour = *chosen;
    co_return colour;
}

}  // namespace zt
