#include "core/utils/epoch_utils.h"

#include "features/chat/domain/json_values.h"

namespace zt {

QDateTime epochToDateTime(qint64 epoch) {
    // The readers refuse times no date-time holds; anything else that reaches here is invalid, never
    // a product that overflowed.
    return wire::instantFromEither(epoch).value_or(QDateTime());
}

}  // namespace zt
