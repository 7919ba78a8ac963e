#pragma once
// Waits until a condition holds, for at most a number of milliseconds: the condition is checked at
// once, then again on every emission of a change signal, until it holds or the time runs out; either
// way the wait stops listening and the caller goes on (the answer says which).
//
//     const bool ready = co_await waitUntil(filter, &ContentFilterService::changed,
//                                           [filter] { return filter->synced(); }, 5000, clock);
//
// A sender that goes away ends the wait with the condition's last answer (false). UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "libs/async/clock.h"
#include "libs/async/shared_result.h"

namespace zt {

template <typename Sender, typename Signal>
QCoro::Task<bool> waitUntil(Sender* sender, Signal signal, std::function<bool()> condition, qint64 ms,
                            async::Clock& clock) {
    if (condition()) {
        co_return true;
    }
    auto done = std::make_shared<async::Completer<void>>();
    const QPointer<Sender> watched(sender);
    const QMetaObject::Connection changed = QObject::connect(sender, signal, sender, [done, condition] {
        if (condition()) {
            done->complete();
        }
    });
    const QMetaObject::Connection gone =
        QObject::connect(sender, &QObject::destroyed, [done] { done->complete(); });
    std::unique_ptr<async::Timer> deadline = clock.createTimer([done] { done->complete(); });
    deadline->startSingleShot(ms);
    const async::SharedResult<void> settled = done->result();
    co_await settled;
    QObject::disconnect(changed);
    QObject::disconnect(gone);
    deadline.reset();
    co_return watched&& condition();
}

}  // namespace zt
