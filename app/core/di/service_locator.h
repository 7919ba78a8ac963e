#pragma once
// The composition root: builds the application's long-lived services and registers them in the
// process-wide service locator, in one fixed order, before the first frame.

#include <qcoro/qcorotask.h>

namespace zt {

// Runs once per process; a failure of any step fails the whole start.
QCoro::Task<void> setupServiceLocator();

}  // namespace zt
