/*
 * Draws falling columns of glyphs in two passes: stroke tables are rasterised once into a shared
 * atlas, then each frame is worked out from t alone, without simulation state. For each layer and
 * stream, paint turns t into a cycle, a head row and a column, draws the head's glow at once, and
 * queues one or two tinted sprites for each trail cell through add. The queue goes to the canvas
 * in a single call after both layers, so glyphs lie over the glows. The sprite buffers and their
 * count are members reused from frame to frame.
 */
#include "core/cosmetics/data_stream.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

// The glyphs' strokes on a grid 4 units wide and 6 high: points "x,y" separated by spaces, strokes by
// semicolons. Glyphs 0 to 29 are drawn mirrored (x → 4 − x); 30 to 38 read as the digits 0, 1, 2, 3,
// 4, 5 and 7 and the signs = and +.
constexpr const char* kGlyphStrokes[DataStreamScene::kGlyphs] = {
    "0,0 4,0 3,2; 2,1 2,3 1,6",
    "4,0 1,3; 2.5,1.6 2.5,6",
    "2,0 2,1; 0,3 0,1 4,1 4,3 2,6",
    "0,2 4,2; 3,0 3,6 2,5; 3,2 0,5",
    "0,2 4,2 4,5 3,6; 2,0 2,2 0,6",
    "0,2 4,1.5; 0,4 4,3.5; 1.8,0 2.4,6",
    "1.5,0 0,3; 1.2,1 4,1 3,4 1,6",
    "1,0 0,3; 0.6,2 4,2; 3,2 1.5,6",
    "0,1 4,1 4,5 0,5",
    "0,2 4,2; 1,0 1,4; 3,0 3,4 2,6",
    "0,1 1,1.6; 0,3 1,3.6; 0,6 4,1",
    "0.5,1 4,1 0,6; 2.2,3.5 4,6",
    "0,3 4,2 3,4; 1.5,0 1.5,5 2,6 4,6",
    "0,1 1,3; 4,1 1,6",
    "0,1 0.8,2.6; 1.8,0.8 2.4,2.4; 4,1 1.5,6",
    "0.5,0 3.5,0; 0,2 4,2; 2,2 2,4 1,6",
    "0,2 4,2; 2.5,0 2.5,3 1,6",
    "0.5,1.5 3.5,1.5; 0,5 4,5",
    "1.5,1 0,5; 2.5,1 4,5",
    "0,0 0,5 4,6; 0,2.5 3.5,1.5",
    "0,1.5 4,1.5; 2,0 2,6; 1,3.2 0,5; 3,3.2 4,5",
    "0,1 4,1 2,4; 1.2,3 3,6",
    "1,0.5 3,1.2; 1,2.5 3,3.2; 0.5,4.6 3.5,5.6",
    "2,0 0,5 4,4.5; 3,3 4,6",
    "0,2 4,1.2 3,3; 1.5,0 2.5,6",
    "0.5,1 3.5,1 3.5,5; 0,5 4,5",
    "0.5,0 3.5,0; 0,2 4,2 3,5 1,6",
    "1,0 1,3; 3.5,0 3.5,3 2,6",
    "0,2 0,0.5 4,0.5 3,4 1,6",
    "0,1 1,2; 0,6 4,1",
    "0.5,0 3.5,0 3.5,6 0.5,6 0.5,0",
    "1,1 2,0 2,6",
    "0,1 1,0 3,0 4,1 4,2 0,6 4,6",
    "0,0 4,0 2,2.5 4,4 3.5,6 0.5,6 0,5",
    "3,6 3,0 0,4 4,4",
    "4,0 0,0 0,2.5 3,2.5 4,4 3,6 0,6",
    "0,0 4,0 1.5,6",
    "0,2 4,2; 0,4 4,4",
    "2,1 2,5; 0,3 4,3",
};

// Cell is the row height before the scene scale, speed is in rows a second, and trail is the
// number of rows over which a glyph fades.
struct Layer {
    double cell;
    int streams;
    double speed;
    int trail;
    double strength;
};
constexpr Layer kLayers[2] = {{22, 3, 6.0, 6, 1.0}, {16, 2, 4.6, 5, 0.6}};

int atlasCount = 0;

}  // namespace

DataStreamScene::DataStreamScene()
    : glowPaint_(lightPaint()), ramp_({0x0039FF88, 0xFF39FF88, 0xFFC8FFDE}, 0.2, 3) {
    atlasPaint_.filterQuality = canvas::FilterQuality::Medium;
}

// Cells sit 8 to a row, so 39 glyphs need 5 rows. Inside a cell the 4 × 6 grid is scaled by 8 and
// 9: 12 + 32 + 12 = 56 wide and 11 + 54 + 11 = 76 high. The margins hold the pen's half width of
// 3.3, so no stroke bleeds into a neighbour.
QImage DataStreamScene::paintAtlas() {
    canvas::PictureRecorder recorder;
    canvas::Canvas& c = recorder.beginRecording(QRectF(0, 0, 8 * kCellWidth, 5 * kCellHeight));
    canvas::Paint pen = strokePaint(6.6);
    pen.color = 0xFFFFFFFF;
    pen.strokeCap = canvas::StrokeCap::Round;
    pen.strokeJoin = canvas::StrokeJoin::Round;
    for (int g = 0; g < kGlyphs; ++g) {
        const double left = kCellWidth * (g % 8) + 12;
        const double top = kCellHeight * (g / 8) + 11;
        const QStringList strokes = QString::fromLatin1(kGlyphStrokes[g]).split(QLatin1Char(';'));
        for (const QString& stroke : strokes) {
            canvas::Path path;
            const QStringList points = stroke.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (qsizetype n = 0; n < points.size(); ++n) {
                const QStringList xy = points[n].split(QLatin1Char(','));
                double px = xy[0].toDouble();
                const double py = xy[1].toDouble();
                if (g < 30) {
                    px = 4 - px;
                }
                const QPointF p(left + 8 * px, top + 9 * py);
                if (n == 0) {
                    path.moveTo(p);
                } else {
                    path.lineTo(p);
                }
            }
            c.drawPath(path, pen);
        }
    }
    const canvas::Picture picture = recorder.endRecording();
    ++atlasCount;
    return picture.toImage(8 * kCellWidth, 5 * kCellHeight);
}

const QImage& DataStreamScene::atlas() {
    static const QImage image = paintAtlas();
    return image;
}

int DataStreamScene::atlasesPainted() {
    return atlasCount;
}

// The result is a valid glyph index, 0 to 38, as long as hash01 stays below 1.
int DataStreamScene::symbolOf(int cell, std::int64_t step) {
    return int(std::floor(kGlyphs * hash01(cell, 1905 + step)));
}

void DataStreamScene::add(double x, double y, double size, int glyph, Color colour) {
    const auto n = size_t(count_);
    // Four floats a sprite in two arrays and one colour in the third must grow together. The first
    // sprite makes room for 64, the 65th for 128; the buffers never shrink.
    if (4 * n >= transforms_.size()) {
        const size_t capacity = std::max<size_t>(2 * n, 64);
        transforms_.resize(4 * capacity);
        rects_.resize(4 * capacity);
        colours_.resize(capacity);
    }
    // The atlas cell is scaled to the wanted height, so a 22 unit cell gives 22 / 76, about 0.29.
    // The zero below means no rotation, and x, y is the sprite's top left corner.
    const float scale = float(size / kCellHeight);
    const float left = float(kCellWidth * (glyph % 8));
    const float top = float(kCellHeight * (glyph / 8));
    float* transform = &transforms_[4 * n];
    transform[0] = scale;
    transform[1] = 0;
    transform[2] = float(x);
    transform[3] = float(y);
    float* rect = &rects_[4 * n];
    rect[0] = left;
    rect[1] = top;
    rect[2] = left + kCellWidth;
    rect[3] = top + kCellHeight;
    colours_[n] = packed(colour);
    ++count_;
}

void DataStreamScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    // Written as a negation so that a NaN size is turned away too.
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const QImage& glyphs = atlas();
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const bool dark = onDark();
    count_ = 0;
    glowPaint_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;

    // Back layer first: on a light surface the sprites blend source-over, where order decides
    // which lies on top.
    for (int i : {1, 0}) {
        const Layer& layer = kLayers[i];
        const double b = layer.cell * s;
        const double w = b * kCellWidth / kCellHeight;
        const int columns = std::max(int(std::floor(card.width() / w)), 1);
        const int rows = int(std::ceil(card.height() / b));
        const double x0 = card.left() + (card.width() - columns * w) / 2;
        const int m = layer.trail;
        // Long enough for the head to run from -1 until the trail has left the last row, plus a
        // pause of 1.4 s. With 10 rows, trail 6 and speed 6 it is 18 / 6 + 1.4 = 4.4 s.
        const double period = (rows + m + 2) / layer.speed + 1.4;
        for (int j = 0; j < layer.streams; ++j) {
            const double phase = (j + 0.35 * hash01(8 * i + j, 1901)) / layer.streams;
            const double tau = phase + t / period;
            const double cycle = std::floor(tau);
            const double head = (tau - cycle) * period * layer.speed - 1;
            // The column changes only with the cycle, when the old trail is gone and the head is
            // back above the card, so no visible stream jumps sideways.
            const int e = int(std::floor(
                frac(hash01(8 * i + j, 1902) + 0.618 * cycle + double(j) / layer.streams) * columns));
            const double x = x0 + e * w;
            if (head >= 0 && head < rows) {
                ramp_.draw(canvas, glowPaint_, {x + w / 2, card.top() + (head - 0.15) * b}, 1.15 * b,
                           dark ? 1.0 : 0.5, (dark ? 0.45 : 0.14) * layer.strength);
            }
            const int lead = int(std::floor(head));
            for (int back = 0; back <= m + 1; ++back) {
                const int r = lead - back;
                const double delta = head - r;
                if (r < 0 || r >= rows || delta > m + 1) {
                    continue;
                }
                // A cell just reached fades in over 0.3 of a row. Ageing starts one row behind the
                // head and ends at m + 1: with m = 6, delta 4 gives age 0.5.
                const double fadeIn = std::min(delta / 0.3, 1.0);
                const double age = std::clamp((delta - 1) / m, 0.0, 1.0);
                const double life = 1 - age;
                const double white = std::clamp(1.6 - delta, 0.0, 1.0);
                Color tone;
                double alpha = 0;
                if (dark) {
                    tone = Color::lerp(Color::lerp(0xFF7DFFB6, 0xFF39FF88, std::min(2 * age, 1.0)),
                                       0xFFE8FFF2, white);
                    alpha = std::pow(life, 1.3) * fadeIn * (0.85 + 0.15 * white) * layer.strength;
                } else {
                    tone = Color::lerp(Color::lerp(0xFF0B7A3C, 0xFF2A9A5A, age), 0xFF045C2C, white);
                    alpha = std::pow(life, 0.7) * 0.95 * fadeIn * (0.55 + 0.45 * layer.strength);
                }
                // The factors give every cell of both layers its own number in grids of up to 63
                // rows.
                const int cell = i + 977 * e + 31 * r;
                const double rate = 0.2 + 1.2 * hash01(cell, 1903);
                const double clock = rate * t + 7 * hash01(cell, 1904);
                const double stepAt = std::floor(clock);
                const auto step = std::int64_t(stepAt);
                // The clock runs at rate steps a second, so dividing by 0.15 · rate makes a symbol
                // change last 0.15 s however fast the cell flickers.
                const double u = (clock - stepAt) / std::min(0.15 * rate, 0.5);
                const double y = card.top() + r * b;
                if (u >= 1) {
                    add(x, y, b, symbolOf(cell, step), tone.withOpacity(alpha));
                } else {
                    // The old and new symbols share the opacity: at u = 0.25 they get 0.75 and
                    // 0.25 of alpha.
                    add(x, y, b, symbolOf(cell, step - 1), tone.withOpacity((1 - u) * alpha));
                    add(x, y, b, symbolOf(cell, step), tone.withOpacity(u * alpha));
                }
            }
        }
    }
    if (count_ > 0) {
        atlasPaint_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
        const auto n = size_t(count_);
        // The spans are cut to this frame's n sprites, since the buffers may hold stale ones
        // beyond it. Modulate multiplies the white strokes by each sprite's colour.
        canvas.drawRawAtlas(glyphs, std::span<const float>(transforms_.data(), 4 * n),
                            std::span<const float>(rects_.data(), 4 * n),
                            std::span<const qint32>(colours_.data(), n), canvas::BlendMode::Modulate,
                            std::nullopt, atlasPaint_);
    }
}

}  // namespace zt::cosmetics
