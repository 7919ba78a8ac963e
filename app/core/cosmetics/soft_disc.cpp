#include "core/cosmetics/soft_disc.h"

#include <QMutex>
#include <QString>
#include <algorithm>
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

double SoftDisc::covered(double d, double s) {
    if (s <= 0) {
        return d <= 1 ? 1.0 : 0.0;
    }
    double sum = 0;
    double weights = 0;
    for (int i = 0; i < 48; ++i) {
        const double rho = (i + 0.5) / 48.0 * 5 * s;
        const double w = std::exp(-rho * rho / (2 * s * s)) * rho;
        double f;
        if (d >= 1e-9) {
            const double e = (1 - d * d - rho * rho) / (2 * d * rho);
            f = e >= 1 ? 1.0 : (e <= -1 ? 0.0 : 1 - std::acos(e) / M_PI);
        } else {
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

std::shared_ptr<const canvas::Shader> SoftDisc::gradientOf(Color c, double s, QPointF centre, double radius) {
    const double a = std::max(0.0, 1 - 3 * s);
    const double b = 1 + 3 * s;
    std::vector<Color> colors;
    std::vector<double> stops;
    if (a > 0) {
        colors.push_back(c);
        stops.push_back(0);
    }
    for (int i = 0; i <= 10; ++i) {
        const double x = a + i * (b - a) / 10;
        const double alpha = i == 10 ? 0.0 : covered(x, s);
        colors.push_back(c.withOpacity(alpha * c.opacity()));
        stops.push_back(x / b);
    }
    return canvas::Shader::radial(centre, radius, std::move(colors), std::move(stops));
}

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

void SoftDisc::draw(canvas::Canvas& canvas, Paint& paint, QPointF centre, Color color, double radius,
                    double sigma, double stretch) {
    if (color.alpha() <= 0.004 * 255 || radius <= 0) {
        return;
    }
    const int level = levelOf(radius, sigma);
    paint.shader = shaderOf(color, level);
    paint.color = Color(0xFFFFFFFFu).withAlpha(color.alpha());
    const double reach = radius * (1 + 3 * level / 20.0);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(reach, stretch * reach);
    canvas.drawCircle(QPointF(0, 0), 1, paint);
    canvas.restore();
}

SoftDiscBatch::SoftDiscBatch() {
    paint_.color = 0xFFFFFFFFu;
}

void SoftDiscBatch::paintAtlas(canvas::Canvas& c) {
    for (int i = 0; i <= 40; ++i) {
        c.save();
        c.translate((i % 8 + 0.5) * 64, (i / 8 + 0.5) * 64);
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

bool SoftDiscBatch::begin(canvas::Canvas& canvas, const Paint& paint, int grid, bool levelRows) {
    canvas_ = &canvas;
    beginPaint_ = paint;
    grid_ = grid == 2 ? 2 : 4;
    columns_ = levelRows ? 2 : grid_;
    count_ = 0;
    atlas_ = atlas();
    return atlas_ != nullptr;
}

void SoftDiscBatch::room(int discs) {
    const int capacity = int(colors_.size() / 16);
    if (capacity >= discs) {
        return;
    }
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
                const int d = 16 * q + 4 * k + l;
                const int tri[6] = {d, d + 1, d + 5, d, d + 5, d + 4};
                for (int v : tri) {
                    g4[n++] = std::uint16_t(v);
                }
            }
        }
        std::uint16_t* l4 = &level4_[size_t(q) * 18];
        for (int k = 0; k < 3; ++k) {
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
    if (count_ >= kMaxDiscs) {
        flush();
    }
    room(count_ + 1);
    const int b = std::clamp(int(std::lround(sigma / radius * 40)), 0, 40);
    const double h = radius * (1 + 3 * b / 40.0) * 32.0 / 31.0;
    const int e = grid_ - 1;
    const int across = columns_ - 1;
    const int per = grid_ * columns_;
    for (int i = 0; i <= e; ++i) {
        for (int j = 0; j <= across; ++j) {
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
    if (atlas_ != boundAtlas_) {
        paint_.shader = atlas_->shader(canvas::FilterQuality::Low);
        boundAtlas_ = atlas_;
    }
    paint_.blendMode = beginPaint_.blendMode;
    const size_t per = size_t(grid_ * columns_);
    const size_t n = size_t(count_);
    const std::vector<std::uint16_t>& indices = grid_ == 2 ? grid2_ : columns_ == 2 ? level4_ : grid4_;
    const size_t indexCount = n * size_t((grid_ - 1) * (columns_ - 1) * 6);
    const canvas::Vertices vertices = canvas::Vertices::raw(
        canvas::VertexMode::Triangles, std::span<const float>(positions_.data(), n * per * 2),
        std::span<const float>(textureCoordinates_.data(), n * per * 2),
        std::span<const qint32>(reinterpret_cast<const qint32*>(colors_.data()), n * per),
        std::span<const quint16>(indices.data(), indexCount));
    canvas_->drawVertices(vertices, canvas::BlendMode::Modulate, paint_);
    count_ = 0;
}

bool SoftDiscBatch::flushOnPixels() {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(canvas_);
    if (raster == nullptr || beginPaint_.blendMode != canvas::BlendMode::SrcOver) {
        return false;
    }
    const QTransform m = raster->pixelMatrix();
    const QImage& atlas = atlas_->image();
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0) ||
        atlas.format() != QImage::Format_ARGB32_Premultiplied || atlas.width() < 2 || atlas.height() < 2) {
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
    if (!(right > left && bottom > top) || right - left > 1e6 || bottom - top > 1e6) {
        return false;
    }
    const QRect rect(QPoint(int(std::floor(left)), int(std::floor(top))),
                     QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    raster->composePixels(rect, [&](QImage& pixels, QPoint origin) {
        const uchar* texels = atlas.constBits();
        const qsizetype texelStride = atlas.bytesPerLine();
        const int aw = atlas.width();
        const int ah = atlas.height();
        const int pw = pixels.width();
        const int ph = pixels.height();
        uchar* bits = pixels.bits();
        const qsizetype stride = pixels.bytesPerLine();
        for (size_t q = 0; q < n; ++q) {
            // The disc's quad in the pixels' space, its four rows of vertices (two each) and its cell.
            const size_t v = 8 * q;
            const double x0 = sx * positions_[2 * v] + dx - origin.x();
            const double x1 = sx * positions_[2 * v + 2] + dx - origin.x();
            std::array<double, 4> rows{};
            std::array<canvas::Lanes, 4> tints{};
            for (size_t i = 0; i < 4; ++i) {
                rows[i] = sy * positions_[2 * (v + 2 * i) + 1] + dy - origin.y();
                tints[i] = canvas::lanesOf(canvas::Premul::fromColor(Color(quint32(colors_[v + 2 * i]))));
            }
            const double cellX = textureCoordinates_[2 * v];
            const double cellY = textureCoordinates_[2 * v + 1];
            const double kx = 64 / (x1 - x0);  // texels per pixel
            const double ky = 64 / (rows[3] - rows[0]);
            const double middle = (x0 + x1) / 2;
            const int yFrom = std::max(0, int(std::ceil(rows[0] - 0.5)));
            const int yTo = std::min(ph - 1, int(std::ceil(rows[3] - 0.5)) - 1);
            for (int y = yFrom; y <= yTo; ++y) {
                const double yc = y + 0.5;
                const double ty = cellY + (yc - rows[0]) * ky;
                // The cell's disc (31 texels, its edge pixels and the bilinear reach) lies within 34
                // texels of the cell's middle: the samples beyond are clear.
                const double up = ty - (cellY + 32);
                if (!(std::abs(up) < 34)) {
                    continue;
                }
                const double half = std::sqrt(34 * 34 - up * up) / kx;
                const int xFrom =
                    std::max({0, int(std::ceil(x0 - 0.5)), int(std::ceil(middle - half - 0.5))});
                const int xTo =
                    std::min({pw - 1, int(std::ceil(x1 - 0.5)) - 1, int(std::floor(middle + half - 0.5))});
                if (xFrom > xTo) {
                    continue;
                }
                // The colour is linear down each cell of the grid and the same across it.
                const size_t k = yc < rows[1] ? 0 : yc < rows[2] ? 1 : 2;
                const float along = float((yc - rows[k]) / (rows[k + 1] - rows[k]));
                const canvas::Lanes tint = tints[k] + (tints[k + 1] - tints[k]) * along;
                const double fy = ty - 0.5;
                const int ty0 = int(std::floor(fy));
                const float wy = float(fy - ty0);
                const auto* upper =
                    reinterpret_cast<const QRgb*>(texels + texelStride * std::clamp(ty0, 0, ah - 1));
                const auto* lower =
                    reinterpret_cast<const QRgb*>(texels + texelStride * std::clamp(ty0 + 1, 0, ah - 1));
                auto* row = reinterpret_cast<QRgb*>(bits + stride * y);
                const double fx0 = cellX + (xFrom + 0.5 - x0) * kx - 0.5;
                // Both columns of every sample of the run inside the atlas: read without clamping.
                const bool inside = fx0 >= 0 && cellX + (xTo + 0.5 - x0) * kx + 0.5 < aw - 1;
                for (int x = xFrom; x <= xTo; ++x) {
                    const double fx = fx0 + (x - xFrom) * kx;
                    const int truncated = int(fx);
                    const int tx0 = truncated - int(double(truncated) > fx);
                    const int a = inside ? tx0 : std::clamp(tx0, 0, aw - 1);
                    const int b = inside ? tx0 + 1 : std::clamp(tx0 + 1, 0, aw - 1);
                    const QRgb q00 = upper[a], q10 = upper[b], q01 = lower[a], q11 = lower[b];
                    // Clear texels blend to clear, which leaves the pixel as it is.
                    if (((q00 | q10 | q01 | q11) & 0xFF000000u) == 0) {
                        continue;
                    }
                    canvas::Lanes s;
                    if (q00 == q10 && q00 == q01 && q00 == q11) {
                        s = canvas::lanesOfPixel(q00);
                    } else {
                        const float wx = float(fx - tx0);
                        const canvas::Lanes l00 = canvas::lanesOfPixel(q00), l10 = canvas::lanesOfPixel(q10);
                        const canvas::Lanes l01 = canvas::lanesOfPixel(q01), l11 = canvas::lanesOfPixel(q11);
                        const canvas::Lanes upperRow = l00 + (l10 - l00) * wx;
                        const canvas::Lanes lowerRow = l01 + (l11 - l01) * wx;
                        s = upperRow + (lowerRow - upperRow) * wy;
                    }
                    if (canvas::isClear(s)) {
                        continue;
                    }
                    s = s * tint;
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

SoftDiscPixels::SoftDiscPixels() = default;
SoftDiscPixels::~SoftDiscPixels() = default;

bool SoftDiscPixels::begin(canvas::Canvas& canvas, QSizeF size, canvas::BlendMode mode) {
    if (!pixels_) {
        pixels_ = std::make_unique<GlowPixels>();
    }
    return pixels_->begin(canvas, size, mode);
}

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
