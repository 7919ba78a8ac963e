#pragma once
// The modal dialog shown while a card checkout waits for the payment in the browser: it runs
// `CardCheckout::waitForPayment` and closes with the paid or expired state. Close (and Escape) close
// it with no result at once; the wait notices at its next check and its answer is dropped. A tap
// outside does not close it. A page pushed over it leaves the wait running; an outcome that comes
// meanwhile closes the dialog when the page has gone.
//
//     std::optional<CheckoutState> state = co_await CheckoutWaitingDialog::show(this, checkout, sessionId);

#include <qcoro/qcorotask.h>

#include <QMetaType>
#include <QString>
#include <optional>

#include "core/services/checkout/card_checkout.h"
#include "core/widgets/alert_dialog.h"

Q_DECLARE_METATYPE(zt::CheckoutState)

namespace zt {

class CheckoutWaitingDialog : public AppAlertDialog {
    Q_OBJECT
public:
    CheckoutWaitingDialog(CardCheckout& checkout, QString sessionId, QWidget* parent = nullptr);
    ~CheckoutWaitingDialog() override;

    // The state the dialog closed with; none when the user closed it or the wait ended without one.
    static QCoro::Task<std::optional<CheckoutState>> show(QWidget* context, CardCheckout& checkout,
                                                          QString sessionId);

    bool closed() const { return *closed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> wait();

    CardCheckout& checkout_;
    QString sessionId_;
    // Shared with the running wait, which may outlive the dialog.
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
    bool started_ = false;
};

}  // namespace zt
