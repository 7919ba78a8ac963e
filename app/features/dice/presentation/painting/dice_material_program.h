#pragma once
// The dice material program: our own per-pixel program on the processor, run by the canvas for every
// pixel of a face the painter draws on its program path. It reads 53 floats and 3 image samplers, set
// by position before each face (the slot names below, in that order), and gives the face's colour:
//
//   - the face normal tilted by the material's normal map (sampler 0) in the face's right/up frame;
//   - the theme's body colours mixed by the material's height, the artwork's colour (sampler 2) over
//     them when the artwork flag is set, an edge tint towards the face's corners;
//   - the label's ink and engraved slope from the glyph relief atlas (sampler 1, ink in blue), inside
//     the face's glyph cell, when the glyph flag is set;
//   - the finish's light and highlight (none in bake mode: the atlas path adds its own), and for the
//     iridescent finishes a hue that drifts with `time`.
//
// Everything is a function of the inputs alone, so a recorded bake can be rasterised on any thread.

#include <memory>

#include "features/dice/presentation/painting/dice_renderer.h"
#include "libs/canvas/shader.h"

namespace zt {

class DiceMaterialProgram final : public canvas::FragmentShader {
public:
    // Float slots, in the order the painter sets them.
    enum Slot : int {
        kUPerX = 0,
        kVPerX,
        kUPerY,
        kVPerY,
        kUOffset,
        kVOffset,
        kNormal,  // x, y, z
        kRight = kNormal + 3,
        kUp = kRight + 3,
        kLight = kUp + 3,
        kBody = kLight + 3,  // r, g, b, a in 0 … 1
        kBodyAlt = kBody + 4,
        kPip = kBodyAlt + 4,
        kEdge = kPip + 4,
        kFinish = kEdge + 4,  // matte 0 … prismatic 5
        kTime,
        kOne,
        kCentre,                   // x, y, z
        kArtOffset = kCentre + 3,  // x, y
        kModelPerUv = kArtOffset + 2,
        kViewDistance,
        kGlyphCell,  // u, v, width, height
        kInnerRadius = kGlyphCell + 4,
        kHasGlyphAtlas,
        kHasArtwork,
        kBakeMode,
        kDarkInk,
        kFloatCount,
    };
    enum Sampler : int { kMaterialSampler = 0, kGlyphSampler, kArtworkSampler, kSamplerCount };
    static_assert(kFloatCount == dice_paint::kShaderFloatCount, "the painter sets 53 floats by position");
    static_assert(kSamplerCount == dice_paint::kShaderSamplerCount, "the painter sets 3 samplers");
    static_assert(kHasGlyphAtlas == 49 && kDarkInk == 52, "the flags sit at the end, in this order");

    canvas::Premul shade(double x, double y) const override;
    std::unique_ptr<canvas::FragmentShader> clone() const override {
        return std::make_unique<DiceMaterialProgram>(*this);
    }
};

}  // namespace zt
