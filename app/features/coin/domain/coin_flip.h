#pragma once
// A server-made coin flip carried by a chat message under "coin_flip". For now the flip keeps the
// object the service sent beside the side and label every reader needs; the coin feature completes it.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zt {

enum class CoinSide { heads, tails };

struct CoinFlip {
    CoinSide side = CoinSide::heads;
    std::optional<QString> label;  // trimmed, never empty
    QJsonObject source;            // the flip as received

    // None unless the value is an object whose "side" is exactly "heads" or "tails". Never throws.
    static std::optional<CoinFlip> tryFromJson(const QJsonValue& json);

    // What was received; reading it back gives an equal flip.
    QJsonObject toJson() const { return source; }

    bool operator==(const CoinFlip&) const = default;
};

}  // namespace zt
