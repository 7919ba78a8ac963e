#pragma once
// Awaitable waits on an injectable clock.
//
//     co_await zt::async::sleep(clock_, 30'000);   // a 30 s back-off; instant under a FakeClock's advance()
//
// The wait always suspends, even for 0 ms (it resumes on the clock's next turn: the event loop for the
// system clock, any advance() for a FakeClock). The clock must outlive the wait. A wait cannot be
// cancelled from outside: check your Guard (guard.h) after it.

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include "libs/async/clock.h"

namespace zt::async {

QCoro::Task<> sleep(Clock& clock, qint64 ms);

}  // namespace zt::async
