/*
 * Holds the alternative colours that the registry passes to the thorn-rose and ember painters,
 * each set built on its first call and returned by reference for the rest of the run.
 */
#include "core/cosmetics/borders/border_palettes.h"

namespace zt::cosmetics {

const RosePalette& whitethornPalette() {
    static const RosePalette palette{
        .petalDeep = 0xFF5A2634,
        .petalBase = 0xFFB88892,
        .petalShade = 0xFFE8D6D8,
        .petalMid = 0xFFF7EEEE,
        .petalLight = 0xFFFFFFFF,
        .petalOutline = 0x80602838,
        .petalShadow = 0xB0501828,
        .heartGlow = 0xCC9A4A5E,
        .heartArc = 0xFFD28A9C,
        .heartShine = 0xCCFFE8EE,
        .bud = 0xFFEDD6DA,
        .budTip = 0x99F4A6B6,
        .loosePetal = 0xFFF0D2D6,
        .glow = 0x8CC07888,
    };
    return palette;
}

const FirePalette& soulfirePalette() {
    // The coals and shimmer lists end on the colour they start with, so either can wrap round a
    // circle without a seam.
    static const FirePalette palette{
        .flame = {0x00200A50, 0xFF3A1A9E, 0xFF6A3CFF, 0xFF3FA8FF, 0xFF7FE8FF, 0xFFE6FDFF},
        .coals = {0xFF120A33, 0xFF2A1670, 0xFF0E0828, 0xFF311C85, 0xFF160C3D, 0xFF24136A, 0xFF120A33},
        .shimmer = {0x004A6CFF, 0xE67FD4FF, 0x006A4CFF, 0xB39B7BFF, 0x004A6CFF, 0xFFA8F0FF, 0x334A6CFF,
                    0x004A6CFF},
        .backGlow = 0xFF5A3CFF,
        .lineGlow = 0xFF6AA8FF,
        .innerGlow = 0xFF8AB8FF,
        .wobble = 1.7,
    };
    return palette;
}

}  // namespace zt::cosmetics
