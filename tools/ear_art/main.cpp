// ear_art [folder]: draws the four sprite pages of the animal ears from their sprite records
// (`EarSprite`) and writes them as lossless WebP files ("ears_card.webp", "ears_chat.webp",
// "ears_puppy_card.webp", "ears_puppy_chat.webp"; default folder app/assets/cosmetics/ears). Each
// ear lies on its page exactly where its record says: its spine from the card or chat root along
// its rest angle at 180 or 96 page pixels per unit of avatar radius, between its two edges. The
// output is committed; the build only reads it.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <cstdio>

#include "core/cosmetics/animal_ears/animal_ears_effect.h"
#include "core/cosmetics/animal_ears/ear_sprites.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace {

using namespace zt;
using namespace zt::cosmetics;
using canvas::Color;

struct Palette {
    std::vector<Color> outer;
    std::vector<Color> inner;  // empty: no inner ear
    Color line;
    Color fur;
};

Palette paletteOf(const EarSprite* sprite) {
    for (int k = 0; k < 4; ++k) {
        const auto kind = EarKind(k);
        for (int side = 0; side < 2; ++side) {
            if (&EarSprite::ear(kind, side) == sprite || EarSprite::root(kind, side) == sprite) {
                switch (kind) {
                    case EarKind::Wolf:
                        return {{0xFF7A7480, 0xFF625C69, 0xFF3E3A44},
                                {0xFFD9B8BC, 0xFFB89A9E},
                                0xFF2E2A33,
                                0x66FFFFFF};
                    case EarKind::Fox:
                        return {{0xFFEE9142, 0xFFD4691F, 0xFF2B1E1A},
                                {0xFFFFF5EA, 0xFFF0D8C4},
                                0xFF5A2A10,
                                0x55FFF0DC};
                    case EarKind::Bunny:
                        return {{0xFFF6F2F4, 0xFFE6E0E6, 0xFFD8D0D8},
                                {0xFFF9C2CF, 0xFFF0A4B8},
                                0xFF9C8C98,
                                0x40FFFFFF};
                    case EarKind::Puppy:
                        return {{0xFFA87650, 0xFF8A5A36, 0xFF6A4026}, {}, 0xFF3E2414, 0x40FFE8D0};
                }
            }
        }
    }
    return {{0xFF808080, 0xFF808080}, {}, 0xFF000000, 0};
}

// The strip's outline on the page, its half-width scaled by `width` about the middle of the edges
// and cut to the samples between `from` and `to` along.
canvas::Path shapeOf(const EarSprite& s, double perUnit, double width, double from, double to) {
    std::vector<QPointF> a, b;
    for (const EarSample& sample : s.samples) {
        if (sample.along < from - 1e-9 || sample.along > to + 1e-9) {
            continue;
        }
        const double mid = (sample.edgeA + sample.edgeB) / 2,
                     half = (sample.edgeB - sample.edgeA) / 2 * width;
        a.push_back(EarStrips::texturePoint(s, sample, mid - half, perUnit));
        b.push_back(EarStrips::texturePoint(s, sample, mid + half, perUnit));
    }
    canvas::Path path;
    if (a.size() < 2) {
        return path;
    }
    path.moveTo(a.front());
    for (size_t i = 1; i < a.size(); ++i) {
        path.lineTo(a[i]);
    }
    // A rounded tip between the two edges.
    const QPointF tipMid = (a.back() + b.back()) / 2;
    const QPointF dir = EarStrips::texturePoint(s, s.samples.back(), 0, perUnit) -
                        EarStrips::texturePoint(s, s.samples.front(), 0, perUnit);
    const double len = std::hypot(dir.x(), dir.y());
    const QPointF ahead =
        tipMid + dir / len * (0.5 * std::hypot(b.back().x() - a.back().x(), b.back().y() - a.back().y()));
    path.quadraticBezierTo(ahead.x(), ahead.y(), b.back().x(), b.back().y());
    for (size_t i = b.size() - 1; i-- > 0;) {
        path.lineTo(b[i]);
    }
    if (s.inFront) {
        // A flap lies over the avatar: its base is rounded too.
        const QPointF baseMid = (a.front() + b.front()) / 2;
        const QPointF behind =
            baseMid -
            dir / len * (0.5 * std::hypot(b.front().x() - a.front().x(), b.front().y() - a.front().y()));
        path.quadraticBezierTo(behind.x(), behind.y(), a.front().x(), a.front().y());
    }
    path.close();
    return path;
}

void drawEar(canvas::Canvas& c, const EarSprite& s, double perUnit) {
    const Palette palette = paletteOf(&s);
    const double d = s.length * perUnit;
    const double a0 = s.samples.front().along, a1 = s.samples.back().along;
    const QPointF root = EarStrips::texturePoint(s, s.samples.front(), 0, perUnit);
    const QPointF tip = EarStrips::texturePoint(s, s.samples.back(), 0, perUnit);
    // Inset from the strip's edges and tip, so the strip ends in a transparent, smoothly sampled rim.
    const canvas::Path outer = shapeOf(s, perUnit, 0.9, s.inFront ? a0 + 0.12 : a0, a1 - 0.06);
    canvas::Paint fill = fillPaint();
    fill.shader = canvas::Shader::linear(root, tip, palette.outer);
    c.drawPath(outer, fill);
    c.save();
    c.clipPath(outer);
    if (!palette.inner.empty()) {
        const canvas::Path inner = shapeOf(s, perUnit, 0.5, std::max(a0, 0.04), 0.82 * a1);
        fill.shader = canvas::Shader::linear(root, tip, palette.inner);
        fill.maskFilter = glow(0.012 * d);
        c.drawPath(inner, fill);
        fill.maskFilter.reset();
    }
    // Fur: short hashed strokes leaning toward the tip.
    canvas::Paint fur = strokePaint(std::max(0.6, 0.008 * d));
    fur.strokeCap = canvas::StrokeCap::Round;
    fur.color = palette.fur;
    for (int i = 0; i < 60; ++i) {
        const double along = a0 + (a1 - a0) * hash01(i, 401);
        const double across = hashRange(i, 402, -0.9, 0.9);
        EarSample at{along, 0, 0};
        for (size_t k = 1; k < s.samples.size(); ++k) {
            if (s.samples[k].along >= along) {
                at = s.samples[k];
                break;
            }
        }
        const double mid = (at.edgeA + at.edgeB) / 2, half = (at.edgeB - at.edgeA) / 2;
        const QPointF p = EarStrips::texturePoint(s, {along, 0, 0}, mid + across * half, perUnit);
        const QPointF q =
            EarStrips::texturePoint(s, {along + 0.06, 0, 0}, mid + across * half * 0.85, perUnit);
        c.drawLine(p, q, fur);
    }
    c.restore();
    canvas::Paint line = strokePaint(std::max(0.8, 0.014 * d));
    line.strokeJoin = canvas::StrokeJoin::Round;
    line.color = palette.line;
    c.drawPath(outer, line);
}

// Every sprite of the page must lie inside it, apart from the others (with a margin for sampling).
bool checkLayout(QSize size, double perUnit, int page) {
    std::vector<QRectF> boxes;
    bool ok = true;
    for (const EarSprite* s : EarSprite::all()) {
        if (s->page != page) {
            continue;
        }
        const QRectF box = shapeOf(*s, perUnit, 1.0, s->samples.front().along, s->samples.back().along)
                               .bounds()
                               .adjusted(-2, -2, 2, 2);
        if (!QRectF(QPointF(), QSizeF(size)).contains(box)) {
            std::fprintf(stderr, "page %d at %g: a sprite leaves the page (%g, %g, %g, %g)\n", page, perUnit,
                         box.left(), box.top(), box.right(), box.bottom());
            ok = false;
        }
        for (const QRectF& other : boxes) {
            if (other.intersects(box)) {
                std::fprintf(stderr, "page %d at %g: sprites overlap (%g, %g, %g, %g)\n", page, perUnit,
                             box.left(), box.top(), box.right(), box.bottom());
                ok = false;
            }
        }
        boxes.push_back(box);
    }
    return ok;
}

bool writePage(const QString& path, QSize size, double perUnit, int page) {
    if (!checkLayout(size, perUnit, page)) {
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        canvas::RasterCanvas c(image);
        for (const EarSprite* s : EarSprite::all()) {
            if (s->page == page) {
                drawEar(c, *s, perUnit);
            }
        }
        c.end();
    }
    QImageWriter writer(path, "webp");
    writer.setQuality(100);  // lossless
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString folder =
        app.arguments().size() > 1 ? app.arguments()[1] : QStringLiteral("app/assets/cosmetics/ears");
    QDir().mkpath(folder);
    const QDir dir(folder);
    bool ok = writePage(dir.filePath(QStringLiteral("ears_card.webp")), QSize(1420, 345), 180, 0);
    ok = writePage(dir.filePath(QStringLiteral("ears_chat.webp")), QSize(770, 192), 96, 0) && ok;
    ok = writePage(dir.filePath(QStringLiteral("ears_puppy_card.webp")), QSize(340, 262), 180, 1) && ok;
    ok = writePage(dir.filePath(QStringLiteral("ears_puppy_chat.webp")), QSize(190, 146), 96, 1) && ok;
    return ok ? 0 : 1;
}
