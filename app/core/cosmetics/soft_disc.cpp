#include "core/cosmetics/soft_disc.h"

#include <QMutex>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"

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
