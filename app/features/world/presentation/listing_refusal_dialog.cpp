#include "features/world/presentation/listing_refusal_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariant>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

QString subjectOf(const ContentRefusal& refusal, bool ownChannel, bool ownRole) {
    if (ownRole) {
        return QStringLiteral("roleName");
    }
    if (ownChannel) {
        return QStringLiteral("channelName");
    }
    switch (refusal.field) {
        case RefusalField::title:
            return QStringLiteral("title");
        case RefusalField::description:
            return QStringLiteral("description");
        case RefusalField::tagline:
            return QStringLiteral("tagline");
        case RefusalField::picture:
            return QStringLiteral("picture");
        case RefusalField::role:
            return QStringLiteral("role");
        case RefusalField::channel:
            return QStringLiteral("channel");
        case RefusalField::character:
            return refusal.characterName ? QStringLiteral("namedCharacter") : QStringLiteral("character");
        default:
            return QStringLiteral("other");
    }
}

}  // namespace

QCoro::Task<bool> showListingRefusalDialog(QWidget* context, ContentRefusal refusal, bool offerMature,
                                           bool edit, bool ownChannel, bool ownRole) {
    QPointer<QWidget> guard(context);
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool needs18 = refusal.reason == RefusalReason::needs18Plus;
    const QString subject = subjectOf(refusal, ownChannel, ownRole);
    const QString category = refusalCategoryName(refusal.category);
    const QString named = refusal.characterName.value_or(QString());
    QString title;
    QString body;
    if (edit) {
        title = texts.worldListingEditTitle();
        body = needs18 ? texts.worldListingEditNeeds18Body(subject, category, named)
                       : texts.worldListingEditNotAllowedBody(subject, category, named);
    } else {
        title = needs18 ? texts.worldListingNeeds18Title() : texts.worldListingNotAllowedTitle();
        body = needs18 ? texts.worldListingNeeds18Body(subject, category, named)
                       : texts.worldListingNotAllowedBody(subject, category, named);
    }
    const bool offer = offerMature && needs18;
    async::SharedResult<QVariant> closed = showAppDialog(context, [guard, title, body, offer]() -> QWidget* {
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        const auto theme = ThemeScope::of(guard.data());
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("listing-refusal"));
        dialog->titleLabel()->setTextFormat(Qt::PlainText);
        dialog->setTitle(title);
        dialog->setContent(
            new ClampedText(body, 12, 14, QFont::Normal, theme ? theme->scheme.onSurface : QColor()));
        if (offer) {
            dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                              [dialog] { closeRoute(dialog, false); });
            dialog->addAction(l10n.worldListingAs18Button(), AppAlertDialog::Action::filled,
                              [dialog] { closeRoute(dialog, true); });
        } else {
            dialog->addAction(l10n.ok(), AppAlertDialog::Action::filled,
                              [dialog] { closeRoute(dialog, false); });
        }
        return dialog;
    });
    const QVariant answer = co_await closed;
    co_return answer.toBool();
}

MatureBadge::MatureBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mature-badge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString MatureBadge::text() const {
    return AppLocalizations::of(this).worldMatureBadge();
}

QFont MatureBadge::badgeFont() const {
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

QSize MatureBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(text()) + 12, metrics.height() + 4};
}

QSize MatureBadge::minimumSizeHint() const {
    return sizeHint();
}

void MatureBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = ThemeScope::of(this);
    const QColor fill =
        theme && theme->scheme.errorContainer.isValid() ? theme->scheme.errorContainer : QColor(0xF9DEDC);
    const QColor ink =
        theme && theme->scheme.onErrorContainer.isValid() ? theme->scheme.onErrorContainer : QColor(0x410E0B);
    // Scaled down as a whole when given less room than it asks for.
    const QSize natural = sizeHint();
    const qreal scale =
        std::min<qreal>(1.0, std::min(qreal(width()) / natural.width(), qreal(height()) / natural.height()));
    painter.scale(scale, scale);
    const QRectF box(0, (height() / scale - natural.height()) / 2, natural.width(), natural.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(badgeFont());
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, text());
}

}  // namespace zt
