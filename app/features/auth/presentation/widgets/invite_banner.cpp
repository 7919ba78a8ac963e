/*
 * Turns an invitation into a title, a body and an icon choice, then shows them as a rounded
 * banner. inviteBannerTexts() makes these decisions without any widget, and the constructor stores
 * its result in texts_. The labels are child widgets in a layout, while the background and the
 * icon are painted by paintEvent() in the space that the layout's left margin leaves free. Height
 * depends on width because both labels wrap.
 */
#include "features/auth/presentation/widgets/invite_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

constexpr int kIcon = 24;

// A gift box or a circled "i", in `colour`.
void paintBannerIcon(QPainter& painter, const QRectF& box, bool gift, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The shapes below use a 24-unit square, and the pen scales with them: a box 48 wide doubles
    // the 1.8 line to 3.6.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (gift) {
        painter.drawRect(QRectF(4, 10, 16, 10));
        painter.drawRect(QRectF(3, 7, 18, 3));
        painter.drawLine(QPointF(12, 7), QPointF(12, 20));
        QPainterPath bow;
        bow.moveTo(12, 7);
        bow.cubicTo(9, 2, 5, 4, 8, 7);
        bow.moveTo(12, 7);
        bow.cubicTo(15, 2, 19, 4, 16, 7);
        painter.drawPath(bow);
    } else {
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The dot is filled without an outline, so its radius stays 1.2 and is not widened by the
        // pen.
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
    }
    painter.restore();
}

}  // namespace

InviteBannerTexts inviteBannerTexts(const InviteOffer& offer, const AppLocalizations& texts) {
    InviteBannerTexts out;
    // An unknown code has no title, since there is no inviter to speak of. "used_up" keeps the
    // title and replaces the body alone: with an empty inviterName it gives the nameless title
    // above the used-up message.
    const bool unknown = offer.status == QLatin1String("unknown");
    if (!unknown) {
        out.title = offer.inviterName.isEmpty() ? texts.inviteSignUpTitleNoName()
                                                : texts.inviteSignUpTitle(offer.inviterName);
    }
    if (offer.status == QLatin1String("used_up")) {
        out.body = texts.earnErrorUsedUp();
    } else if (unknown) {
        out.body = texts.earnErrorInvalidCode();
    } else {
        out.body = texts.inviteSignUpBodyElsewhere(offer.credits);
    }
    out.giftIcon = offer.open();
    return out;
}

InviteBanner::InviteBanner(InviteOffer offer, QWidget* parent)
    : QWidget(parent),
      offer_(std::move(offer)),
      texts_(inviteBannerTexts(offer_, AppLocalizations::of(this))) {
    setObjectName(QStringLiteral("sign-up-invite"));
    const ZtTokens tokens = zt(this);
    auto* row = new QHBoxLayout(this);
    // The left margin is 14 + 24 + 12 = 50, which clears the icon painted from x = 14 to 38.
    // Change it together with the icon's position in paintEvent().
    row->setContentsMargins(14 + kIcon + 12, 12, 14, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    if (texts_.title) {
        title_ = new QLabel(*texts_.title, this);
        title_->setWordWrap(true);
        QFont bold = title_->font();
        bold.setBold(true);
        title_->setFont(bold);
        paintRole(title_, QPalette::WindowText, &ThemeColors::onPrimaryContainer);
        column->addWidget(title_);
    }
    body_ = new QLabel(texts_.body, this);
    body_->setWordWrap(true);
    paintRole(body_, QPalette::WindowText, &ThemeColors::onPrimaryContainer);
    column->addWidget(body_);
    row->addLayout(column, 1);
}

QSize InviteBanner::sizeHint() const {
    return {400, heightForWidth(400)};
}

int InviteBanner::heightForWidth(int width) const {
    // The layout's total includes its margins and the wrapped height of the labels, so a narrower
    // banner grows taller.
    return layout()->totalHeightForWidth(width);
}

void InviteBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    QColor fill = tokens.colors.primaryContainer;
    fill.setAlphaF(0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = tokens.borderRadius(12);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // The icon is pinned to the top margin rather than centred, so it stays beside the first line
    // when the text wraps.
    paintBannerIcon(painter, QRectF(14, 12, kIcon, kIcon), texts_.giftIcon, tokens.colors.onPrimaryContainer);
}

}  // namespace zt
