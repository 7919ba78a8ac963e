#include "features/games/domain/farkle_game.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace zt {

std::optional<FarkleGame> FarkleGame::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    if (o.value("kind"_L1) != QJsonValue(u"farkle"_s)) {
        return std::nullopt;
    }
    const QJsonArray players = o.value("players"_L1).toArray();
    for (const QJsonValue& p : players) {
        const QJsonValue id = p.toObject().value("user_id"_L1);
        if (id.isString() && !id.toString().isEmpty()) {
            return FarkleGame{o};
        }
    }
    return std::nullopt;
}

}  // namespace zt
