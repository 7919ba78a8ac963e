/*
 * Turns a disc's radius and sigma into a softness step, then draws a ready-made picture of that
 * step scaled to the disc, so the costly profile integral runs when a gradient is built and not
 * for each disc. Single draws take a gradient from a map shared by the threads under a lock;
 * batches collect quads between begin and flush and sample cells of one white atlas, tinted by
 * vertex colours. A two-column batch is first offered to the hand-written pixel loop, and its
 * vertices are drawn when that loop declines. The pixel painter hands the same cached gradients to
 * GlowPixels, with the opacity passed apart.
 */
#include "core/cosmetics/soft_disc.h"

#include <QMutex>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/pixel_lanes.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

// Integrates the Gaussian in rings around the point: 48 radii out to 5s, each weighted by its
// density times its circumference, times the share of the ring lying inside the unit disc.
// Dividing by the summed weights makes up for the cut tail, so a point deep inside still gets
// exactly 1.
double SoftDisc::covered(double d, double s) {
    if (s <= 0) {
        // Zero softness would divide by zero below, so it is a hard edge, with the rim itself
        // counted as inside.
        return d <= 1 ? 1.0 : 0.0;
    }
    double sum = 0;
    double weights = 0;
    for (int i = 0; i < 48; ++i) {
        const double rho = (i + 0.5) / 48.0 * 5 * s;
        const double w = std::exp(-rho * rho / (2 * s * s)) * rho;
        double f;
        if (d >= 1e-9) {
            // Cosine of the angle at which the ring crosses the disc's rim, by the law of cosines.
            // For d = 1 and rho = 1 it is -0.5, an angle of 120 degrees, so a third of the ring is
            // inside. Beyond 1 or -1 the ring doesn't cross the rim and is wholly in or out.
            const double e = (1 - d * d - rho * rho) / (2 * d * rho);
            f = e >= 1 ? 1.0 : (e <= -1 ? 0.0 : 1 - std::acos(e) / M_PI);
        } else {
            // At the centre the formula would divide by zero; there a ring is inside or outside as
            // a whole.
            f = rho <= 1 ? 1.0 : 0.0;
        }
        sum += w * f;
        weights += w;
    }
    return sum / weights;
}

int SoftDisc::levelOf(double radius, double sigma) {
    return std::clamp(int(std::lround(sigma / radius * 20)), 0, 80);
}

// Full colour runs to 1 - 3s, then eleven stops follow the profile out to 1 + 3s, which lands on
// the given radius. For s = 0.25 the flat core ends at 0.25, the reach is 1.75, and the first
// profile stop sits at 0.25 / 1.75 = 0.143.
std::shared_ptr<const canvas::Shader> SoftDisc::gradientOf(Color c, double s, QPointF centre, double radius) {
    const double a = std::max(0.0, 1 - 3 * s);
    const double b = 1 + 3 * s;
    std::vector<Color> colors;
    std::vector<double> stops;
    // With no flat core the loop's first stop is already at 0, and its coverage may be below 1, so
    // a full-colour stop there would brighten the centre.
    if (a > 0) {
        colors.push_back(c);
        stops.push_back(0);
    }
    for (int i = 0; i <= 10; ++i) {
        const double x = a + i * (b - a) / 10;
        // The last stop is forced clear, since the profile is still slightly above zero at three
        // sigmas and would leave a visible rim.
        const double alpha = i == 10 ? 0.0 : covered(x, s);
        colors.push_back(c.withOpacity(alpha * c.opacity()));
        stops.push_back(x / b);
    }
    return canvas::Shader::radial(centre, radius, std::move(colors), std::move(stops));
}

// The key drops the colour's alpha, so a disc that fades keeps one entry; callers apply the alpha
// themselves. The gradient is built while the lock is held, so two threads asking for the same new
// entry build it once.
const std::shared_ptr<const canvas::Shader>& SoftDisc::shaderOf(Color color, int level) {
    // Frames drawn ahead on workers share the gradients with the UI thread. Entries are never
    // erased, so a reference handed out stays valid after the lock is let go.
    static QMutex lock;
    static std::map<std::pair<quint32, int>, std::shared_ptr<const canvas::Shader>> shaders;
    const auto key = std::make_pair(color.opaque().argb, level);
    const QMutexLocker locked(&lock);
    auto it = shaders.find(key);
    if (it == shaders.end()) {
        it = shaders.emplace(key, gradientOf(color.opaque(), level / 20.0)).first;
    }
    return it->second;
}

// Leaves the paint's shader and colour changed for the caller. Alpha is in 0 to 255, so the limit
// of 1.02 drops alphas 0 and 1.
void SoftDisc::draw(canvas::Canvas& canvas, Paint& paint, QPointF centre, Color color, double radius,
                    double sigma, double stretch) {
    if (color.alpha() <= 0.004 * 255 || radius <= 0) {
        return;
    }
    const int level = levelOf(radius, sigma);
    paint.shader = shaderOf(color, level);
    // The shader holds the opaque colour, so the paint adds nothing but the alpha.
    paint.color = Color(0xFFFFFFFFu).withAlpha(color.alpha());
    // Taken from the rounded level, not from sigma, so that the circle ends where the gradient
    // does: radius 12 at level 7 reaches 12 × 2.05 = 24.6.
    const double reach = radius * (1 + 3 * level / 20.0);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(reach, stretch * reach);
    canvas.drawCircle(QPointF(0, 0), 1, paint);
    canvas.restore();
}

// White leaves the product of texel and vertex colour unchanged.
SoftDiscBatch::SoftDiscBatch() {
    paint_.color = 0xFFFFFFFFu;
}

// Cell i holds softness i / 40, eight cells to a row. Cell 13 is centred at (352, 96) with
// softness 0.325. This layout and the scale of 31 are repeated in the arithmetic of add and
// flushOnPixels, so they must change together.
void SoftDiscBatch::paintAtlas(canvas::Canvas& c) {
    for (int i = 0; i <= 40; ++i) {
        c.save();
        c.translate((i % 8 + 0.5) * 64, (i / 8 + 0.5) * 64);
        // One texel short of the cell's half width, which leaves a clear border so that bilinear
        // sampling doesn't pick up the neighbouring cell.
        c.scale(31);
        Paint p = fillPaint();
        p.shader = SoftDisc::gradientOf(0xFFFFFFFFu, i / 40.0);
        c.drawCircle(QPointF(0, 0), 1, p);
        c.restore();
    }
}

std::shared_ptr<const ShaderImage> SoftDiscBatch::atlas() {
    return ShaderImages::instance().get(QStringLiteral("soft-disc-atlas"), 512, 384,
                                        &SoftDiscBatch::paintAtlas);
}

// Any grid other than 2 counts as 4. The canvas is kept by pointer and must live until flush.
// Discs still waiting from an earlier begin are dropped here, so flush before beginning again.
bool SoftDiscBatch::begin(canvas::Canvas& canvas, const Paint& paint, int grid, bool levelRows) {
    canvas_ = &canvas;
    beginPaint_ = paint;
    grid_ = grid == 2 ? 2 : 4;
    columns_ = levelRows ? 2 : grid_;
    count_ = 0;
    atlas_ = atlas();
    return atlas_ != nullptr;
}

// Buffers at least double as they grow and never shrink, and resizing keeps the vertices of discs
// already added. Every disc gets room for 16 vertices and the index lists of all three layouts are
// filled, so begin can switch layout without rebuilding them.
void SoftDiscBatch::room(int discs) {
    const int capacity = int(colors_.size() / 16);
    if (capacity >= discs) {
        return;
    }
    // The cap keeps indices within 16 bits: 4095 discs of 16 vertices end at index 65519.
    const int next = std::clamp(std::max(discs, capacity * 2), 32, kMaxDiscs);
    positions_.resize(size_t(next) * 32);
    textureCoordinates_.resize(size_t(next) * 32);
    colors_.resize(size_t(next) * 16);
    grid4_.resize(size_t(next) * 54);
    grid2_.resize(size_t(next) * 6);
    level4_.resize(size_t(next) * 18);
    for (int q = 0; q < next; ++q) {
        std::uint16_t* g4 = &grid4_[size_t(q) * 54];
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            for (int l = 0; l < 3; ++l) {
                // Top left vertex of cell (k, l) in disc q's 4 by 4 grid; the vertex below it is 4
                // further on. Both triangles share the diagonal from d to d + 5.
                const int d = 16 * q + 4 * k + l;
                const int tri[6] = {d, d + 1, d + 5, d, d + 5, d + 4};
                for (int v : tri) {
                    g4[n++] = std::uint16_t(v);
                }
            }
        }
        std::uint16_t* l4 = &level4_[size_t(q) * 18];
        for (int k = 0; k < 3; ++k) {
            // Two vertices a row here, so the next row starts 2 further on and a disc takes 8.
            const int d = 8 * q + 2 * k;
            const int tri[6] = {d, d + 1, d + 3, d, d + 3, d + 2};
            for (int i = 0; i < 6; ++i) {
                l4[6 * k + i] = std::uint16_t(tri[i]);
            }
        }
        std::uint16_t* g2 = &grid2_[size_t(q) * 6];
        const int b = 4 * q;
        const int tri2[6] = {b, b + 1, b + 3, b, b + 3, b + 2};
        for (int i = 0; i < 6; ++i) {
            g2[i] = std::uint16_t(tri2[i]);
        }
    }
}

void SoftDiscBatch::add(QPointF centre, double radius, double sigma, std::int32_t argb,
                        const ColorAt& colorAt) {
    if (radius <= 0 || !atlas_) {
        return;
    }
    // Flushing sets the count back to zero, so the new disc starts a fresh run and room is never
    // asked for more than the cap.
    if (count_ >= kMaxDiscs) {
        flush();
    }
    room(count_ + 1);
    // Softness above 1 is drawn as 1, the atlas's last cell. Sigma 4 on radius 12 gives cell 13.
    const int b = std::clamp(int(std::lround(sigma / radius * 40)), 0, 40);
    // The quad covers the whole cell, of which the disc fills 31 of 32 texels each way from the
    // middle, hence the 32 / 31. For radius 12 and cell 13 the reach is 23.7 and the half side
    // 24.46.
    const double h = radius * (1 + 3 * b / 40.0) * 32.0 / 31.0;
    const int e = grid_ - 1;
    const int across = columns_ - 1;
    const int per = grid_ * columns_;
    for (int i = 0; i <= e; ++i) {
        for (int j = 0; j <= across; ++j) {
            // Vertices run row by row from the top left, the order the index lists and
            // flushOnPixels rely on.
            const size_t v = size_t(count_) * size_t(per) + size_t(i * columns_ + j);
            const double x = centre.x() + (2.0 * j / across - 1) * h;
            const double y = centre.y() + (2.0 * i / e - 1) * h;
            positions_[2 * v] = float(x);
            positions_[2 * v + 1] = float(y);
            textureCoordinates_[2 * v] = float((b % 8) * 64 + 64.0 * j / across);
            textureCoordinates_[2 * v + 1] = float((b / 8) * 64 + 64.0 * i / e);
            colors_[v] = colorAt ? colorAt(x, y) : argb;
        }
    }
    ++count_;
}

void SoftDiscBatch::flush() {
    if (count_ == 0 || !atlas_ || canvas_ == nullptr) {
        return;
    }
    if (columns_ == 2 && flushOnPixels()) {
        count_ = 0;
        return;
    }
    // The shader is made anew just when the atlas object differs from the one last bound.
    if (atlas_ != boundAtlas_) {
        paint_.shader = atlas_->shader(canvas::FilterQuality::Low);
        boundAtlas_ = atlas_;
    }
    // The blend mode is the one property of begin's paint that is used.
    paint_.blendMode = beginPaint_.blendMode;
    const size_t per = size_t(grid_ * columns_);
    const size_t n = size_t(count_);
    const std::vector<std::uint16_t>& indices = grid_ == 2 ? grid2_ : columns_ == 2 ? level4_ : grid4_;
    // Six indices per grid cell: 54 a disc for 4 by 4 vertices, 18 for 4 rows of 2, and 6 for 2 by
    // 2.
    const size_t indexCount = n * size_t((grid_ - 1) * (columns_ - 1) * 6);
    const canvas::Vertices vertices = canvas::Vertices::raw(
        canvas::VertexMode::Triangles, std::span<const float>(positions_.data(), n * per * 2),
        std::span<const float>(textureCoordinates_.data(), n * per * 2),
        std::span<const qint32>(reinterpret_cast<const qint32*>(colors_.data()), n * per),
        std::span<const quint16>(indices.data(), indexCount));
    canvas_->drawVertices(vertices, canvas::BlendMode::Modulate, paint_);
    count_ = 0;
}

struct SoftDiscBatch::Alphas {
    // Weak, so the table doesn't keep its atlas alive. An expired pointer locks to null, so a
    // later atlas at the same address isn't mistaken for this one.
    std::weak_ptr<const ShaderImage> of;
    std::vector<std::uint8_t> alpha;
    int width = 0;
    int height = 0;
    // Every texel's colour channels within a level of its alpha (the gradient's rounding leaves a
    // few a level under), so the alpha stands for all four within that level.
    bool grey = false;
};

// A different atlas replaces the kept table, while batches holding the old one keep it alive
// through their own pointer.
std::shared_ptr<const SoftDiscBatch::Alphas> SoftDiscBatch::alphasOf(
    const std::shared_ptr<const ShaderImage>& atlas) {
    // One atlas for the process: its alphas are kept once and shared by every batch and thread.
    static QMutex lock;
    static std::shared_ptr<const Alphas> kept;
    const QMutexLocker locked(&lock);
    if (kept && kept->of.lock() == atlas) {
        return kept;
    }
    auto made = std::make_shared<Alphas>();
    made->of = atlas;
    const QImage& image = atlas->image();
    made->width = image.width();
    made->height = image.height();
    made->alpha.resize(size_t(made->width) * size_t(made->height));
    // In premultiplied form white at alpha 100 has all channels at 100, which is what the texel
    // test compares. One failing texel or another format settles the answer as false.
    bool grey = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < made->height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* to = made->alpha.data() + size_t(y) * size_t(made->width);
        for (int x = 0; x < made->width; ++x) {
            const QRgb p = from[x];
            grey = grey && std::abs(qRed(p) - qAlpha(p)) <= 1 && std::abs(qGreen(p) - qAlpha(p)) <= 1 &&
                   std::abs(qBlue(p) - qAlpha(p)) <= 1;
            to[x] = std::uint8_t(qAlpha(p));
        }
    }
    made->grey = grey;
    kept = std::move(made);
    return kept;
}

// Each return of false comes before a pixel is touched, so the caller can still draw the same
// discs as vertices.
bool SoftDiscBatch::flushOnPixels() {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(canvas_);
    if (raster == nullptr || beginPaint_.blendMode != canvas::BlendMode::SrcOver) {
        return false;
    }
    const QTransform m = raster->pixelMatrix();
    // Turned, sheared and mirrored matrices are refused: the loops below need upright quads whose
    // first vertex is the top left.
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0)) {
        return false;
    }
    // Keeping the table in the batch spares the shared lock on later flushes with the same atlas.
    if (!alphas_ || alphas_->of.lock() != atlas_) {
        alphas_ = alphasOf(atlas_);
    }
    const Alphas& alphas = *alphas_;
    if (!alphas.grey || alphas.width < 2 || alphas.height < 2) {
        return false;
    }
    const double sx = m.m11(), sy = m.m22(), dx = m.dx(), dy = m.dy();
    const size_t n = size_t(count_);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (size_t q = 0; q < n; ++q) {
        const size_t first = 2 * 8 * q;
        const size_t last = first + 2 * 7;
        left = std::min(left, sx * positions_[first] + dx);
        top = std::min(top, sy * positions_[first + 1] + dy);
        right = std::max(right, sx * positions_[last] + dx);
        bottom = std::max(bottom, sy * positions_[last + 1] + dy);
    }
    // An empty box, or one over a million pixels a side, is left to the vertices.
    if (!(right > left && bottom > top) || right - left > 1e6 || bottom - top > 1e6) {
        return false;
    }
    const QRect rect(QPoint(int(std::floor(left)), int(std::floor(top))),
                     QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    // A texel's byte as the sampler's channel: the byte times 1/255.
    static const std::array<float, 256> unit = [] {
        std::array<float, 256> u{};
        for (int i = 0; i < 256; ++i) {
            u[size_t(i)] = float(i) * (1.0f / 255.0f);
        }
        return u;
    }();
    raster->composePixels(rect, [&](QImage& pixels, QPoint origin) {
        const std::uint8_t* texels = alphas.alpha.data();
        const int aw = alphas.width;
        const int ah = alphas.height;
        const int pw = pixels.width();
        const int ph = pixels.height();
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        // Discs are blended in the order they were added, so later ones lie over earlier ones.
        for (size_t q = 0; q < n; ++q) {
            // The disc's quad in the pixels' space, its four rows of vertices (two each) and its cell.
            const size_t v = 8 * q;
            const double x0 = sx * positions_[2 * v] + dx - origin.x();
            const double x1 = sx * positions_[2 * v + 2] + dx - origin.x();
            std::array<double, 4> rows{};
            std::array<canvas::Lanes, 4> tints{};
            for (size_t i = 0; i < 4; ++i) {
                rows[i] = sy * positions_[2 * (v + 2 * i) + 1] + dy - origin.y();
                // The left vertex's colour stands for its row, as the colour may change only with
                // height.
                tints[i] = canvas::lanesOf(canvas::Premul::fromColor(Color(quint32(colors_[v + 2 * i]))));
            }
            const double cellX = textureCoordinates_[2 * v];
            const double cellY = textureCoordinates_[2 * v + 1];
            const double kx = 64 / (x1 - x0);  // texels per pixel
            const double ky = 64 / (rows[3] - rows[0]);
            const double middle = (x0 + x1) / 2;
            // A pixel belongs to the quad when its centre does, with the top edge included and the
            // bottom one not. Rows from 10.2 to 20.5 take pixels 10 to 19; pixel 20, centred on
            // the bottom edge, is left out.
            const int yFrom = std::max(0, int(std::ceil(rows[0] - 0.5)));
            const int yTo = std::min(ph - 1, int(std::ceil(rows[3] - 0.5)) - 1);
            // The quad's columns: each one's two texel columns (clamped to the atlas) and weight,
            // the same on every row.
            const int columnFrom = std::max(0, int(std::ceil(x0 - 0.5)));
            const int columnTo = std::min(pw - 1, int(std::ceil(x1 - 0.5)) - 1);
            if (yFrom > yTo || columnFrom > columnTo) {
                continue;
            }
            const size_t columns = size_t(columnTo - columnFrom + 1);
            if (columns0_.size() < columns) {
                columns0_.resize(columns);
                columns1_.resize(columns);
                columnWeights_.resize(columns);
            }
            for (int x = columnFrom; x <= columnTo; ++x) {
                // Texel centres sit at halves, so the half is taken off to get the left of the two
                // texels to mix.
                const double fx = cellX + (x + 0.5 - x0) * kx - 0.5;
                const int truncated = int(fx);
                // A floor made from truncation: -0.4 truncates to 0, which is greater, so 1 is
                // taken off to give -1. The weight is measured from this unclamped value, here
                // 0.6.
                const int tx0 = truncated - int(double(truncated) > fx);
                const size_t c = size_t(x - columnFrom);
                columns0_[c] = std::clamp(tx0, 0, aw - 1);
                columns1_[c] = std::clamp(tx0 + 1, 0, aw - 1);
                columnWeights_[c] = float(fx - tx0);
            }
            for (int y = yFrom; y <= yTo; ++y) {
                const double yc = y + 0.5;
                const double ty = cellY + (yc - rows[0]) * ky;
                // The cell's disc (31 texels, its edge pixels and the bilinear reach) lies within 34
                // texels of the cell's middle: the samples beyond are clear.
                const double up = ty - (cellY + 32);
                if (!(std::abs(up) < 34)) {
                    continue;
                }
                // Half the chord of that circle at this row, turned from texels to pixels. At 16
                // texels from the middle it is 30 texels, or 15 pixels at 2 texels a pixel.
                const double half = std::sqrt(34 * 34 - up * up) / kx;
                const int xFrom = std::max(columnFrom, int(std::ceil(middle - half - 0.5)));
                const int xTo = std::min(columnTo, int(std::floor(middle + half - 0.5)));
                if (xFrom > xTo) {
                    continue;
                }
                // The colour is linear down each cell of the grid and the same across it.
                const size_t k = yc < rows[1] ? 0 : yc < rows[2] ? 1 : 2;
                const float along = float((yc - rows[k]) / (rows[k + 1] - rows[k]));
                const canvas::Lanes tint = tints[k] + (tints[k + 1] - tints[k]) * along;
                // Where all four texels are whole the sample is the tint itself.
                const QRgb wholePixel = tint[3] == 1.0f ? canvas::pixelOfLanes(tint) : 0;
                const double fy = ty - 0.5;
                const int ty0 = int(std::floor(fy));
                const float wy = float(fy - ty0);
                const std::uint8_t* upper = texels + qsizetype(aw) * std::clamp(ty0, 0, ah - 1);
                const std::uint8_t* lower = texels + qsizetype(aw) * std::clamp(ty0 + 1, 0, ah - 1);
                auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
                const std::int32_t* a0 = columns0_.data() - columnFrom;
                const std::int32_t* a1 = columns1_.data() - columnFrom;
                const float* weights = columnWeights_.data() - columnFrom;
                for (int x = xFrom; x <= xTo; ++x) {
                    const unsigned q00 = upper[a0[x]], q10 = upper[a1[x]];
                    const unsigned q01 = lower[a0[x]], q11 = lower[a1[x]];
                    // Clear texels blend to clear, which leaves the pixel as it is.
                    if ((q00 | q10 | q01 | q11) == 0) {
                        continue;
                    }
                    float alpha;
                    // Four equal texels need no mixing, which covers the flat core.
                    if (q00 == q10 && q00 == q01 && q00 == q11) {
                        if (q00 == 255 && wholePixel != 0) {
                            row[x] = wholePixel;
                            continue;
                        }
                        alpha = unit[q00];
                    } else {
                        const float wx = weights[x];
                        // Mixes across each of the two texel rows, then down between them.
                        const float upperRow = unit[q00] + (unit[q10] - unit[q00]) * wx;
                        const float lowerRow = unit[q01] + (unit[q11] - unit[q01]) * wx;
                        alpha = upperRow + (lowerRow - upperRow) * wy;
                    }
                    if (alpha == 0.0f) {
                        continue;
                    }
                    // The tint is premultiplied, so one factor scales colour and alpha alike.
                    const canvas::Lanes s = tint * alpha;
                    // At full alpha src-over keeps nothing of the pixel below, so it is
                    // overwritten without being read.
                    if (s[3] == 1.0f) {
                        row[x] = canvas::pixelOfLanes(s);
                    } else {
                        row[x] = canvas::pixelOfLanes(
                            canvas::blendLanes<canvas::BlendMode::SrcOver>(s, canvas::lanesOfPixel(row[x])));
                    }
                }
            }
        }
    });
    return true;
}

// Defaulted here because the header only declares GlowPixels, and the unique_ptr needs the
// complete type to delete it.
SoftDiscPixels::SoftDiscPixels() = default;
SoftDiscPixels::~SoftDiscPixels() = default;

// The pixel object is made on first use and kept for later frames.
bool SoftDiscPixels::begin(canvas::Canvas& canvas, QSizeF size, canvas::BlendMode mode) {
    if (!pixels_) {
        pixels_ = std::make_unique<GlowPixels>();
    }
    return pixels_->begin(canvas, size, mode);
}

// A disc too faint or small to draw answers true, so the caller doesn't fall back to drawing it.
// Without a begin the answer is false.
bool SoftDiscPixels::add(QPointF centre, Color color, double radius, double sigma, double stretch) {
    if (color.alpha() <= 0.004 * 255 || radius <= 0) {
        return true;
    }
    // What `SoftDisc::draw` lays: the level's gradient over the ellipse of its reach, at the colour's
    // alpha as the paint's.
    const int level = SoftDisc::levelOf(radius, sigma);
    const double reach = radius * (1 + 3 * level / 20.0);
    if (!pixels_ || !pixels_->takes(reach, stretch * reach)) {
        return false;
    }
    pixels_->add(SoftDisc::shaderOf(color, level), color.alpha() / 255.0, centre, reach, stretch * reach);
    return true;
}

void SoftDiscPixels::lay(canvas::Canvas& canvas) {
    if (pixels_) {
        pixels_->lay(canvas);
    }
}

}  // namespace zt::cosmetics
