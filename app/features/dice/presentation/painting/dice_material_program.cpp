#include "features/dice/presentation/painting/dice_material_program.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zt {

namespace {

using Rgba = std::array<float, 4>;

struct V3 {
    float x, y, z;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator*(float k) const { return {x * k, y * k, z * k}; }
    float dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
    V3 normalized() const {
        const float l = std::sqrt(dot(*this));
        return l > 1e-6f ? V3{x / l, y / l, z / l} : *this;
    }
};

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A map's pixels read straight from its bits: the program samples two maps for every pixel of a face,
// and asking the image for its size, format and rows on each of the four taps cost as much as the
// shading itself.
struct MapView {
    explicit MapView(const QImage& image)
        : bits(image.constBits()), stride(image.bytesPerLine()), w(image.width()), h(image.height()),
          argb(image.format() != QImage::Format_RGBA8888 &&
               image.format() != QImage::Format_RGBA8888_Premultiplied) {}
    const uchar* bits;
    qsizetype stride;
    int w, h;
    bool argb;
};

// The channels of a map as they are stored (never premultiplied), bilinear, clamped to the edges.
Rgba rawAt(const MapView& map, double u, double v) {
    if (map.bits == nullptr) {
        return {0.5f, 0.5f, 1.0f, 0.0f};
    }
    const int w = map.w, h = map.h;
    const double fx = std::clamp(u, 0.0, 1.0) * w - 0.5;
    const double fy = std::clamp(v, 0.0, 1.0) * h - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float wx = float(fx - x0), wy = float(fy - y0);
    auto at = [&](int x, int y) -> Rgba {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const uchar* row = map.bits + y * map.stride;
        if (map.argb) {
            const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
            return {qRed(p) / 255.0f, qGreen(p) / 255.0f, qBlue(p) / 255.0f, qAlpha(p) / 255.0f};
        }
        const uchar* p = row + x * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    };
    const Rgba a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    Rgba out{};
    for (size_t i = 0; i < 4; ++i) {
        const float top = a[i] + (b[i] - a[i]) * wx;
        const float bottom = c[i] + (d[i] - c[i]) * wx;
        out[i] = top + (bottom - top) * wy;
    }
    return out;
}

struct Look {
    float ambient, diffuse, exponent, strength;
};

Look lookOf(int finish) {
    switch (finish) {
        case 1:
            return {0.45f, 0.55f, 40, 0.38f};
        case 2:
            return {0.35f, 0.65f, 24, 0.48f};
        case 3:
            return {0.5f, 0.5f, 70, 0.48f};
        case 4:
            return {0.45f, 0.55f, 10, 0.30f};
        case 5:
            return {0.45f, 0.55f, 10, 0.36f};
        default:
            return {0.5f, 0.5f, 8, 0.08f};
    }
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

canvas::Premul DiceMaterialProgram::shade(double x, double y) const {
    // The slots read straight (a slot never set reads 0, as `floatAt` gives).
    const float* slots = floats_.data();
    const size_t slotCount = floats_.size();
    auto f = [slots, slotCount](int i) { return size_t(i) < slotCount ? slots[i] : 0.0f; };
    auto v3 = [&f](int i) { return V3{f(i), f(i + 1), f(i + 2)}; };
    const double u = f(kUPerX) * x + f(kUPerY) * y + f(kUOffset);
    const double v = f(kVPerX) * x + f(kVPerY) * y + f(kVOffset);

    const V3 faceNormal = v3(kNormal).normalized();
    const V3 right = v3(kRight), up = v3(kUp);
    const Rgba m = rawAt(MapView(sampler(kMaterialSampler)), u, v);
    const float height = m[3];
    // The map's x runs along the face's right, its y (down the image) along the face's up.
    V3 normal = (faceNormal + (right * (m[0] * 2 - 1) + up * (m[1] * 2 - 1)) * 0.6f).normalized();

    // Where on the face this is, in model units along right and up.
    const float lx = float((u - f(kArtOffset)) * f(kModelPerUv));
    const float ly = float((v - f(kArtOffset + 1)) * f(kModelPerUv));
    const float inner = std::max(f(kInnerRadius), 1e-3f);

    Rgba colour{};
    const float t = smoothstep(0.2f, 0.8f, height);
    for (int i = 0; i < 3; ++i) {
        colour[size_t(i)] = mix(f(kBodyAlt + i), f(kBody + i), t);
    }
    colour[3] = f(kBody + 3);
    if (f(kHasArtwork) > 0.5f) {
        const canvas::Premul art = sampleBilinear(sampler(kArtworkSampler), u, v);
        if (art.a > 0) {
            colour[0] = mix(colour[0], art.r / art.a, art.a);
            colour[1] = mix(colour[1], art.g / art.a, art.a);
            colour[2] = mix(colour[2], art.b / art.a, art.a);
        }
    }
    const float corner = smoothstep(0.97f, 1.3f, std::sqrt(lx * lx + ly * ly) / inner) * 0.35f * f(kEdge + 3);
    for (int i = 0; i < 3; ++i) {
        colour[size_t(i)] = mix(colour[size_t(i)], f(kEdge + i), corner);
    }

    float ink = 0;
    if (f(kHasGlyphAtlas) > 0.5f) {
        // The cell spans a little more than the face's inscribed circle, as the labels were laid out.
        const float half = 1.15f * inner;
        const float gu = 0.5f + lx / (2 * half);
        const float gv = 0.5f - ly / (2 * half);
        if (gu >= 0 && gu <= 1 && gv >= 0 && gv <= 1) {
            const Rgba g = rawAt(MapView(sampler(kGlyphSampler)), f(kGlyphCell) + gu * f(kGlyphCell + 2),
                                 f(kGlyphCell + 1) + gv * f(kGlyphCell + 3));
            ink = g[2];
            // The relief's y runs down the image, against the face's up.
            normal = (normal + (right * (g[0] * 2 - 1) + up * -(g[1] * 2 - 1)) * 0.8f).normalized();
        }
    }
    for (int i = 0; i < 3; ++i) {
        colour[size_t(i)] = mix(colour[size_t(i)], f(kPip + i), ink * f(kPip + 3));
    }

    const int finish = int(std::lround(f(kFinish)));
    if (finish == 4 || finish == 5) {
        float h = height * 0.9f + (lx - ly) * 0.35f + f(kTime) * 0.05f;
        h -= std::floor(h);
        const auto hue = dice_paint::hueToRgb(h);
        const float amount = finish == 4 ? 0.28f : 0.38f;
        for (size_t i = 0; i < 3; ++i) {
            colour[i] = mix(colour[i], float(hue[i]), amount * (1 - ink));
        }
    }

    const Look look = lookOf(finish);
    const V3 light = v3(kLight).normalized();
    const float diffuse = clamp01(normal.dot(light));
    float level = look.ambient + look.diffuse * diffuse;
    // Light ink stays bright in its groove; dark ink keeps the groove's shading.
    level = mix(level, 1.0f, ink * (f(kDarkInk) > 0.5f ? 0.0f : 0.5f));
    float highlight = 0;
    if (f(kBakeMode) < 0.5f) {
        const V3 half = (light + V3{0, 0, 1}).normalized();
        highlight = std::pow(clamp01(normal.dot(half)), look.exponent) * look.strength;
    }
    const bool metallic = finish == 2;
    const float a = clamp01(colour[3]);
    canvas::Premul out;
    out.r = clamp01(colour[0] * level + highlight * (metallic ? colour[0] : 1.0f)) * a;
    out.g = clamp01(colour[1] * level + highlight * (metallic ? colour[1] : 1.0f)) * a;
    out.b = clamp01(colour[2] * level + highlight * (metallic ? colour[2] : 1.0f)) * a;
    out.a = a;
    return out;
}

}  // namespace zt
