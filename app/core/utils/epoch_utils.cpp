#include "core/utils/epoch_utils.h"

namespace zt {

QDateTime epochToDateTime(qint64 epoch) {
    const qint64 ms = epoch > 10'000'000'000LL ? epoch : epoch * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

}  // namespace zt
