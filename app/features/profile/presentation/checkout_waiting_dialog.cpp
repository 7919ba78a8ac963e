/*
 * Starts the wait for the payment when the dialog is first shown and turns its outcome into the
 * dialog's result. The dialog and the running wait share one flag: the Close action, the
 * destructor and a finished wait set it, and an answer that finds it already set is dropped.
 * show() puts the dialog up and unpacks the result it was closed with.
 */
#include "features/profile/presentation/checkout_waiting_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

CheckoutWaitingDialog::CheckoutWaitingDialog(CardCheckout& checkout, QString sessionId, QWidget* parent)
    : AppAlertDialog(parent), checkout_(checkout), sessionId_(std::move(sessionId)) {
    setObjectName(QStringLiteral("checkout-waiting-dialog"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    setIcon(Glyph::openInNew);
    setTitle(l10n.checkoutWaitingTitle());
    titleLabel()->setAlignment(Qt::AlignCenter);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* spinner = new ProgressSpinner(28, 3, tokens.colors.primary, body);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(body);
    followText(text, &AppLocalizations::checkoutWaitingBody);
    text->setObjectName(QStringLiteral("checkout-waiting-body"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    paintRole(text, QPalette::WindowText, &ThemeColors::inkMuted);
    column->addWidget(text);
    setContent(body);

    // The flag is set before the route closes, so the wait counts as cancelled even while the
    // dialog object still exists.
    addAction(l10n.close(), Action::text, [this] {
        *closed_ = true;
        closeRoute(this);
    });
}

// Covers endings that bypass the Close action. The wait holds its own share of the flag and can
// still read it afterwards.
CheckoutWaitingDialog::~CheckoutWaitingDialog() {
    *closed_ = true;
}

void CheckoutWaitingDialog::showEvent(QShowEvent* event) {
    AppAlertDialog::showEvent(event);
    // A show event comes again when the dialog reappears after being hidden; started_ keeps that
    // from starting a second wait.
    if (!started_) {
        started_ = true;
        async::detach(wait(), QStringLiteral("CheckoutWait"));
    }
}

QCoro::Task<void> CheckoutWaitingDialog::wait() {
    // Copies kept in the coroutine, since the dialog and its members may be gone after the
    // co_await.
    QPointer<CheckoutWaitingDialog> self(this);
    std::shared_ptr<bool> closed = closed_;
    // A page pushed over the dialog (a notification tap) hides it but does not end the wait: the
    // poll goes on while the dialog is on the stack, and its outcome closes it once it is on top.
    auto cancelled = [self, closed] { return *closed || !isMounted(self); };
    // The checkout must outlive this wait, not just the dialog.
    const std::optional<CheckoutState> state = co_await checkout_.waitForPayment(sessionId_, cancelled);
    // Asked again because the dialog can close between the last check and the answer.
    if (cancelled()) {
        co_return;
    }
    *closed = true;
    // Without a state the route closes with an invalid QVariant, which show() returns as nullopt.
    closeRouteWhenOnTop(self, state ? QVariant::fromValue(*state) : QVariant());
}

QCoro::Task<std::optional<CheckoutState>> CheckoutWaitingDialog::show(QWidget* context,
                                                                      CardCheckout& checkout,
                                                                      QString sessionId) {
    CardCheckout* source = &checkout;
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [source, sessionId, parent] { return new CheckoutWaitingDialog(*source, sessionId, parent); },
        /*barrierDismissible=*/false, QStringLiteral("checkout_waiting"));
    const QVariant answer = co_await shown;
    if (!answer.canConvert<CheckoutState>()) {
        co_return std::nullopt;
    }
    co_return answer.value<CheckoutState>();
}

}  // namespace zt
