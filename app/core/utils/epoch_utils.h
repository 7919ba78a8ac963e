#pragma once
// Service timestamps come as seconds or as milliseconds since the epoch.

#include <QDateTime>
#include <QtGlobal>

namespace zt {

// Above 10,000,000,000 the number is milliseconds, otherwise seconds. Local time, millisecond
// precision. A number no date-time holds gives an invalid date-time.
QDateTime epochToDateTime(qint64 epoch);

}  // namespace zt
