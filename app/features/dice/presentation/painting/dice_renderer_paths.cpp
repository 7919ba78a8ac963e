// The painter's textured ways of filling faces: a die's baked face atlas, the tinted material texture
// and the material fragment program; and where on a texture each face takes its patch from.

#include <algorithm>
#include <cmath>

#include "features/dice/presentation/painting/dice_renderer.h"
#include "features/dice/presentation/painting/dice_renderer_p.h"

namespace zt {

namespace {
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
}  // namespace

// Hashes the die's side count and face index, so a face gets the same patch centre on every frame.
// Both coordinates lie in 0.3 to 0.7. For sides 6 and face 0 the low 16 bits give 57122, so x =
// 0.3 + 0.4 * 57122 / 65535 = 0.6487, and y comes out at 0.3057.
QPointF DicePainter::facePatchOffset(int sides, qint64 faceIndex) {
    // Signed 64-bit arithmetic that wraps: multiplied as unsigned (defined), cast back (defined in
    // C++20), shifted arithmetically.
    const std::uint64_t product = (std::uint64_t(faceIndex) + 1) * 0x9E3779B1ull;
    qint64 h = qint64(product + std::uint64_t(qint64(sides)) * 40503ull);
    h = h ^ (h >> 13);
    const double x = 0.3 + 0.4 * double(h & 0xFFFF) / 65535.0;
    // The mask is applied after the shifts, so a negative h still yields 0 to 65535 and the result
    // stays in range.
    const double y = 0.3 + 0.4 * double(((h ^ (h >> 7)) >> 8) & 0xFFFF) / 65535.0;
    return {x, y};
}

// The scale is texture widths per outer radius of the face. A decal's 0.5 about the middle reaches
// the image's edges. A material's 0.28 about a centre of 0.3 to 0.7 stays within 0.02 to 0.98, so
// changing either number means checking the other.
FaceArtMapping faceArtMapping(const DiceThemeSpec& theme, int sides, int faceIndex) {
    if (theme.isDecal()) {
        return {QPointF(0.5, 0.5), 0.5};
    }
    return {DicePainter::facePatchOffset(sides, faceIndex), 0.28};
}

int DiceFaceAtlas::levelFor(double x) const {
    if (levels.empty()) {
        return 0;
    }
    const double base = levels[0].width();
    int level = 0;
    while (level + 1 < int(levels.size()) && base > 0 && facePixels > 0 &&
           levels[size_t(level + 1)].width() / base >= 1.5 * x / facePixels) {
        ++level;
    }
    return level;
}

namespace dice_paint {

using canvas::Color;
using canvas::Paint;

QPointF facePatchCentre(int sides, int faceIndex) {
    const QPointF o = DicePainter::facePatchOffset(sides, faceIndex);
    return {153.6 + 204.8 * (o.x() - 0.3) / 0.4, 153.6 + 204.8 * (o.y() - 0.3) / 0.4};
}

// Splits a convex polygon into n - 2 triangles that share corner 0; a quad gives {0, 1, 2} and {0,
// 2, 3}. Fewer than three corners give no triangles.
std::vector<std::array<int, 3>> triangleFan(int n) {
    std::vector<std::array<int, 3>> out;
    for (int i = 1; i + 1 < n; ++i) {
        out.push_back({0, i, i + 1});
    }
    return out;
}

// Takes the hue in turns and starts at cyan: 0 gives {0, 1, 1} and 0.5 gives red. The second fmod,
// after adding 6, brings a negative hue back into 0 to 6.
std::array<double, 3> hueToRgb(double x) {
    auto channel = [x](double o) {
        const double k = std::fmod(std::fmod(6 * x + o, 6) + 6, 6);
        return clamp01(std::min(k, 4 - k));
    };
    return {channel(5), channel(3), channel(1)};
}

// Finds the map that carries each pair's first point to its second, by Cramer's rule. The result
// is interleaved: u = r[0] * x + r[2] * y + r[4] and v = r[1] * x + r[3] * y + r[5]. The shader's
// first six uniforms rely on this order.
std::optional<std::array<double, 6>> solveAffine(const std::array<std::pair<QPointF, QPointF>, 3>& pairs) {
    const double x1 = pairs[0].first.x(), y1 = pairs[0].first.y();
    const double x2 = pairs[1].first.x(), y2 = pairs[1].first.y();
    const double x3 = pairs[2].first.x(), y3 = pairs[2].first.y();
    const double det = x1 * (y2 - y3) - y1 * (x2 - x3) + (x2 * y3 - x3 * y2);
    // det is twice the triangle's signed area, so corners on one line, as on a face seen edge-on,
    // give no map instead of a division by nearly zero.
    if (det == 0 || std::abs(det) < 1e-6) {
        return std::nullopt;
    }
    auto solve = [&](double w1, double w2, double w3) {
        const double a = (w1 * (y2 - y3) - y1 * (w2 - w3) + (w2 * y3 - w3 * y2)) / det;
        const double b = (x1 * (w2 - w3) - w1 * (x2 - x3) + (x2 * w3 - x3 * w2)) / det;
        const double c =
            (x1 * (y2 * w3 - w2 * y3) - y1 * (x2 * w3 - x3 * w2) + w1 * (x2 * y3 - x3 * y2)) / det;
        return std::array<double, 3>{a, b, c};
    };
    const auto u = solve(pairs[0].second.x(), pairs[1].second.x(), pairs[2].second.x());
    const auto v = solve(pairs[0].second.y(), pairs[1].second.y(), pairs[2].second.y());
    return std::array<double, 6>{u[0], v[0], u[1], v[1], u[2], v[2]};
}

// The exponent narrows the highlight and the strength is its opacity when the face looks straight
// along the half vector: gloss peaks at 0.38, matte at 0.08.
FinishLook atlasFinish(DiceFinish finish) {
    switch (finish) {
        case DiceFinish::matte:
            return {8, 0.08};
        case DiceFinish::gloss:
            return {40, 0.38};
        case DiceFinish::metallic:
            return {24, 0.48};
        case DiceFinish::glass:
            return {70, 0.48};
        case DiceFinish::holographic:
            return {10, 0.30};
        case DiceFinish::prismatic:
            return {10, 0.36};
    }
    return {8, 0.08};
}

namespace {

// The grey is multiplied into the texture and clamped at 1, so a highlight can bring a face up to
// the texture's own brightness but not beyond it.
Color lightingColor(double level, double highlight) {
    const int g = int(std::lround(clamp01(level + highlight) * 255));
    return Color::fromARGB(255, g, g, g);
}

Color greyOf(double grey) {
    const int g = int(std::lround(clamp01(grey) * 255));
    return Color::fromARGB(255, g, g, g);
}

// The smallest image still at least as wide as one texture pixel per device pixel on this face needs,
// or the largest when even the second is too small.
const QImage& levelFor(const DicePainter& painter, const DieRender& die, const FaceFrame& frame,
                       const std::vector<QImage>& images, double scale) {
    // The face's diameter in device pixels covers 2 * scale of the texture's width, so dividing
    // gives the texture width needed. With outer radius 0.8165, size 40, ratio 1 and scale 0.28
    // that is 65.3 / 0.56, about 117.
    const double need = frame.outerRadius * 2 * die.size * painter.pixelRatio / (2 * scale);
    size_t i = 0;
    // Relies on images being ordered from widest to narrowest and not empty; both callers check
    // for an empty list first.
    while (i + 1 < images.size() && images[i + 1].width() >= need) {
        ++i;
    }
    return images[i];
}

const QImage& mipFor(const DicePainter& painter, const DieRender& die, const FaceFrame& frame,
                     const QImage& image, double scale) {
    if (painter.materialMips && !painter.materialMips->empty()) {
        return levelFor(painter, die, frame, *painter.materialMips, scale);
    }
    return image;
}

// Fills four slots from i in the order red, green, blue, alpha, each scaled to 0 to 1.
void setColor(canvas::FragmentShader& shader, int i, QRgb colour) {
    shader.setFloat(i, float(qRed(colour) / 255.0));
    shader.setFloat(i + 1, float(qGreen(colour) / 255.0));
    shader.setFloat(i + 2, float(qBlue(colour) / 255.0));
    shader.setFloat(i + 3, float(qAlpha(colour) / 255.0));
}

void setVec(canvas::FragmentShader& shader, int i, const Vec3& v) {
    shader.setFloat(i, float(v.x));
    shader.setFloat(i + 1, float(v.y));
    shader.setFloat(i + 2, float(v.z));
}

}  // namespace

// Gathers the visible faces into one triangle list, so the die's lit tiles take a single draw, and
// a large enough die gets a second draw for highlights. Faces keep the order in which they were
// passed.
void paintDieAtlas(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                   const std::vector<ProjectedFace>& faces, const DiceFaceAtlas& atlas) {
    if (faces.empty() || atlas.levels.empty() || atlas.levels[0].width() <= 0) {
        return;
    }
    const auto& frames = die.mesh->frames();
    // The first face's radius stands for the whole die, because one draw can use just one atlas
    // level. d is in logical pixels; the level choice multiplies it by the pixel ratio.
    const double d = 2 * frames[size_t(faces.front().index)].outerRadius * die.size;
    const int level = atlas.levelFor(painter.pixelRatio * d);
    const QImage& image = atlas.levels[size_t(level)];
    // Outlines are stored in pixels of level 0, so they shrink with the chosen level: a 320-pixel
    // level of a 640-pixel atlas gives k = 0.5.
    const double k = double(image.width()) / double(atlas.levels[0].width());
    const FinishLook look = atlasFinish(painter.theme.finish);
    const bool iridescent =
        painter.theme.finish == DiceFinish::holographic || painter.theme.finish == DiceFinish::prismatic;

    std::vector<QPointF> positions;
    std::vector<QPointF> texture;
    std::vector<Color> colours;
    std::vector<Color> highlightColours;
    bool hasHighlight = false;
    for (const ProjectedFace& face : faces) {
        const std::vector<QPointF> points = projectAll(die, face);
        // The outline must have at least as many points as the face, since the fan below indexes
        // both with the same corner numbers.
        if (points.size() < 3 || size_t(face.index) >= atlas.outlines.size() ||
            atlas.outlines[size_t(face.index)].size() < points.size()) {
            continue;
        }
        const double diffuse = clamp01(Vec3::dot(face.normal, lightDirection()));
        // A face turned away from the light keeps 0.42 of its baked brightness; one facing it
        // reaches 0.42 + 0.58 = 1.
        const Color base = greyOf(0.42 + 0.58 * diffuse);
        const double a =
            std::pow(clamp01(Vec3::dot(face.normal, halfVector())), look.exponent) * look.strength;
        hasHighlight = hasHighlight || a > 0.01;
        std::array<double, 3> tint{1, 1, 1};
        if (iridescent) {
            // The hue shifts with the face's tilt and index and drifts by 0.05 turns per unit of
            // time, so it repeats every 20. Taking off the floor keeps it in 0 to 1.
            const double h = (1 - face.normal.z) * 1.6 + face.index * 0.11 + painter.time * 0.05;
            tint = hueToRgb(h - std::floor(h));
            for (double& c : tint) {
                // Mixes the hue with white, so no channel falls below 0.35.
                c = c * 0.65 + 0.35;
            }
        }
        const Color highlight =
            Color::fromRGBO(int(std::lround(tint[0] * 255)), int(std::lround(tint[1] * 255)),
                            int(std::lround(tint[2] * 255)), clamp01(a));
        const std::vector<QPointF>& outline = atlas.outlines[size_t(face.index)];
        for (const auto& tri : triangleFan(int(points.size()))) {
            for (int c : tri) {
                positions.push_back(points[size_t(c)]);
                texture.push_back(outline[size_t(c)] * k);
                colours.push_back(base);
                highlightColours.push_back(highlight);
            }
        }
    }
    if (positions.empty()) {
        return;
    }
    Paint paint = Paint::fill(0xFFFFFFFF);
    paint.shader = canvas::Shader::image(image, canvas::TileMode::Clamp, canvas::TileMode::Clamp,
                                         canvas::FilterQuality::Low);
    paint.filterQuality = canvas::FilterQuality::Low;
    canvas.drawVertices(canvas::Vertices::make(canvas::VertexMode::Triangles, positions, texture, colours),
                        canvas::BlendMode::Modulate, paint);
    // Drawn second so that it lies over the lit tiles. Dst keeps the vertex colours, whose alpha
    // holds the highlight's strength. The positions can be moved here because nothing uses them
    // afterwards.
    if (hasHighlight && d >= kAtlasHighlightMinPixels) {
        canvas.drawVertices(
            canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions), {}, highlightColours),
            canvas::BlendMode::Dst, Paint::fill(0xFFFFFFFF));
    }
}

// Fills one face from the material image, with the same vertex colour at each corner, so the
// shading is constant across the face.
void paintTexturedFace(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                       const ProjectedFace& face, const std::vector<QPointF>& points, double level,
                       double highlight) {
    const FaceFrame& frame = die.mesh->frames()[size_t(face.index)];
    QPointF origin;
    double scale = 0;
    if (painter.theme.isDecal()) {
        origin = QPointF(256, 256);
        // Puts the outer radius at 256 pixels from the centre, the edge of a 512-pixel image. A
        // zero radius collapses the patch to the centre instead of dividing by zero.
        scale = frame.outerRadius > 0 ? 256 / frame.outerRadius : 0;
    } else {
        origin = facePatchCentre(die.mesh->sides(), face.index);
        scale = 512 * 0.42;  // material textures are 512 pixels square
    }
    // When flat, the vertices are white and the multiplication leaves the texture's colours
    // unchanged.
    const Color colour = painter.flat ? lightingColor(1, 0) : lightingColor(level, highlight);
    std::vector<QPointF> positions;
    std::vector<QPointF> texture;
    std::vector<Color> colours;
    for (const auto& tri : triangleFan(int(points.size()))) {
        for (int c : tri) {
            if (size_t(c) >= frame.outline.size()) {
                // Nothing has been drawn yet, so a face with too short an outline is left out
                // whole.
                return;
            }
            positions.push_back(points[size_t(c)]);
            const QPointF o = frame.outline[size_t(c)];
            texture.emplace_back(origin.x() + o.x() * scale, origin.y() + o.y() * scale);
            colours.push_back(colour);
        }
    }
    Paint paint = Paint::fill(0xFFFFFFFF);
    paint.shader = canvas::Shader::image(painter.materialImage);
    canvas.drawVertices(canvas::Vertices::make(canvas::VertexMode::Triangles, positions, texture, colours),
                        canvas::BlendMode::Modulate, paint);
}

// Writes a face's uniforms and samplers into the painter's one shader object and draws the face.
// The slots are filled again for each face, so nothing may be left over from the previous one.
void paintFaceWithShader(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                         const ProjectedFace& face, const std::vector<QPointF>& points) {
    if (points.size() < 3) {
        return;
    }
    const FaceFrame& frame = die.mesh->frames()[size_t(face.index)];
    if (frame.outline.size() < 3 || frame.outerRadius <= 0) {
        return;
    }
    const FaceArtMapping mapping = faceArtMapping(painter.theme, die.mesh->sides(), face.index);
    const double s = mapping.scale / frame.outerRadius;
    std::array<std::pair<QPointF, QPointF>, 3> pairs;
    for (size_t i = 0; i < 3; ++i) {
        // Pairs a projected corner with its place on the texture. The resulting map lets the
        // program find texture coordinates from a screen position, which is why the vertices below
        // carry none.
        pairs[i] = {points[i], mapping.offset + frame.outline[i] * s};
    }
    const auto affine = solveAffine(pairs);
    if (!affine) {
        return;
    }
    const Quat& q = die.orientation;
    const Vec3 r = q.rotate(frame.right);
    const Vec3 u = q.rotate(frame.up);
    // The face's cell in the glyph sheet as left, top, width and height in fractions, filled row
    // by row. With 5 columns and 4 rows, face 7 is column 2, row 1: {0.4, 0.25, 0.2, 0.25}. It
    // stays zero without a usable sheet, which also avoids a modulo by zero.
    std::array<float, 4> cell{0, 0, 0, 0};
    if (die.glyphAtlas && die.glyphAtlas->columns > 0 && die.glyphAtlas->rows > 0) {
        const DiceGlyphAtlas& g = *die.glyphAtlas;
        const int col = face.index % g.columns;
        const int row = face.index / g.columns;
        cell = {float(double(col) / g.columns), float(double(row) / g.rows), float(1.0 / g.columns),
                float(1.0 / g.rows)};
    }
    // The fragment program reads uniforms by position, so these slot numbers must match its
    // declarations. A vector takes three slots and a colour four; the last slot is 52.
    canvas::FragmentShader& shader = *painter.shader;
    for (int i = 0; i < 6; ++i) {
        shader.setFloat(i, float((*affine)[size_t(i)]));
    }
    setVec(shader, 6, face.normal);
    setVec(shader, 9, r);
    setVec(shader, 12, u);
    setVec(shader, 15, painter.flat ? Vec3{0, 0, 1} : lightDirection());
    setColor(shader, 18, painter.theme.body);
    setColor(shader, 22, painter.theme.bodyAlt);
    setColor(shader, 26, painter.theme.pip);
    setColor(shader, 30, painter.theme.edge);
    shader.setFloat(34, float(int(painter.theme.finish)));
    shader.setFloat(35, float(painter.time));
    shader.setFloat(36, 1.0f);
    setVec(shader, 37, face.centre);
    shader.setFloat(40, float(mapping.offset.x()));
    shader.setFloat(41, float(mapping.offset.y()));
    // The inverse of s, which turns texture distances back into distances on the face.
    shader.setFloat(42, float(1 / s));
    shader.setFloat(43, float(kViewDistance));
    for (int i = 0; i < 4; ++i) {
        shader.setFloat(44 + i, cell[size_t(i)]);
    }
    shader.setFloat(48, float(frame.innerRadius));
    shader.setFloat(49, die.glyphAtlas ? 1.0f : 0.0f);
    shader.setFloat(50, painter.artwork ? 1.0f : 0.0f);
    shader.setFloat(51, painter.flat ? 1.0f : 0.0f);
    shader.setFloat(52, painter.theme.inkIsDark() ? 1.0f : 0.0f);

    // All three samplers are set for each face; the base image fills the place of a missing glyph
    // sheet or artwork.
    shader.setImageSampler(0, mipFor(painter, die, frame, painter.baseImage, mapping.scale));
    shader.setImageSampler(1, die.glyphAtlas ? die.glyphAtlas->image : painter.baseImage);
    if (painter.artwork && !painter.artwork->colorMips.empty()) {
        shader.setImageSampler(2, levelFor(painter, die, frame, painter.artwork->colorMips, mapping.scale));
    } else {
        shader.setImageSampler(2, painter.baseImage);
    }

    std::vector<QPointF> positions;
    for (const auto& tri : triangleFan(int(points.size()))) {
        for (int c : tri) {
            positions.push_back(points[size_t(c)]);
        }
    }
    Paint paint = Paint::fill(0xFFFFFFFF);
    paint.shader = canvas::Shader::fragment(shader);
    canvas.drawVertices(canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions)),
                        canvas::BlendMode::Modulate, paint);
}

}  // namespace dice_paint

}  // namespace zt
