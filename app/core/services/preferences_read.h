#pragma once
// Shares reads of the account's preferences document on the service. The wrappers that read it
// (AI preferences, content filter, rating prompt, tour) often ask within moments of each other:
// callers of one address join the read in flight, and a 200 answer is reused for 10 seconds. A
// write of the address drops the entry before and after it, so nobody reuses a read that may
// predate the write.
//
// Failures are never swallowed: every caller gets the same answer or the same failure. All on
// the UI thread.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

#include "core/services/http_response.h"

namespace zt::async {
class Clock;
}

namespace zt {

class PreferencesRead {
public:
    using Request = std::function<QCoro::Task<HttpResponse>()>;

    static constexpr qint64 kReuseMs = 10000;

    PreferencesRead() = delete;

    // The answer of a GET of `address`: joins a read in flight, reuses a 200 answer younger than
    // 10 seconds, or starts `fetch`.
    static QCoro::Task<HttpResponse> get(const QString& address, Request fetch);
    // Runs `action` (a PUT of the same document) and returns its answer.
    static QCoro::Task<HttpResponse> write(QString address, Request action);
    // Forgets every entry (sign-out).
    static void reset();

    // The clock of the 10 seconds; null restores the default clock.
    static void setClock(async::Clock* clock);
    // Whether an entry exists for `address` (tests and diagnostics).
    static bool has(const QString& address);
};

}  // namespace zt
