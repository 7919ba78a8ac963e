/*
 * Lets callers share one fetch per address through a process-wide map of entries. A caller of get
 * joins an entry or inserts a new one and starts runRead, which settles the entry and then
 * completes the shared result. Each entry has its own id, so a fetch that finishes late can tell
 * whether the entry is still its own. Writes and resets remove entries but do not stop a fetch
 * under way, whose callers still get its result.
 */
#include "core/services/preferences_read.h"

#include <QHash>
#include <optional>

#include "libs/async/clock.h"
#include "libs/async/shared_result.h"

namespace zt {

namespace {

struct Read {
    async::SharedResult<HttpResponse> response;
    std::optional<qint64> arrivedAtMs;  // set once a 200 answer arrived
    quint64 id = 0;
};

QHash<QString, Read>& reads() {
    static QHash<QString, Read> map;
    return map;
}

quint64 nextId = 0;
async::Clock* clockOverride = nullptr;

qint64 nowMs() {
    return (clockOverride ? *clockOverride : async::defaultClock()).nowMs();
}

// If a write removes read 1 and read 2 then starts, the late answer of read 1 finds id 2 and
// leaves that entry alone.
bool isCurrent(const QString& address, quint64 id) {
    const auto it = reads().constFind(address);
    return it != reads().cend() && it->id == id;
}

// Runs the fetch and keeps the map in step before any caller resumes.
QCoro::Task<void> runRead(QString address, quint64 id, PreferencesRead::Request fetch,
                          async::Completer<HttpResponse> completer) {
    HttpResponse response;
    try {
        response = co_await fetch();
    } catch (...) {
        // Removed before the completer fails, so a caller that retries on resuming starts a new
        // fetch instead of joining the failed one.
        if (isCurrent(address, id)) {
            reads().remove(address);
        }
        completer.fail(std::current_exception());
        co_return;
    }
    if (isCurrent(address, id)) {
        if (response.statusCode == 200) {
            reads()[address].arrivedAtMs = nowMs();
        } else {
            // Callers already joined still receive this answer; later ones fetch again.
            reads().remove(address);
        }
    }
    completer.complete(std::move(response));
}

}  // namespace

QCoro::Task<HttpResponse> PreferencesRead::get(const QString& address, Request fetch) {
    if (const auto it = reads().constFind(address); it != reads().cend()) {
        // An entry without an arrival time is still in flight and is joined however long it has
        // run. An answer aged 9999 ms is reused, one aged 10000 ms is fetched anew.
        if (!it->arrivedAtMs || nowMs() - *it->arrivedAtMs < kReuseMs) {
            return it->response.task();
        }
    }
    async::Completer<HttpResponse> completer;
    const async::SharedResult<HttpResponse> response = completer.result();
    const quint64 id = ++nextId;
    // Must precede runRead: QCoro tasks start at once, so a fetch that finishes without suspending
    // already looks for its entry. The local response stays usable even if that entry is gone by
    // then.
    reads().insert(address, Read{response, std::nullopt, id});
    runRead(address, id, std::move(fetch), std::move(completer));
    return response.task();
}

QCoro::Task<HttpResponse> PreferencesRead::write(QString address, Request action) {
    reads().remove(address);
    // The failure is held back so that the second removal also happens when the action throws.
    std::exception_ptr failure;
    HttpResponse response;
    try {
        response = co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // A read that started while the write ran may have read the old document.
    reads().remove(address);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return response;
}

void PreferencesRead::reset() {
    reads().clear();
}

void PreferencesRead::setClock(async::Clock* clock) {
    clockOverride = clock;
}

bool PreferencesRead::has(const QString& address) {
    return reads().contains(address);
}

}  // namespace zt
