/*
 * Scores a selection by counting how often each face occurs, and finds the keepable positions by
 * putting subsets of the throw through that same score. farkleKeepable has no scoring rules of its
 * own, so a change in farkleScore changes both.
 */
#include "features/games/domain/farkle_rules.h"

#include <array>
#include <limits>

namespace zt {

std::optional<qint64> farkleScore(const QList<int>& faces) {
    if (faces.isEmpty()) {
        return std::nullopt;
    }
    std::array<qsizetype, 7> count{};
    for (int f : faces) {
        if (f < 1 || f > 6) {
            return std::nullopt;
        }
        ++count[f];
    }
    if (faces.size() == 6) {
        int singles = 0;
        int pairs = 0;
        for (int f = 1; f <= 6; ++f) {
            singles += count[f] == 1 ? 1 : 0;
            pairs += count[f] == 2 ? 1 : 0;
        }
        // Settled before the sets and singles, which would reject 2,2,3,3,4,4 for its unused dice.
        if (singles == 6 || pairs == 3) {
            return 1500;
        }
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 sum = 0;
    qsizetype used = 0;
    for (int f = 1; f <= 6; ++f) {
        if (count[f] >= 3) {
            const qint64 base = f == 1 ? 1000 : f * 100;
            // Each die beyond the third doubles the set: four ones give 1000 << 1 = 2000.
            const qsizetype doublings = count[f] - 3;
            // base × 2^doublings, pinned at the 64-bit limit for absurdly long lists.
            const qint64 value = doublings >= 50 ? kMax : std::min(kMax, base << doublings);
            // Compares before adding, so the sum itself cannot overflow.
            sum = sum > kMax - value ? kMax : sum + value;
            used += count[f];
        }
    }
    if (count[1] < 3) {
        sum += 100 * count[1];
        used += count[1];
    }
    if (count[5] < 3) {
        sum += 50 * count[5];
        used += count[5];
    }
    if (used == faces.size() && sum > 0) {
        return sum;
    }
    return std::nullopt;
}

QSet<int> farkleKeepable(const QList<int>& faces) {
    const int n = int(std::min<qsizetype>(faces.size(), 6));
    QSet<int> keepable;
    QList<int> chosen;
    // Bit k of the mask stands for position k; six dice give 63 non-empty subsets.
    for (int mask = 1; mask < (1 << n); ++mask) {
        chosen.clear();
        for (int k = 0; k < n; ++k) {
            if (mask & (1 << k)) {
                chosen.append(faces[k]);
            }
        }
        if (farkleScore(chosen)) {
            for (int k = 0; k < n; ++k) {
                if (mask & (1 << k)) {
                    keepable.insert(k);
                }
            }
        }
    }
    return keepable;
}

}  // namespace zt
