#pragma once
// A server-made coin flip carried by a chat message under "coin_flip". The service decides the side
// and a seed; every client derives the same toss from the two, so the seed carries no other meaning.
//
// `tryFromJson` is total: a missing or unknown side gives no flip, a bad label is dropped and a bad
// seed becomes 0. Seeds saturate at the 64-bit limits before their low 31 bits are kept, so a huge
// or hostile number can never overflow. Writing and reading back gives an equal flip.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zt {

enum class CoinSide { heads, tails };

QString wireName(CoinSide side);

struct CoinFlip {
    CoinSide side = CoinSide::heads;
    std::optional<QString> label;  // trimmed, never empty
    int seed = 0;                  // 0 … 2147483647

    static std::optional<CoinFlip> tryFromJson(const QJsonValue& json);
    // {"side", "label" (only when present), "seed"}.
    QJsonObject toJson() const;

    bool operator==(const CoinFlip&) const = default;

private:
    static int seedOf(const QJsonValue& value);
};

}  // namespace zt
