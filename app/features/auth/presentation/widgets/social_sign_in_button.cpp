/*
 * Paints a provider-branded button by hand and swaps its content for a spinner while loading.
 * socialButtonColors() picks the palette from provider and theme, and both painting and the
 * spinner take their colours from it. setLoading() owns the spinner's life and the enabled state,
 * and paintEvent() re-centres the spinner or lays out mark and label as one centred group. The
 * label follows the language, and each change also refreshes the size hint.
 */
#include "features/auth/presentation/widgets/social_sign_in_button.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "core/widgets/progress_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {
constexpr int kHeight = 52;
constexpr int kMark = 24;
constexpr int kGap = 12;
constexpr int kPadX = 16;
}  // namespace

SocialButtonColors socialButtonColors(SocialProvider provider, bool dark) {
    switch (provider) {
        case SocialProvider::apple:
            return dark ? SocialButtonColors{Qt::white, Qt::black, Qt::white}
                        : SocialButtonColors{Qt::black, Qt::white, Qt::black};
        case SocialProvider::google:
            // QColor built from a plain number ignores the alpha byte and is opaque. The light
            // label needs its 0xDD alpha (221 of 255, about 87 %), hence fromRgba there.
            return dark ? SocialButtonColors{QColor(0xFF131314), QColor(0xFFE3E3E3), QColor(0xFF8E918F)}
                        : SocialButtonColors{Qt::white, QColor::fromRgba(0xDD000000), QColor(0xFFE0E0E0)};
        case SocialProvider::huawei:
            // Leaves the switch for the shared return below, so this provider looks the same in
            // dark and light themes.
            break;
    }
    return {QColor(0xFFEF484B), Qt::white, QColor(0xFFEF484B)};
}

void paintGoogleLogo(QPainter& painter, const QRectF& box) {
    const qreal w = box.width();
    // For a box 24 wide: a = 20.16, r = 7.056 and stroke = 4.032. The ring's outer edge is r +
    // stroke / 2 = 9.072 from the centre, inside the 10.08 that the margin leaves.
    const qreal a = w - 2 * 0.08 * w;
    const qreal r = 0.35 * a;
    const qreal stroke = 0.2 * a;
    const QPointF c = box.center();
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Angles in radians clockwise from 3 o'clock on the y-down canvas; QPainter counts degrees
    // anticlockwise, so both signs flip.
    const auto arc = [&](QRgb colour, qreal start, qreal sweep) {
        QPen pen{QColor(colour), stroke};
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // drawArc takes sixteenths of a degree: a start of -0.35 rad is 20.05 degrees, passed as
        // 321.
        painter.drawArc(ring, qRound(-start * 180 / M_PI * 16), qRound(-sweep * 180 / M_PI * 16));
    };
    // Each arc starts where the one before ends: -0.35 + 1.45 = 1.1, then 2.3, 3.5 and 5.15. The
    // circle would close at 5.93, and the gap of about 45 degrees is the opening of the G. Flat
    // caps keep the colours from running into each other.
    arc(0xFF4285F4, -0.35, 1.45);
    arc(0xFF34A853, 1.1, 1.2);
    arc(0xFFFBBC05, 2.3, 1.2);
    arc(0xFFEA4335, 3.5, 1.65);
    QPen bar{QColor(0xFF4285F4), 0.8 * stroke};
    bar.setCapStyle(Qt::RoundCap);
    painter.setPen(bar);
    painter.drawLine(c, QPointF(c.x() + 0.9 * r, c.y()));
    painter.restore();
}

void paintAppleLogo(QPainter& painter, const QRectF& box, const QColor& colour) {
    // Drawn in a 24-unit square: the body of two lobes with a bite on the right, and the leaf.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPainterPath body;
    body.moveTo(12.0, 7.6);
    body.cubicTo(13.4, 7.6, 14.6, 6.6, 16.3, 6.6);
    body.cubicTo(17.6, 6.6, 18.9, 7.3, 19.7, 8.5);
    // The bite: both control points lie left of the end points (17.6 and 17.9 against 19.7 and
    // 20.2), which pulls the edge inwards.
    body.cubicTo(17.6, 9.7, 17.9, 12.9, 20.2, 13.9);
    body.cubicTo(19.7, 15.4, 18.9, 16.9, 17.9, 18.2);
    body.cubicTo(17.0, 19.4, 16.1, 20.4, 14.8, 20.4);
    body.cubicTo(13.5, 20.4, 13.1, 19.7, 11.7, 19.7);
    body.cubicTo(10.3, 19.7, 9.8, 20.4, 8.6, 20.4);
    body.cubicTo(7.3, 20.4, 6.3, 19.2, 5.4, 18.0);
    body.cubicTo(3.6, 15.5, 3.2, 11.9, 4.6, 9.6);
    body.cubicTo(5.4, 8.1, 6.9, 7.1, 8.4, 7.1);
    body.cubicTo(9.9, 7.1, 10.8, 7.6, 12.0, 7.6);
    body.closeSubpath();
    QPainterPath leaf;
    leaf.moveTo(15.6, 2.6);
    leaf.cubicTo(15.7, 3.9, 15.2, 5.1, 14.4, 6.0);
    leaf.cubicTo(13.6, 6.8, 12.5, 7.4, 11.4, 7.3);
    leaf.cubicTo(11.3, 6.1, 11.9, 4.9, 12.6, 4.1);
    leaf.cubicTo(13.4, 3.2, 14.6, 2.7, 15.6, 2.6);
    leaf.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(body);
    painter.drawPath(leaf);
    painter.restore();
}

SocialSignInButton::SocialSignInButton(SocialProvider provider, std::function<void()> onPressed, bool loading,
                                       QWidget* parent)
    : QAbstractButton(parent), provider_(provider), onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("social-sign-in-") + wireName(provider));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // onPressed_ is read at the time of the click, so an action replaced through setAction()
        // takes effect without reconnecting. An empty function is allowed and does nothing.
        if (!loading_ && onPressed_) {
            onPressed_();
        }
    });
    // The label in the language of the page, now and after each change of it.
    followLanguage(
        this,
        [this](const AppLocalizations& texts) {
            setText(provider_ == SocialProvider::huawei ? texts.signInWithHuaweiId()
                                                        : texts.continueWithProvider(displayName(provider_)));
            setAccessibleName(text());
            // sizeHint() measures the text, so the layout has to ask again when a translation is
            // longer or shorter.
            updateGeometry();
        },
        "label");
    // Goes through the setter, not the member initialiser, so that the flag, the enabled state and
    // the spinner agree from the start.
    setLoading(loading);
}

SocialButtonColors SocialSignInButton::colors() const {
    return socialButtonColors(provider_, zt(this).isDark());
}

void SocialSignInButton::setLoading(bool loading) {
    loading_ = loading;
    setEnabled(!loading);
    // The spinner wears the label's colour, which depends on the theme at the time.
    delete spinner_;
    spinner_ = nullptr;
    if (loading) {
        spinner_ = new ProgressSpinner(20, 2, colors().foreground, this);
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        // A child created after its parent is already visible stays hidden until it is shown.
        spinner_->show();
    }
    update();
}

QSize SocialSignInButton::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(16);
    return {kPadX * 2 + kMark + kGap + QFontMetrics(font).horizontalAdvance(text()), kHeight};
}

QSize SocialSignInButton::minimumSizeHint() const {
    // Room for the padding and the mark alone, 32 + 24 = 56: a layout may squeeze the button below
    // its label, which paintEvent() then elides.
    return {kPadX * 2 + kMark, kHeight};
}

void SocialSignInButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SocialButtonColors c = colors();
    const qreal radius = zt(this).borderRadius(12);
    // The half-pixel inset puts the 1-wide border on whole pixels; on the bare rectangle half of
    // it would fall outside the widget and be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.background);
    painter.drawRoundedRect(box, radius, radius);
    if (isDown() || underMouse() || hasFocus()) {
        QColor veil = c.foreground;
        veil.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(zt(this).colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
    if (loading_ && spinner_) {
        // The button may have been resized since setLoading() placed the spinner, so it is centred
        // again here. Returning early leaves mark and label unpainted.
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        return;
    }
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // At width 400 the label has 400 - 32 - 24 - 12 = 332. A label 200 wide makes a group of 236,
    // so the mark starts at 82 and the text at 118. At the minimum width of 56 the room is -12,
    // which qMax raises to 0.
    const int room = width() - 2 * kPadX - kMark - kGap;
    const QString label = metrics.elidedText(text(), Qt::ElideRight, qMax(0, room));
    const int contentWidth = kMark + kGap + metrics.horizontalAdvance(label);
    const qreal left = (width() - contentWidth) / 2.0;
    const QRectF mark(left, (height() - kMark) / 2.0, kMark, kMark);
    switch (provider_) {
        case SocialProvider::google:
            paintGoogleLogo(painter, mark);
            break;
        case SocialProvider::apple:
            paintAppleLogo(painter, mark, c.foreground);
            break;
        case SocialProvider::huawei:
            // The desktop has no HUAWEI ID logo picture: the mark's square stays empty.
            break;
    }
    painter.setPen(c.foreground);
    // The rectangle reaches past the right edge, which is harmless because the label has already
    // been elided to fit.
    painter.drawText(QRectF(left + kMark + kGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label);
}

}  // namespace zt
