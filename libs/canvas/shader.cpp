/*
 * Turns gradients, images and fragment programs into shaders that give a premultiplied colour for
 * a point. The factories check their input and return a shader carrying an error text, not null,
 * when it cannot be used. Where QPainter can draw the same result they also prepare a QBrush;
 * everything else goes through sampling. A sample maps the local point through the inverse matrix,
 * works out a gradient position or pixel by kind, and applies the tile mode. Colour tables and
 * converted pixels are made on first need under one once-flag, so const shaders can fill them from
 * several threads.
 */
#include "libs/canvas/shader.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QRadialGradient>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

#include "libs/canvas/canvas_log.h"
#include "libs/canvas/rasterizer.h"

namespace zt::canvas {

namespace {

// Both ends have an entry of their own: entry i stands for t = i / 1023, so t = 1 lands on entry
// 1023.
constexpr int kLutSize = 1024;
constexpr double kTwoPi = 2 * std::numbers::pi;

// t mapped into 0..1 by the tile mode; nothing where a decal gradient is transparent.
std::optional<double> tiled(double t, TileMode mode) {
    // std::clamp would pass NaN through, and it would then be turned into a table index.
    if (std::isnan(t)) {
        return std::nullopt;
    }
    switch (mode) {
        case TileMode::Clamp:
            return std::clamp(t, 0.0, 1.0);
        case TileMode::Repeat:
            // floor rounds down for negatives too, so −0.25 gives 0.75. A whole number gives 0, so
            // t = 1 shows the first colour again.
            return t - std::floor(t);
        case TileMode::Mirror: {
            // One period is a run up and a run down, 2 long: 1.25 gives 0.75. fmod keeps the sign
            // of t, hence the shift: −0.25 becomes 1.75 and then 0.25.
            double m = std::fmod(t, 2.0);
            if (m < 0) {
                m += 2.0;
            }
            return m <= 1.0 ? m : 2.0 - m;
        }
        case TileMode::Decal:
            if (t < 0.0 || t > 1.0) {
                return std::nullopt;
            }
            return t;
    }
    return std::nullopt;
}

}  // namespace

// Brings pixel index i into lo .. hi − 1 by the tile mode. The result is −1 where nothing is to be
// drawn: outside a decal, or anywhere when the range is empty. Callers have to test for it before
// they use the index.
int tiledIndex(int i, int lo, int hi, TileMode mode) {
    if (i >= lo && i < hi) {
        return i;
    }
    const int n = hi - lo;
    if (n <= 0) {
        return -1;
    }
    switch (mode) {
        case TileMode::Decal:
            return -1;
        case TileMode::Clamp:
            return std::clamp(i, lo, hi - 1);
        case TileMode::Repeat: {
            // The remainder takes the sign of i − lo: with the range 0..3, i = −1 gives −1 and is
            // lifted to 3.
            int m = (i - lo) % n;
            if (m < 0) {
                m += n;
            }
            return lo + m;
        }
        case TileMode::Mirror: {
            const int period = 2 * n;
            // The second half of the period runs backwards and repeats the edge pixel: with the
            // range 0..3, i = 4 gives 8 − 1 − 4 = 3, and i = −1 becomes 7 and then 0.
            int m = (i - lo) % period;
            if (m < 0) {
                m += period;
            }
            return lo + (m < n ? m : period - 1 - m);
        }
    }
    return -1;
}

namespace {

Premul pixelAt(const QImage& image, int x, int y) {
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        return Premul::fromRgb(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    }
    // QImage::pixel returns a colour that is not premultiplied, whatever the image's format, so it
    // is multiplied here.
    return Premul::fromRgb(qPremultiply(image.pixel(x, y)));
}

// Blends premultiplied values, so a fully transparent neighbour adds no colour of its own, only
// lowers the alpha.
Premul lerp(const Premul& a, const Premul& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// QGradient keeps one colour per position (a second stop at a position replaces the first), so stops that
// share a position (a hard edge) are pulled apart by a hair, keeping their order.
QGradientStops distinctStops(const QGradientStops& stops) {
    QGradientStops out = stops;
    constexpr double kHair = 1e-6;
    // Each stop is compared with its already moved predecessor, so three or more at one position
    // climb in steps: 0, 0.5, 0.5, 1 becomes 0, 0.5, 0.500001, 1. The input must not decrease, or
    // later stops are dragged up to the earlier ones.
    for (qsizetype i = 1; i < out.size(); ++i) {
        if (out[i].first <= out[i - 1].first) {
            out[i].first = out[i - 1].first + kHair;
        }
    }
    // Stops pushed beyond 1 come back below it, from the end.
    if (!out.isEmpty() && out.last().first > 1.0) {
        out.last().first = 1.0;
        // Walks back only as far as stops still collide: 0, 1, 1 was pushed to 0, 1, 1.000001 and
        // ends as 0, 0.999999, 1.
        for (qsizetype i = out.size() - 2; i >= 0 && out[i].first >= out[i + 1].first; --i) {
            out[i].first = out[i + 1].first - kHair;
        }
    }
    return out;
}

QGradient::Spread spreadOf(TileMode mode) {
    switch (mode) {
        case TileMode::Repeat:
            return QGradient::RepeatSpread;
        case TileMode::Mirror:
            return QGradient::ReflectSpread;
        default:
            return QGradient::PadSpread;
    }
}

}  // namespace

// ---- FragmentShader ------------------------------------------------------------------------------

void FragmentShader::setFloat(int index, float value) {
    if (index < 0) {
        return;
    }
    // Indices may be set in any order: the list grows to the highest one, and skipped entries read
    // as 0, as floatAt also answers beyond the end.
    if (size_t(index) >= floats_.size()) {
        floats_.resize(size_t(index) + 1, 0.0f);
    }
    floats_[size_t(index)] = value;
}

float FragmentShader::floatAt(int index) const {
    return index >= 0 && size_t(index) < floats_.size() ? floats_[size_t(index)] : 0.0f;
}

void FragmentShader::setImageSampler(int index, const QImage& image) {
    if (index < 0) {
        return;
    }
    // Skipped entries are null images, which sampleBilinear reads as transparent.
    if (size_t(index) >= samplers_.size()) {
        samplers_.resize(size_t(index) + 1);
    }
    samplers_[size_t(index)] = image;
}

const QImage& FragmentShader::sampler(int index) const {
    // Static because a reference is returned and has to outlive the call. References to stored
    // samplers end when setImageSampler makes the list grow.
    static const QImage none;
    return index >= 0 && size_t(index) < samplers_.size() ? samplers_[size_t(index)] : none;
}

Premul FragmentShader::sampleBilinear(const QImage& image, double u, double v) {
    if (image.isNull()) {
        return {};
    }
    const int w = image.width();
    const int h = image.height();
    // The half moves pixel centres to whole numbers. In an image 4 wide, u = 0.5 gives 1.5, an
    // even mix of pixels 1 and 2; u = 0 gives −0.5, where both neighbours clamp to pixel 0.
    const double fx = std::clamp(u, 0.0, 1.0) * w - 0.5;
    const double fy = std::clamp(v, 0.0, 1.0) * h - 0.5;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const float wx = float(fx - x0);
    const float wy = float(fy - y0);
    auto at = [&](int x, int y) { return pixelAt(image, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); };
    return lerp(lerp(at(x0, y0), at(x0 + 1, y0), wx), lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx), wy);
}

// ---- Shader construction --------------------------------------------------------------------------

// An image shader's pixels converted once for samplers that keep them; a gradient's colours and stops
// until its table is made, on its first sample: a gradient QPainter draws through its brush never
// needs the table, and painters make gradients every frame.
struct Shader::Texels {
    // Guards whichever filling the kind needs: a gradient's `lut_` or an image's `pixels`. A
    // shader has one kind, so the two never compete for the flag.
    std::once_flag once;
    // Set (release) once the colour table is made, so samples after that skip `call_once`'s set-up.
    std::atomic<bool> made{false};
    // Row by row without padding: pixel (x, y) is at y · width + x.
    std::vector<Premul> pixels;
    std::vector<Color> colours;
    std::vector<double> stops;
};

// The part the three gradient factories share: it completes and checks colours and stops, and sets
// up the matrix. Geometry and brush are still unset on return, so the factories must add them
// before they hand the shader out.
std::shared_ptr<const Shader> Shader::gradient(Kind kind, std::vector<Color> colors,
                                               std::vector<double> stops, TileMode tile,
                                               const std::optional<Matrix4>& matrix) {
    auto fail = [](const QString& why) {
        qCWarning(lcCanvas) << "Gradient shader not made:" << why;
        auto s = std::shared_ptr<Shader>(new Shader());
        s->error_ = why;
        return std::shared_ptr<const Shader>(s);
    };
    if (colors.empty()) {
        return fail(QStringLiteral("no colours"));
    }
    // The even spacing below divides by the number of colours − 1, and a blend needs two ends, so
    // a single colour is doubled along with its stop.
    if (colors.size() == 1) {
        colors.push_back(colors.front());
        if (!stops.empty()) {
            stops.push_back(stops.front());
        }
    }
    // Without stops the colours are spaced evenly: three colours get 0, 0.5 and 1.
    if (stops.empty()) {
        for (size_t i = 0; i < colors.size(); ++i) {
            stops.push_back(double(i) / double(colors.size() - 1));
        }
    }
    if (stops.size() != colors.size()) {
        return fail(QStringLiteral("%1 stops for %2 colours").arg(stops.size()).arg(colors.size()));
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        // Has to come before the clamp and the order test, as NaN passes both unnoticed.
        if (!std::isfinite(stops[i])) {
            return fail(QStringLiteral("stop %1 is not a number").arg(i));
        }
        // Clamped before the order is tested, so 1.2 followed by 1.1 is accepted as 1 and 1.
        stops[i] = std::clamp(stops[i], 0.0, 1.0);
        if (i > 0 && stops[i] < stops[i - 1]) {
            return fail(QStringLiteral("stops decrease at %1").arg(i));
        }
    }
    auto s = std::shared_ptr<Shader>(new Shader());
    s->kind_ = kind;
    s->tile_ = tile;
    if (matrix) {
        s->matrix_ = toQTransform(*matrix);
    }
    bool invertible = false;
    // Sampling maps points back from local to shader space, so a matrix without an inverse makes
    // the shader invalid.
    s->inverse_ = s->matrix_.inverted(&invertible);
    if (!invertible) {
        return fail(QStringLiteral("matrix cannot be inverted"));
    }
    // A decal is transparent outside its range even when all its colours are opaque.
    s->opaque_ = tile != TileMode::Decal &&
                 std::all_of(colors.begin(), colors.end(), [](Color c) { return c.isOpaque(); });
    s->texels_ = std::make_shared<Texels>();
    s->texels_->colours = std::move(colors);
    s->texels_->stops = std::move(stops);
    return s;
}

std::shared_ptr<const Shader> Shader::linear(QPointF from, QPointF to, std::vector<Color> colors,
                                             std::vector<double> stops, TileMode tile,
                                             const std::optional<Matrix4>& matrix) {
    // `gradient` takes the colours over by move, and buildBrush needs them afterwards.
    const std::vector<Color> keepColors = colors;
    auto shader = gradient(Kind::Linear, std::move(colors), stops, tile, matrix);
    if (!shader->isValid()) {
        return shader;
    }
    // Casting const away is allowed, as the object was created non-const and nobody else holds it
    // yet.
    auto s = std::const_pointer_cast<Shader>(shader);
    s->p0_ = from;
    s->p1_ = to;
    const QPointF d = to - from;
    // Compares the squared length, so the limit is a distance of 1e-9. Written as a negated `>`,
    // it also counts NaN coordinates as degenerate.
    s->degenerate_ = !(QPointF::dotProduct(d, d) > 1e-18);
    s->buildBrush(keepColors, stops);
    return shader;
}

std::shared_ptr<const Shader> Shader::radial(QPointF centre, double radius, std::vector<Color> colors,
                                             std::vector<double> stops, TileMode tile,
                                             const std::optional<Matrix4>& matrix) {
    const std::vector<Color> keepColors = colors;
    auto shader = gradient(Kind::Radial, std::move(colors), stops, tile, matrix);
    if (!shader->isValid()) {
        return shader;
    }
    auto s = std::const_pointer_cast<Shader>(shader);
    s->p0_ = centre;
    s->radius_ = radius;
    // A zero, negative or NaN radius is degenerate, so sampling never divides by it.
    s->degenerate_ = !(radius > 1e-9);
    // Comes last, since buildBrush reads the centre, the radius and the degenerate flag.
    s->buildBrush(keepColors, stops);
    return shader;
}

std::shared_ptr<const Shader> Shader::sweep(QPointF centre, std::vector<Color> colors,
                                            std::vector<double> stops, TileMode tile, double startAngle,
                                            double endAngle, const std::optional<Matrix4>& matrix) {
    const std::vector<Color> keepColors = colors;
    auto shader = gradient(Kind::Sweep, std::move(colors), stops, tile, matrix);
    if (!shader->isValid()) {
        return shader;
    }
    auto s = std::const_pointer_cast<Shader>(shader);
    s->p0_ = centre;
    s->startAngle_ = startAngle;
    s->endAngle_ = endAngle;
    // The end has to lie beyond the start; a sweep given backwards counts as degenerate.
    s->degenerate_ = !(endAngle - startAngle > 1e-9);
    s->buildBrush(keepColors, stops);
    return shader;
}

std::shared_ptr<const Shader> Shader::image(const QImage& image, TileMode tileX, TileMode tileY,
                                            FilterQuality quality, const std::optional<Matrix4>& matrix) {
    auto s = std::shared_ptr<Shader>(new Shader());
    if (image.isNull()) {
        qCWarning(lcCanvas) << "Image shader not made: no image";
        s->error_ = QStringLiteral("no image");
        return s;
    }
    s->kind_ = Kind::Image;
    s->tile_ = tileX;
    s->tileY_ = tileY;
    s->quality_ = quality;
    if (matrix) {
        s->matrix_ = toQTransform(*matrix);
    }
    bool invertible = false;
    s->inverse_ = s->matrix_.inverted(&invertible);
    if (!invertible) {
        qCWarning(lcCanvas) << "Image shader not made: matrix cannot be inverted";
        s->error_ = QStringLiteral("matrix cannot be inverted");
        return s;
    }
    // imageAt and the image sampler read rows directly as premultiplied QRgb, so every other
    // format is converted once here.
    s->image_ = image.format() == QImage::Format_ARGB32_Premultiplied
                    ? image
                    : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Asks the image as it was passed in: the converted copy has an alpha channel by format even
    // if every pixel is opaque.
    s->opaque_ = !image.hasAlphaChannel() && tileX != TileMode::Decal && tileY != TileMode::Decal;
    s->texels_ = std::make_shared<Texels>();
    if (tileX == TileMode::Repeat && tileY == TileMode::Repeat) {
        // Only a pattern that repeats both ways is a QPainter texture brush; every other tiling is sampled.
        QBrush brush(s->image_);
        const double dpr = s->image_.devicePixelRatio();
        // QTransform applies the left factor first, so the pixel ratio scales before the matrix:
        // at ratio 2, (10, 5) becomes (20, 10) and then goes through `matrix_`.
        brush.setTransform(QTransform::fromScale(dpr, dpr) * s->matrix_);
        s->brush_ = brush;
    }
    return s;
}

// Takes no matrix and makes no brush: `sample` hands the local point to the program as it is.
std::shared_ptr<const Shader> Shader::fragment(const FragmentShader& program) {
    auto s = std::shared_ptr<Shader>(new Shader());
    s->kind_ = Kind::Fragment;
    s->program_ = program.clone();
    return s;
}

// Fills `lut_` with premultiplied colours at even steps of t. It writes a shared member without a
// lock, so it must run only inside `call_once` on the texels' flag. It expects at least one
// colour, and as many stops as colours, in rising order.
void Shader::buildLut(const std::vector<Color>& colors, const std::vector<double>& stops) {
    lut_.resize(kLutSize);
    size_t k = 0;
    for (int i = 0; i < kLutSize; ++i) {
        const double t = double(i) / (kLutSize - 1);
        // t only grows, so k never has to go back. `<=` steps over stops that share a position:
        // with 0, 0.5, 0.5, 1, every entry from 0.5 on starts from the second of the pair, which
        // keeps the edge hard.
        while (k + 1 < stops.size() && stops[k + 1] <= t) {
            ++k;
        }
        Color c;
        if (t <= stops.front()) {
            c = colors.front();
        } else if (k + 1 >= stops.size()) {
            c = colors.back();
        } else {
            const double span = stops[k + 1] - stops[k];
            const double f = span > 0 ? (t - stops[k]) / span : 1.0;
            const Color a = colors[k];
            const Color b = colors[k + 1];
            // Blends the plain components and multiplies by alpha afterwards, in line with the
            // ComponentInterpolation of the brushes. Halfway from opaque red to fully transparent
            // blue, red and blue are 0.5 and alpha is 0.5, stored as 0.25, 0, 0.25, 0.5.
            auto mix = [f](int x, int y) { return x + (y - x) * f; };
            const double alpha = mix(a.alpha(), b.alpha()) / 255.0;
            lut_[size_t(i)] = {float(mix(a.red(), b.red()) / 255.0 * alpha),
                               float(mix(a.green(), b.green()) / 255.0 * alpha),
                               float(mix(a.blue(), b.blue()) / 255.0 * alpha), float(alpha)};
            continue;
        }
        lut_[size_t(i)] = Premul::fromColor(c);
    }
}

// Sets `brush_` only where QPainter's own gradient can stand in for sampling, and leaves it alone
// otherwise. It gets the lists as the caller gave them, so it completes them again.
void Shader::buildBrush(const std::vector<Color>& input, const std::vector<double>& givenStops) {
    std::vector<Color> colors = input;
    std::vector<double> stops = givenStops;
    if (colors.size() == 1) {
        colors.push_back(colors.front());
    }
    // `gradient` has refused real mismatches by now, so this is either an empty list or the single
    // stop of a doubled colour, whose position makes no difference.
    if (stops.size() != colors.size()) {
        stops.clear();
        for (size_t i = 0; i < colors.size(); ++i) {
            stops.push_back(double(i) / double(colors.size() - 1));
        }
    }
    for (double& s : stops) {
        s = std::clamp(s, 0.0, 1.0);
    }
    if (degenerate_) {
        // Nothing to interpolate along: the last colour (clamp), the mean colour (repeat, mirror), nothing
        // (decal).
        if (tile_ == TileMode::Decal) {
            brush_ = QBrush(Qt::transparent);
        } else if (tile_ == TileMode::Clamp) {
            brush_ = QBrush(colors.back().toQColor());
        } else {
            // Shares the flag with gradientAt, so the table is made once whoever comes first.
            // Entry 512 is also what sampling finds for t = 0.5, as 511.5 rounds up.
            std::call_once(texels_->once, [this] { buildLut(texels_->colours, texels_->stops); });
            brush_ = QBrush(QColor::fromRgba(Premul(lut_[kLutSize / 2]).toRgb()));
        }
        return;
    }
    // QGradient has no spread that is transparent outside its range, so decals have to be sampled.
    if (tile_ == TileMode::Decal) {
        return;
    }
    QGradientStops qstops;
    for (size_t i = 0; i < colors.size(); ++i) {
        qstops.append({stops[i], colors[i].toQColor()});
    }
    std::optional<QBrush> brush;
    switch (kind_) {
        case Kind::Linear: {
            QLinearGradient g(p0_, p1_);
            g.setStops(distinctStops(qstops));
            g.setSpread(spreadOf(tile_));
            g.setInterpolationMode(QGradient::ComponentInterpolation);
            brush = QBrush(g);
            break;
        }
        case Kind::Radial: {
            QRadialGradient g(p0_, radius_);
            g.setStops(distinctStops(qstops));
            g.setSpread(spreadOf(tile_));
            g.setInterpolationMode(QGradient::ComponentInterpolation);
            brush = QBrush(g);
            break;
        }
        case Kind::Sweep: {
            // QConicalGradient covers one full turn, counter-clockwise. A sweep within [0, 2π] with clamped
            // ends is the same turn with its stops placed at angle / 2π and mirrored.
            const bool fullTurn = std::abs(startAngle_) < 1e-9 && std::abs(endAngle_ - kTwoPi) < 1e-9;
            if (!fullTurn && (tile_ != TileMode::Clamp || startAngle_ < 0 || endAngle_ > kTwoPi + 1e-9)) {
                return;
            }
            QGradientStops mirrored;
            const double span = endAngle_ - startAngle_;
            // Turns a stop into its angle's share of a turn, counted backwards because the
            // directions are opposite. For a sweep from π/2 to π, stop 0 lands at 0.75 and stop 1
            // at 0.5.
            auto place = [&](double s) { return 1.0 - (startAngle_ + s * span) / kTwoPi; };
            // The outer stops fill the rest of the turn: the first colour from angle 0 to the
            // start, the last colour from the end to 2π.
            mirrored.append({1.0, colors.front().toQColor()});
            for (size_t i = 0; i < colors.size(); ++i) {
                mirrored.append({std::clamp(place(stops[i]), 0.0, 1.0), colors[i].toQColor()});
            }
            mirrored.append({0.0, colors.back().toQColor()});
            // The positions were added from 1 down to 0, and distinctStops needs them rising.
            std::reverse(mirrored.begin(), mirrored.end());
            QConicalGradient g(p0_, 0);
            g.setStops(distinctStops(mirrored));
            g.setInterpolationMode(QGradient::ComponentInterpolation);
            brush = QBrush(g);
            break;
        }
        default:
            return;
    }
    // Every case that did not return has set a brush. Its geometry is in shader space, so the
    // matrix takes it to local space.
    brush->setTransform(matrix_);
    brush_ = brush;
}

// ---- Sampling -------------------------------------------------------------------------------------

Premul Shader::gradientAt(double t) const {
    // From here on t is within 0..1, which keeps the table index within 0..1023. Nothing means a
    // point outside a decal, or NaN, and is drawn transparent.
    const auto u = tiled(t, tile_);
    if (!u) {
        return {};
    }
    Texels& kept = *texels_;
    // The shader is never made const, only handed out so.
    if (!kept.made.load(std::memory_order_acquire)) {
        // If buildBrush has already made the table this does nothing, and only the flag is set.
        // The release store pairs with the acquire load above: a thread that sees `made` also sees
        // the finished table.
        std::call_once(kept.once, [&] { const_cast<Shader*>(this)->buildLut(kept.colours, kept.stops); });
        kept.made.store(true, std::memory_order_release);
    }
    // std::lround without the library call: per-pixel loops look a colour up here for every pixel.
    return lut_[size_t(roundToFixed(*u * (kLutSize - 1)))];
}

// Reads the image at p, in image pixels. With `clamp`, only the pixels the rectangle touches are
// used, and its border pixels continue outwards in place of the shader's tiling, so filtering
// cannot pull in what lies next to it in the image.
Premul Shader::imageAt(QPointF p, const QRectF* clamp) const {
    int lox = 0;
    int loy = 0;
    int hix = image_.width();
    int hiy = image_.height();
    if (clamp) {
        // Rounded outwards and cut to the image: 2.3 to 5.1 gives pixels 2 to 5, with `hix` = 6 as
        // the exclusive end.
        lox = std::max(0, int(std::floor(clamp->left())));
        loy = std::max(0, int(std::floor(clamp->top())));
        hix = std::min(hix, int(std::ceil(clamp->right())));
        hiy = std::min(hiy, int(std::ceil(clamp->bottom())));
        if (hix <= lox || hiy <= loy) {
            return {};
        }
    }
    const TileMode tx = clamp ? TileMode::Clamp : tile_;
    const TileMode ty = clamp ? TileMode::Clamp : tileY_;
    auto at = [&](int x, int y) {
        const int ix = tiledIndex(x, lox, hix, tx);
        const int iy = tiledIndex(y, loy, hiy, ty);
        return ix < 0 || iy < 0
                   ? Premul{}
                   : Premul::fromRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(iy))[ix]);
    };
    if (quality_ == FilterQuality::None) {
        // floor, as a plain cast would round −0.5 to pixel 0 instead of −1 and make the first
        // pixel too wide.
        return at(int(std::floor(p.x())), int(std::floor(p.y())));
    }
    // Pixel centres lie at halves: x = 2.5 gives pixel 2 alone, x = 2.0 an even mix of pixels 1
    // and 2.
    const double fx = p.x() - 0.5;
    const double fy = p.y() - 0.5;
    const double flx = std::floor(fx);
    const double fly = std::floor(fy);
    // Casting a double beyond int's range is undefined; this limit also leaves room for the + 1 of
    // the right and lower neighbours.
    if (!std::isfinite(flx) || !std::isfinite(fly) || std::abs(flx) > 1e9 || std::abs(fly) > 1e9) {
        return {};
    }
    const int x0 = int(flx);
    const int y0 = int(fly);
    const float wx = float(fx - flx);
    const float wy = float(fy - fly);
    // Each neighbour is tiled on its own, so a repeated image blends its last column into its
    // first, and a decal fades out at its border.
    return lerp(lerp(at(x0, y0), at(x0 + 1, y0), wx), lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx), wy);
}

// Expects p in shader space, already mapped through `inverse_`. `clamp` matters to images only.
Premul Shader::sampleShaderSpace(QPointF p, const QRectF* clamp) const {
    if (!isValid()) {
        return {};
    }
    switch (kind_) {
        case Kind::Linear: {
            if (degenerate_) {
                // The same choice as in buildBrush: the last colour for clamp, nothing for decal
                // (−1 lies outside), the middle of the table for the others.
                return gradientAt(tile_ == TileMode::Clamp ? 1.0 : tile_ == TileMode::Decal ? -1.0 : 0.5);
            }
            const QPointF d = p1_ - p0_;
            // Projects p onto the line: from (0, 0) to (10, 0), the point (5, 7) gives 50 / 100 =
            // 0.5, whatever its distance from the line.
            return gradientAt(QPointF::dotProduct(p - p0_, d) / QPointF::dotProduct(d, d));
        }
        case Kind::Radial: {
            if (degenerate_) {
                return gradientAt(tile_ == TileMode::Clamp ? 1.0 : tile_ == TileMode::Decal ? -1.0 : 0.5);
            }
            const QPointF d = p - p0_;
            return gradientAt(std::hypot(d.x(), d.y()) / radius_);
        }
        case Kind::Sweep: {
            if (degenerate_) {
                return gradientAt(tile_ == TileMode::Clamp ? 1.0 : tile_ == TileMode::Decal ? -1.0 : 0.5);
            }
            double a = std::atan2(p.y() - p0_.y(), p.x() - p0_.x());
            // atan2 answers in −π..π, while sweeps count from 0 to 2π: −π/2 becomes 3π/2, which is
            // t = 0.75 over a full turn.
            if (a < 0) {
                a += kTwoPi;
            }
            return gradientAt((a - startAngle_) / (endAngle_ - startAngle_));
        }
        case Kind::Image:
            return imageAt(p, clamp);
        case Kind::Fragment:
            return program_->shade(p.x(), p.y());
    }
    return {};
}

// Copies what a pixel loop needs into a sampler. It points into this shader's image and texels, so
// the shader has to outlive it. A perspective matrix is refused for local points, as only the
// affine terms are copied below.
std::optional<ImageSampler> Shader::imageSampler(bool local, bool keepTexels) const {
    if (!isValid() || kind_ != Kind::Image || (local && inverse_.type() == QTransform::TxProject)) {
        return std::nullopt;
    }
    ImageSampler s;
    s.bits_ = image_.constBits();
    s.stride_ = image_.bytesPerLine();
    s.width_ = image_.width();
    s.height_ = image_.height();
    s.tileX_ = tile_;
    s.tileY_ = tileY_;
    s.nearest_ = quality_ == FilterQuality::None;
    s.local_ = local;
    s.type_ = inverse_.type();
    s.m11_ = inverse_.m11();
    s.m12_ = inverse_.m12();
    s.m21_ = inverse_.m21();
    s.m22_ = inverse_.m22();
    s.dx_ = inverse_.dx();
    s.dy_ = inverse_.dy();
    s.clampTo(nullptr);
    // Conversion is kept to images of at most 256 × 256, so the extra copy never exceeds 65,536
    // pixels.
    if (keepTexels && texels_ && image_.width() <= 256 && image_.height() <= 256) {
        Texels& kept = *texels_;
        std::call_once(kept.once, [&] {
            kept.pixels.resize(size_t(image_.width()) * size_t(image_.height()));
            for (int y = 0; y < image_.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
                for (int x = 0; x < image_.width(); ++x) {
                    kept.pixels[size_t(y) * size_t(image_.width()) + size_t(x)] = Premul::fromRgb(row[x]);
                }
            }
        });
        // The vector is not resized after the once-block, so the pointer holds for as long as the
        // texels do.
        s.texels_ = kept.pixels.data();
    }
    return s;
}

Premul Shader::sample(QPointF local) const {
    if (kind_ == Kind::Fragment) {
        return program_ ? program_->shade(local.x(), local.y()) : Premul{};
    }
    // The matrix maps shader space to local space, so its inverse brings the point back.
    return sampleShaderSpace(inverse_.map(local));
}

}  // namespace zt::canvas
