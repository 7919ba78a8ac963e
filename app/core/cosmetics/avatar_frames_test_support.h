#pragma once
// What the tests of avatar decorations drawn ahead share: every decoration worn, the light and dark
// grounds, and how two frames are compared.

#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/shader_images.h"

namespace zt::cosmetics::avatar_frames_test {

inline constexpr double kStep = 1.0 / 30;
inline const QColor kLight(0xF4, 0xF1, 0xEC);
inline const QColor kDark(0x1E, 0x1E, 0x24);

struct Worn {
    std::optional<QString> border;
    std::optional<QString> effect;
};

inline QString nameOf(const Worn& w) {
    return w.border.value_or(QStringLiteral("-")) + QStringLiteral(" + ") + w.effect.value_or(QStringLiteral("-"));
}

// Every border (sets and creatures among them) and every effect (hats and ears among them) alone, and
// every effect with a border (the head room and both-arts passes).
inline std::vector<Worn> everyDecoration() {
    std::vector<Worn> worn;
    for (const BorderEntry& e : borderEntries()) {
        worn.push_back({e.id, std::nullopt});
    }
    for (const AvatarEffectEntry& e : avatarEffectEntries()) {
        worn.push_back({std::nullopt, e.id});
        worn.push_back({QStringLiteral("border.gold"), e.id});
    }
    return worn;
}

// The largest difference of one channel between two images of one size (-1 for another size).
inline int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                             std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return most;
}

// Lets the sprites asked for arrive.
inline void drain() {
    zt::cosmetics::testing::drainSprites();
}

}  // namespace zt::cosmetics::avatar_frames_test
