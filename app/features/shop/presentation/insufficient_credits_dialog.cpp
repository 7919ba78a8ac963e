#include "features/shop/presentation/insufficient_credits_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/navigation/overlays.h"
#include "core/widgets/alert_dialog.h"
#include "features/shop/commerce_services.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 amount) {
    locator::Locator& registry = locator::locator();
    CreditsService* credits =
        registry.isRegistered<CreditsService>() ? &registry.get<CreditsService>() : nullptr;
    const qint64 balance = credits && credits->balance() ? *credits->balance() : 0;
    QPointer<QWidget> guard(context);
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, amount, balance] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(QStringLiteral("insufficient-credits"));
            dialog->setTitle(l10n.notEnoughCredits());
            auto* body = new QLabel(l10n.actionCostsCredits(amount, balance));
            body->setWordWrap(true);
            dialog->setContent(body);
            dialog->addAction(l10n.close(), AppAlertDialog::Action::text,
                              [dialog] { closeRoute(dialog, false); });
            return dialog;
        },
        true, QStringLiteral("insufficient-credits"));
    co_await shown;
    if (!guard || credits == nullptr) {
        co_return false;
    }
    const std::optional<qint64> now = co_await credits->getBalance();
    co_return now.value_or(0) >= amount;
}

}  // namespace zt
