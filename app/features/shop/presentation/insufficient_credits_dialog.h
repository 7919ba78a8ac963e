#pragma once
// The not-enough-credits dialog for an action costing `amount` credits against the current balance.
// Until the credits screens offer the ways to get credits here, it tells the cost and the balance
// and completes with true only when the balance (asked again on closing) covers the amount.

#include <qcoro/qcorotask.h>

#include <QtGlobal>

class QWidget;

namespace zt {

QCoro::Task<bool> showInsufficientCreditsDialog(QWidget* context, qint64 amount);

}  // namespace zt
