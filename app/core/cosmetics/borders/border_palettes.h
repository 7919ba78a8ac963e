#pragma once
// The colour sets that two painters share between ids: the rose palette of the thorn-rose border
// (dark red for "border.thornrose", whitethorn for "border.whitethorn") and the fire palette of the
// ember border (ember for "border.ember", soulfire for "border.soulfire"). Colours are 0xAARRGGBB.
// The default palettes come with their painters.

#include <array>

#include "libs/canvas/color.h"

namespace zt::cosmetics {

struct RosePalette {
    canvas::Color petalDeep;
    canvas::Color petalBase;
    canvas::Color petalShade;
    canvas::Color petalMid;
    canvas::Color petalLight;
    canvas::Color petalOutline;
    canvas::Color petalShadow;
    canvas::Color heartGlow;
    canvas::Color heartArc;
    canvas::Color heartShine;
    canvas::Color bud;
    canvas::Color budTip;
    canvas::Color loosePetal;
    canvas::Color glow;

    bool operator==(const RosePalette&) const = default;
};

struct FirePalette {
    std::array<canvas::Color, 6> flame;
    std::array<canvas::Color, 7> coals;
    std::array<canvas::Color, 8> shimmer;
    canvas::Color backGlow;
    canvas::Color lineGlow;
    canvas::Color innerGlow;
    double wobble = 1.0;

    bool operator==(const FirePalette&) const = default;
};

const RosePalette& whitethornPalette();
const FirePalette& soulfirePalette();

}  // namespace zt::cosmetics
