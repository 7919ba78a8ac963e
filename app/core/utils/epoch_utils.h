#pragma once
// Service timestamps come as seconds or as milliseconds since the epoch.

#include <QDateTime>
#include <QtGlobal>

namespace zt {

// Above 10,000,000,000 the number is milliseconds, otherwise seconds. Local time, millisecond
// precision.
QDateTime epochToDateTime(qint64 epoch);

}  // namespace zt
