/*
 * Paints a pill with a fast-forward mark, a label and, when a reply costs credits, a diamond and
 * the price. The price is read from the settings at each use rather than stored, so a change only
 * needs follow() to rewrite the tooltip and ask for layout and repaint. Texts depend on a
 * localization scope being reachable, so follow() runs at construction and again when the parent
 * changes. sizeHint() and paintEvent() step through the same widths and have to be changed
 * together.
 */
#include "features/chat/presentation/ai_reply/ai_more_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/ai_features/model_settings.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

constexpr int kHeight = 28;
constexpr int kPadding = 12;
constexpr int kIcon = 16;
constexpr int kGap = 4;

// Two triangles side by side, each half the box wide and inset by a fifth of its height. In the 16
// by 12 box used below, each is 8 wide, starts 2.4 under the top and has its tip at half height.
void paintFastForward(QPainter& painter, const QRectF& box, const QColor& colour) {
    const qreal w = box.width() / 2;
    QPainterPath path;
    for (int i = 0; i < 2; ++i) {
        const qreal x = box.left() + i * w;
        path.moveTo(x, box.top() + box.height() * 0.2);
        path.lineTo(x + w, box.center().y());
        path.lineTo(x, box.bottom() - box.height() * 0.2);
        path.closeSubpath();
    }
    painter.fillPath(path, colour);
}

}  // namespace

AiMoreButton::AiMoreButton(QString name, ModelSettingsNotifier* settings, std::function<void()> onPressed,
                           QWidget* parent)
    : QWidget(parent), name_(std::move(name)), settings_(settings), onPressed_(std::move(onPressed)) {
    setObjectName(u"ai-more"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (settings_) {
        connect(settings_, &ModelSettingsNotifier::changed, this, &AiMoreButton::follow);
    }
    follow();
}

// settings_ is a QPointer: if the notifier is destroyed first it reads null, and the price falls
// back to 1.
int AiMoreButton::credits() const {
    return settings_ ? settings_->value().replyCredits() : 1;
}

void AiMoreButton::follow() {
    // Built before it has a place in a window, the button has no catalogue yet.
    if (LocalizationScope::nearest(this) == nullptr) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const int n = credits();
    setToolTip(n < 1 ? l10n.aiMoreOwnKey(name_) : l10n.aiMoreTooltip(name_, n));
    setAccessibleName(toolTip());
    // The price is part of the width: going from 3 credits to 0 takes the diamond and the number
    // out of the size hint.
    updateGeometry();
    update();
}

QString AiMoreButton::label() const {
    return LocalizationScope::nearest(this) != nullptr ? AppLocalizations::of(this).aiMore() : QString();
}

// 44 px plus the label, and with a price 24 px more plus the digits: a 30 px label and a 7 px
// number give 74 + 31 = 105.
QSize AiMoreButton::sizeHint() const {
    const QFontMetrics fm(font());
    int width = kPadding + kIcon + kGap + fm.horizontalAdvance(label()) + kPadding;
    if (credits() > 0) {
        width += 2 * kGap + kIcon + fm.horizontalAdvance(QString::number(credits()));
    }
    return {width, kHeight};
}

void AiMoreButton::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px pen covers whole pixels instead of blurring over two. At height 28
    // the box is 27 high, with a corner radius of 13.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceContainerHigh);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QFontMetrics fm(font());
    // x advances as sizeHint() adds up: mark at 12, label at 32, then an 8 px gap, diamond and
    // number, leaving 12 px at the right.
    qreal x = kPadding;
    const qreal iconTop = (height() - kIcon) / 2.0;
    paintFastForward(painter, QRectF(x, iconTop + 2, kIcon, kIcon - 4), scheme.onSurface);
    x += kIcon + kGap;
    painter.setPen(scheme.onSurface);
    const QString text = label();
    painter.drawText(QRectF(x, 0, fm.horizontalAdvance(text), height()), Qt::AlignVCenter, text);
    x += fm.horizontalAdvance(text);
    if (credits() > 0) {
        x += 2 * kGap;
        QColor dim = scheme.onSurfaceVariant;
        dim.setAlphaF(0.8f);
        paintGlyph(painter, Glyph::diamondOutline, QRectF(x, iconTop, kIcon, kIcon), dim);
        x += kIcon;
        painter.setPen(dim);
        const QString count = QString::number(credits());
        painter.drawText(QRectF(x, 0, fm.horizontalAdvance(count) + 1, height()), Qt::AlignVCenter, count);
    }
}

void AiMoreButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the button does nothing, which lets the user back out of a press. Calling
    // an empty std::function would throw, hence the last test.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) {
        onPressed_();
    }
}

void AiMoreButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onPressed_) {
        onPressed_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AiMoreButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Text is measured with the widget's font, so a new font needs a new size hint. A new parent
    // may bring the catalogue that the constructor could not find.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange) {
        if (event->type() == QEvent::ParentChange) {
            follow();
        }
        updateGeometry();
    }
}

}  // namespace zt
