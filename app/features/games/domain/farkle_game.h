#pragma once
// The service-owned state of a Farkle game carried by a chat message under "game". For now the game is
// kept as the object the service sent (which is also what message writers and the cache put back);
// the games feature gives it its typed fields.

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace zt {

struct FarkleGame {
    QJsonObject game;  // the source object, written back unchanged

    // None unless the value is an object whose "kind" is "farkle" with at least one player that has a
    // non-empty "user_id". Never throws.
    static std::optional<FarkleGame> tryFromJson(const QJsonValue& json);

    QJsonObject toJson() const { return game; }

    bool operator==(const FarkleGame&) const = default;
};

}  // namespace zt
