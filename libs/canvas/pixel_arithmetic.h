#pragma once
// The raster engine's integer arithmetic on premultiplied ARGB32 pixels, two channels at a time, for
// code that blends pixels by hand and must land on the bytes QPainter lays for the same blend.

#include <QtGlobal>

namespace zt::canvas {

// Every channel of `x` times `a` (0..255), rounded as the engine rounds it.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xFF00FFu) * a;
    t = (t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8;
    t &= 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a;
    x = x + ((x >> 8) & 0xFF00FFu) + 0x800080u;
    x &= 0xFF00FF00u;
    return x | t;
}

// Premultiplied `s` laid source-over on `d`: s plus every channel of d times 255 less s's alpha, as
// the engine lays a pixel. Callers that skip a clear `s` or `d`, or stop at an opaque `s`, get the
// same bytes (these add or keep nothing), so such shortcuts stay theirs.
inline quint32 sourceOver(quint32 s, quint32 d) {
    return s + byteMul(d, 255 - (s >> 24));
}

// Every channel of x × a + y × b (a + b = 255), rounded as the engine rounds it.
inline quint32 interpolate255(quint32 x, quint32 a, quint32 y, quint32 b) {
    quint32 t = (x & 0xFF00FFu) * a + (y & 0xFF00FFu) * b;
    t = (t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8;
    t &= 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a + ((y >> 8) & 0xFF00FFu) * b;
    x = x + ((x >> 8) & 0xFF00FFu) + 0x800080u;
    x &= 0xFF00FF00u;
    return x | t;
}

// Every channel of x + y, clamped at 255, as the engine's additive blend adds them.
inline quint32 addSaturated(quint32 x, quint32 y) {
    quint32 even = (x & 0xFF00FFu) + (y & 0xFF00FFu);
    quint32 odd = ((x >> 8) & 0xFF00FFu) + ((y >> 8) & 0xFF00FFu);
    // A carry into bit 8 or 24 fills its channel.
    even |= (even & 0x1000100u) - ((even >> 8) & 0x10001u);
    odd |= (odd & 0x1000100u) - ((odd >> 8) & 0x10001u);
    return (even & 0xFF00FFu) | ((odd & 0xFF00FFu) << 8);
}

}  // namespace zt::canvas
