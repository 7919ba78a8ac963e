#include "features/chat/data/models/cached_time.h"

#include <QTimeZone>
#include <limits>

#include "features/chat/domain/json_values.h"

namespace zt {

namespace {

const QTimeZone& systemZone() {
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

ZoneOffsets& systemOffsets() {
    thread_local ZoneOffsets offsets(systemZone());
    return offsets;
}

QDateTime inZone(qint64 ms) {
    if (!systemZone().isValid()) {
        // Without a usable zone database, Qt's own local time still gives the right wall time.
        return QDateTime::fromMSecsSinceEpoch(ms);
    }
    return systemOffsets().at(ms);
}

constexpr qint64 kJulianDayOf1970 = 2440588;
constexpr qint64 kDayMs = 86'400'000;
// Wider than any offset change a zone has made (the largest, across the date line, was a day).
constexpr qint64 kTransitionMarginMs = 2 * kDayMs;

}  // namespace

ZoneOffsets::ZoneOffsets(QTimeZone zone) : zone_(std::move(zone)) {}

QDateTime ZoneOffsets::at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetAt(ms));
}

std::optional<qint64> ZoneOffsets::instantOfWallTime(qint64 wallMs) {
    // Guess with the remembered offset, then take the offset of the span the guess falls in.
    const int offset = offsetAt(wallMs - qint64(offsetSeconds_) * 1000);
    const qint64 candidate = wallMs - qint64(offset) * 1000;
    // Well inside that span the wall time belongs to this instant alone: any other instant with the same
    // wall time would lie in another span, further away than an offset change can reach.
    constexpr qint64 kNoStart = std::numeric_limits<qint64>::min();
    constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max();
    const bool farFromStart =
        candidate >= from_ && (from_ == kNoStart || candidate - from_ >= kTransitionMarginMs);
    const bool farFromEnd = candidate < to_ && (to_ == kNoEnd || to_ - candidate > kTransitionMarginMs);
    if (farFromStart && farFromEnd) {
        return candidate;
    }
    return std::nullopt;
}

int ZoneOffsets::offsetAt(qint64 ms) {
    if (ms >= from_ && ms < to_) {
        return offsetSeconds_;
    }
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    offsetSeconds_ = zone_.offsetFromUtc(utc);
    from_ = std::numeric_limits<qint64>::min();
    to_ = std::numeric_limits<qint64>::max();
    if (zone_.hasTransitions()) {
        const QTimeZone::OffsetData before = zone_.previousTransition(utc.addMSecs(1));
        const QTimeZone::OffsetData after = zone_.nextTransition(utc);
        if (before.atUtc.isValid()) {
            from_ = before.atUtc.toMSecsSinceEpoch();
        }
        if (after.atUtc.isValid()) {
            to_ = after.atUtc.toMSecsSinceEpoch();
        }
        if (!(ms >= from_ && ms < to_)) {
            // Transition data that does not bracket the instant: remember nothing.
            from_ = 0;
            to_ = 0;
        }
    }
    return offsetSeconds_;
}

std::optional<QDateTime> cachedInstantOrNone(qint64 ms) {
    if (ms < -wire::kMaxEpochMs || ms > wire::kMaxEpochMs) {
        return std::nullopt;
    }
    return inZone(ms);
}

QDateTime cachedInstant(qint64 ms) {
    return cachedInstantOrNone(ms).value_or(inZone(0));
}

qint64 cachedEpochMs(const QDateTime& time) {
    if (!time.isValid() || time.timeSpec() != Qt::LocalTime || !systemZone().isValid()) {
        return time.toMSecsSinceEpoch();
    }
    // A local time keeps its wall time: reading it costs nothing.
    const qint64 wall =
        (time.date().toJulianDay() - kJulianDayOf1970) * kDayMs + time.time().msecsSinceStartOfDay();
    if (const auto ms = systemOffsets().instantOfWallTime(wall)) {
        return *ms;
    }
    return time.toMSecsSinceEpoch();
}

}  // namespace zt
