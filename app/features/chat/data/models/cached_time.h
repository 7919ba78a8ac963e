#pragma once
// Instants of the local cache: written as milliseconds since 1970, read back in the user's time zone.
//
// QDateTime's own local time asks the C library for the zone on every conversion, and glibc then
// re-reads /etc/localtime each time unless TZ is set: about 2 us per instant, which dominated reading a
// page of messages. The cache instead looks the system zone up once, remembers the span between two of
// its transitions that the last instant fell in, and gives each instant the zone's offset at that instant
// (Qt::OffsetFromUTC). The instant and the wall time shown are those of local time; only the time spec
// differs, which no comparison or display depends on. The same remembered span turns a local time
// back into milliseconds on the way in, where Qt would ask the C library again.

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>
#include <optional>

namespace zt {

// Instants of one zone as fixed-offset times, remembering the span of the last lookup.
class ZoneOffsets {
public:
    explicit ZoneOffsets(QTimeZone zone);

    // `ms` after 1970 with the zone's offset at that instant.
    QDateTime at(qint64 ms);
    // The instant whose wall time in the zone is `wallMs` (the wall time's date and time counted as if
    // they were UTC). None when that is not plainly one instant: within two days of a transition, where
    // a wall time may be skipped or occur twice.
    std::optional<qint64> instantOfWallTime(qint64 wallMs);

private:
    int offsetAt(qint64 ms);

    QTimeZone zone_;
    qint64 from_ = 0;
    qint64 to_ = 0;  // [from_, to_) has offsetSeconds_; empty at first
    int offsetSeconds_ = 0;
};

// The instant `ms` milliseconds after 1970 in the system time zone; 1970 itself for a value outside the
// representable range. UI thread only (the span it remembers is not shared between threads).
QDateTime cachedInstant(qint64 ms);

// The same, but none outside the representable range.
std::optional<QDateTime> cachedInstantOrNone(qint64 ms);

// Milliseconds since 1970 of `time` (which must be valid); for Qt's local time without a question to the C
// library unless the time lies near a transition of the zone.
qint64 cachedEpochMs(const QDateTime& time);

}  // namespace zt
