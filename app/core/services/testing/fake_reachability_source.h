#pragma once
// A reachability source for tests: answers `current` and reports whatever the test sets.

#include <QList>

#include "core/services/reachability_source.h"

namespace zt::testing {

class FakeReachabilitySource : public ReachabilitySource {
public:
    explicit FakeReachabilitySource(QList<ConnectionKind> start = {ConnectionKind::wifi})
        : current(std::move(start)) {}

    QCoro::Task<QList<ConnectionKind>> check() override {
        // A copy first: GCC 12 moves from a data member named in `co_return`.
        const QList<ConnectionKind> reading = current;
        co_return reading;
    }

    // A new reading, reported at once.
    void set(QList<ConnectionKind> kinds) {
        current = std::move(kinds);
        Q_EMIT changed(current);
    }

    QList<ConnectionKind> current;
};

}  // namespace zt::testing
