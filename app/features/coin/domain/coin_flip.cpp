#include "features/coin/domain/coin_flip.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

std::optional<CoinFlip> CoinFlip::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue side = o.value("side"_L1);
    CoinFlip flip;
    if (side == QJsonValue(u"heads"_s)) {
        flip.side = CoinSide::heads;
    } else if (side == QJsonValue(u"tails"_s)) {
        flip.side = CoinSide::tails;
    } else {
        return std::nullopt;
    }
    const QJsonValue label = o.value("label"_L1);
    if (label.isString() && !label.toString().trimmed().isEmpty()) {
        flip.label = label.toString().trimmed();
    }
    flip.source = o;
    return flip;
}

}  // namespace zt
