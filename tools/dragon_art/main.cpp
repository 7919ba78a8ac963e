// dragon_art [folder]: draws the pocket dragon's sprites and writes its sprite sheet: "dragon.json"
// (the "routine" clip of 191 moments at 10 per second over the 19.1 s loop, three resolution
// classes) and the lossless WebP pages of each class (default folder app/assets/cosmetics/dragon).
// Sixteen sprites serve every moment: four seated (two breaths, a blink, a puff) and six wing beats
// in flight each way. A sprite's pivot is the point between its feet, which the effect puts on the
// dragon's placed position. The output is committed; the build only reads it.
//
// The routine: seated on the head until 3.6 s, a take-off until 4.4 s, one lap round the avatar
// (in front across the lower half, behind across the upper) until 10.4 s, a landing until 11.4 s,
// then seated again, with a smoke ring puffed at 12.4 s.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"

namespace {

using namespace zt;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

// The sprite cell in dragon units, round the pivot at (0, 0).
constexpr double kLeft = -1.0, kTop = -1.15, kWidth = 1.75, kHeight = 1.3;

// The sprite table in main fills these fields by position, so their order must not change. Only
// head reads blink and puff, and drawSprite reads mirrored.
struct Sprite {
    bool flying = false;
    double wing = 0;  // 0..1: wing raised
    bool blink = false;
    bool puff = false;
    bool mirrored = false;
};

// Values are 0xAARRGGBB; the blush has alpha 0x55, about a third opaque, so the skin shows
// through.
const Color kBody = 0xFF4FA37C, kBodyDark = 0xFF2F7A5A, kBelly = 0xFFF2D49B, kMembrane = 0xFF8AD1B2,
            kMembraneDark = 0xFF3F8F6E, kLine = 0xFF1E3D33, kHorn = 0xFFF5E6C8, kBlush = 0x55FF8FA3;

Paint fill(Color c) {
    Paint p;
    p.color = c;
    return p;
}

// Round caps matter for the open strokes, such as the tail, mouth and closed eye, which would
// otherwise end square.
Paint line(Color c, double w) {
    Paint p = Paint::stroke(w, c);
    p.strokeCap = canvas::StrokeCap::Round;
    p.strokeJoin = canvas::StrokeJoin::Round;
    return p;
}

QRectF oval(double cx, double cy, double w, double h) {
    return {cx - w / 2, cy - h / 2, w, h};
}

// The stroke comes second and is centred on the path, so it hides the edge of the fill and reaches
// 0.0125 units beyond it. Its width scales with the class: 1 pixel at 40 pixels per unit, 4 at
// 160.
void shape(canvas::Canvas& c, const Path& path, Color colour) {
    c.drawPath(path, fill(colour));
    c.drawPath(path, line(kLine, 0.025));
}

void shapeOval(canvas::Canvas& c, const QRectF& r, Color colour) {
    c.drawOval(r, fill(colour));
    c.drawOval(r, line(kLine, 0.025));
}

// Only the tip depends on raise and reach. The trailing corner keeps a fixed offset from the root,
// so the wing stays attached to the back while it beats.
Path wingPath(QPointF root, double raise, double reach) {
    // A bat-like membrane from the shoulder: a leading bone to the tip, then three scallops back.
    const double a = -M_PI / 2 - 0.9 + 1.6 * (1 - raise);  // from swept up to swept down-back
    const QPointF tip = root + reach * QPointF(std::cos(a) - 0.35, std::sin(a));
    const QPointF back = root + QPointF(-0.42, 0.04);
    Path p;
    p.moveTo(root);
    // With y pointing down, min picks the higher end of the bone; the control point sits 0.08
    // above that, so the bone arches upwards at every raise.
    p.quadraticBezierTo((root.x() + tip.x()) / 2, std::min(root.y(), tip.y()) - 0.08, tip.x(), tip.y());
    // Each pass covers a third of the line from tip to back, starting where the last one ended.
    // The control point is moved 22% of the way from the middle of that third to the root, which
    // hollows the edge into a scallop. The third pass ends on back, and closing the path leads to
    // the root.
    for (int k = 1; k <= 3; ++k) {
        const double f = k / 3.0;
        const QPointF to = tip + (back - tip) * f;
        const QPointF from = tip + (back - tip) * (f - 1.0 / 3);
        const QPointF mid = (from + to) / 2;
        const QPointF toward = (root - mid) * 0.22;
        p.quadraticBezierTo(mid.x() + toward.x(), mid.y() + toward.y(), to.x(), to.y());
    }
    p.close();
    return p;
}

// The curve stays open because it is only stroked: a wide dark stroke and then a narrower coloured
// one leave an outline, 0.02 units a side for widths 0.11 and 0.07.
Path tailPath(QPointF root, QPointF mid, QPointF tip) {
    Path p;
    p.moveTo(root);
    p.quadraticBezierTo(mid.x(), mid.y(), tip.x(), tip.y());
    return p;
}

void spade(canvas::Canvas& c, QPointF tip, double angle) {
    Path p;
    const QPointF d(std::cos(angle), std::sin(angle));
    const QPointF n(-d.y(), d.x());
    p.moveTo(tip - d * 0.02);
    p.lineTo(tip + n * 0.08 - d * 0.04);
    p.lineTo(tip + d * 0.13);
    p.lineTo(tip - n * 0.08 - d * 0.04);
    p.close();
    shape(c, p, kBodyDark);
}

// Parts are painted back to front: the skull covers the horn bases and the snout covers the
// skull's outline. The face looks right; the left-facing one comes from the mirroring in
// drawSprite.
void head(canvas::Canvas& c, QPointF at, const Sprite& s) {
    // Horns behind the skull.
    for (double dx : {-0.1, 0.02}) {
        Path horn;
        horn.moveTo(at + QPointF(dx - 0.05, -0.14));
        horn.quadraticBezierTo(at.x() + dx - 0.14, at.y() - 0.3, at.x() + dx - 0.2, at.y() - 0.33);
        horn.quadraticBezierTo(at.x() + dx - 0.06, at.y() - 0.26, at.x() + dx + 0.04, at.y() - 0.16);
        horn.close();
        shape(c, horn, kHorn);
    }
    shapeOval(c, oval(at.x(), at.y(), 0.42, 0.38), kBody);
    shapeOval(c, oval(at.x() + 0.2, at.y() + 0.05, 0.26, 0.19), kBody);
    c.drawOval(oval(at.x() + 0.1, at.y() + 0.09, 0.1, 0.06), fill(kBlush));
    c.drawCircle(at + QPointF(0.28, 0.02), 0.014, fill(kLine));
    if (s.blink) {
        c.drawLine(at + QPointF(0.02, -0.04), at + QPointF(0.11, -0.03), line(kLine, 0.022));
    } else {
        c.drawOval(oval(at.x() + 0.07, at.y() - 0.04, 0.08, 0.11), fill(0xFF151515));
        c.drawCircle(at + QPointF(0.085, -0.07), 0.018, fill(0xFFFFFFFF));
    }
    if (s.puff) {
        c.drawOval(oval(at.x() + 0.3, at.y() + 0.1, 0.07, 0.06), fill(0xFF5A1E28));
    } else {
        c.drawLine(at + QPointF(0.18, 0.11), at + QPointF(0.3, 0.1), line(kLine, 0.018));
    }
}

// The order of calls is the depth order: tail, far wing, body, feet, arm, near wing, head. Wing
// moves only the two wings, over a narrow range (0.85 to 1 and 0.9 to 1), so breathing leaves the
// outline of the body still.
void drawSeated(canvas::Canvas& c, const Sprite& s) {
    c.drawPath(tailPath({-0.22, -0.14}, {-0.7, -0.02}, {-0.68, -0.36}), line(kLine, 0.11));
    c.drawPath(tailPath({-0.22, -0.14}, {-0.7, -0.02}, {-0.68, -0.36}), line(kBodyDark, 0.07));
    spade(c, {-0.68, -0.38}, -M_PI / 2 - 0.2);
    shape(c, wingPath({-0.08, -0.48}, 0.85 + 0.15 * s.wing, 0.42), kMembraneDark);
    shapeOval(c, oval(-0.05, -0.3, 0.56, 0.54), kBody);
    shapeOval(c, oval(0.05, -0.27, 0.3, 0.4), kBelly);
    for (double x : {-0.2, 0.12}) {
        shapeOval(c, oval(x, -0.045, 0.2, 0.1), kBodyDark);
    }
    shapeOval(c, oval(0.16, -0.3, 0.1, 0.16), kBody);
    shape(c, wingPath({-0.02, -0.5}, 0.9 + 0.1 * s.wing, 0.46), kMembrane);
    head(c, {0.18, -0.7}, s);
}

// Both wings take the same raise and beat together; the far one is shorter and slightly offset so
// that it shows behind the near one. The feet come before the body, which overlaps their tops.
void drawFlying(canvas::Canvas& c, const Sprite& s) {
    const QPointF shoulder(0.02, -0.58);
    shape(c, wingPath(shoulder + QPointF(-0.04, -0.02), s.wing, 0.5), kMembraneDark);
    c.drawPath(tailPath({-0.25, -0.46}, {-0.55, -0.56}, {-0.78, -0.38}), line(kLine, 0.1));
    c.drawPath(tailPath({-0.25, -0.46}, {-0.55, -0.56}, {-0.78, -0.38}), line(kBodyDark, 0.065));
    spade(c, {-0.8, -0.37}, M_PI - 0.6);
    for (double x : {-0.14, 0.1}) {
        shapeOval(c, oval(x, -0.3, 0.1, 0.14), kBodyDark);
    }
    shapeOval(c, oval(0, -0.45, 0.62, 0.36), kBody);
    shapeOval(c, oval(0.04, -0.39, 0.4, 0.18), kBelly);
    shape(c, wingPath(shoulder, s.wing, 0.56), kMembrane);
    head(c, {0.36, -0.64}, s);
}

void drawSprite(canvas::Canvas& c, const Sprite& s) {
    c.save();
    // The flip is about x = 0, the pivot, so a mirrored sprite keeps the same anchor in its cell.
    if (s.mirrored) {
        c.scale(-1, 1);
    }
    if (s.flying) {
        drawFlying(c, s);
    } else {
        drawSeated(c, s);
    }
    c.restore();
}

struct ClassSpec {
    const char* name;
    double ppu;
    int perPage;  // cells per page, in rows of four
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/assets/cosmetics/dragon");
    // The default folder is relative to the working directory. A failure here shows up when the
    // first page cannot be written.
    QDir().mkpath(folder);

    // The sixteen sprites: 0 seated, 1 seated (breath), 2 blink, 3 puff, 4..9 flying right, 10..15 left.
    std::vector<Sprite> sprites = {{false, 0, false, false, false},
                                   {false, 1, false, false, false},
                                   {false, 0, true, false, false},
                                   {false, 0.5, false, true, false}};
    for (bool mirrored : {false, true}) {
        // Six steps make one full beat: wing runs 1, 0.75, 0.25, 0, 0.25, 0.75 and then repeats
        // without a jump.
        for (int k = 0; k < 6; ++k) {
            sprites.push_back({true, 0.5 + 0.5 * std::cos(2 * M_PI * k / 6), false, false, mirrored});
        }
    }

    // The moments, 10 per second.
    QJsonArray moments;
    std::vector<int> spriteOf;
    const QPointF above(0.12, -1.72);  // the flight point over the head where take-off and landing meet
    // Smoothstep with a clamped input: it holds 0 before a phase and 1 after it, and starts and
    // stops with no speed.
    auto smooth = [](double x) {
        x = std::clamp(x, 0.0, 1.0);
        return x * x * (3 - 2 * x);
    };
    for (int i = 0; i < 191; ++i) {
        // Dividing by 10.0 gives the same double as the literals below, so moments 36, 44, 104 and
        // 114 fall exactly on the phase limits.
        const double t = i / 10.0;
        // Settle is 1 while seated and 0 during the lap. Flight stays at the point above the head
        // except during the lap.
        double settle = 1;
        QPointF flight = above;
        bool front = true;
        int sprite = (i / 6) % 2;  // breathing
        double shadow = 0.55;
        if (t >= 3.6 && t < 11.4) {
            const int beat = i % 6;
            if (t < 4.4) {
                settle = 1 - smooth((t - 3.6) / 0.8);
                sprite = 4 + beat;
            } else if (t < 10.4) {
                // The angle starts at the top and, with y down, runs clockwise once in 6 s. At 7.4
                // s it is a quarter turn past the right-hand side, so the lap point is (0, 1.55),
                // in front and heading left; moment 74 has beat 2 and takes sprite 12.
                const double a = -M_PI / 2 + 2 * M_PI * (t - 4.4) / 6.0;
                const QPointF lap(1.85 * std::cos(a), 1.55 * std::sin(a));
                // The blend rises over the first 0.6 s of the lap and falls over the last 0.6 s,
                // so flight leaves and rejoins the point above the head without a jump. At 4.7 s
                // it is 0.5, halfway to the ellipse.
                const double blend = smooth((t - 4.4) / 0.6) * (1 - smooth((t - 9.8) / 0.6));
                flight = above + (lap - above) * blend;
                settle = 0;
                front = std::sin(a) > 0;
                const bool right = -std::sin(a) >= 0;  // clockwise: rightwards across the top
                sprite = (right ? 4 : 10) + beat;
            } else {
                settle = smooth((t - 10.4) / 1.0);
                sprite = 4 + beat;
            }
            // Squaring makes the shadow fade faster than the dragon lifts: at settle 0.5 it is
            // 0.1375, a quarter of the seated 0.55.
            shadow = 0.55 * settle * settle;
        } else if (std::fmod(t, 5.0) >= 2.0 && std::fmod(t, 5.0) < 2.2) {
            sprite = 2;
        }
        // Placed last so that it overrides breathing and blinking. Moments 122 to 126 show the
        // puff, centred on the ring_at event at 12.4 s; move both together.
        if (t >= 12.2 && t < 12.7) {
            sprite = 3;
        }
        spriteOf.push_back(sprite);
        moments.append(
            QJsonArray{0, 0, flight.x(), flight.y(), settle, front ? 1 : 0, 0.5, -0.62, 1, -0.35, shadow});
    }

    const ClassSpec classes[] = {{"small", 40, 16}, {"medium", 80, 8}, {"large", 160, 4}};
    QJsonObject classJson;
    for (const ClassSpec& spec : classes) {
        const int cellW = int(std::ceil(kWidth * spec.ppu));
        const int cellH = int(std::ceil(kHeight * spec.ppu));
        // Rounds up, so a part-filled last page still counts. Sixteen sprites give 1, 2 and 4
        // pages for the three classes.
        const int pages = int((sprites.size() + size_t(spec.perPage) - 1) / size_t(spec.perPage));
        QJsonArray pageJson;
        // Filled page by page in sprite order, so the index of a cell is the index of its sprite;
        // the frames below rely on this.
        std::vector<QJsonArray> cells;
        for (int p = 0; p < pages; ++p) {
            const int count = std::min(spec.perPage, int(sprites.size()) - p * spec.perPage);
            const int rows = (count + 3) / 4;
            QImage image(cellW * std::min(count, 4), cellH * rows, QImage::Format_ARGB32_Premultiplied);
            image.fill(0);
            canvas::RasterCanvas c(image);
            for (int k = 0; k < count; ++k) {
                const int x = (k % 4) * cellW, y = (k / 4) * cellH;
                c.save();
                // Set before the translate and scale, so the rectangle is in page pixels and
                // strokes cannot run into a neighbouring cell.
                c.clipRect(QRectF(x, y, cellW, cellH));
                c.translate(x - kLeft * spec.ppu, y - kTop * spec.ppu);
                c.scale(spec.ppu, spec.ppu);
                drawSprite(c, sprites[size_t(p * spec.perPage + k)]);
                c.restore();
                // Page, position, size and pivot, all in page pixels. Medium sprite 13 is the
                // sixth cell of page 1, at x 140, y 104, with its pivot 80 across and 92 down.
                cells.push_back(QJsonArray{p, x, y, cellW, cellH, -kLeft * spec.ppu, -kTop * spec.ppu});
            }
            c.end();
            const QString file =
                QStringLiteral("dragon_%1_%2.webp").arg(QString::fromLatin1(spec.name)).arg(p);
            QImageWriter writer(folder + u'/' + file, "webp");
            writer.setQuality(100);  // lossless
            // WebP stores straight alpha, hence the conversion from the premultiplied format used
            // for painting. A failure stops the run before dragon.json is touched, though pages
            // already written stay.
            if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
                return 1;
            }
            pageJson.append(QJsonObject{{QStringLiteral("file"), file}});
        }
        QJsonArray frames;
        // One entry per moment, parallel to moments, with cells repeated as often as the routine
        // shows them.
        for (int s : spriteOf) {
            frames.append(cells[size_t(s)]);
        }
        classJson.insert(
            QString::fromLatin1(spec.name),
            QJsonObject{{QStringLiteral("ppu"), spec.ppu},
                        {QStringLiteral("pages"), pageJson},
                        {QStringLiteral("frames"), QJsonObject{{QStringLiteral("routine"), frames}}}});
    }

    // The keep-clear outline of the seated dragon, reaching a little into the head under its feet so
    // that it crosses the avatar's rim.
    QJsonArray hull;
    // Points go round the outline in order, in dragon units about the pivot; positive y lies below
    // the feet.
    for (QPointF p : {QPointF(-0.5, 0.16), QPointF(0.45, 0.16), QPointF(0.56, -0.5), QPointF(0.45, -0.9),
                      QPointF(0.05, -1.05), QPointF(-0.3, -0.95), QPointF(-0.78, -0.45)}) {
        hull.append(QJsonArray{p.x(), p.y()});
    }
    // The fps must match the division by 10.0 that produced the moments. Hull key 15 and the still
    // frame below name the same moment, 1.5 s, which shows seated sprite 0; retiming the routine
    // must keep it seated.
    const QJsonObject routine{{QStringLiteral("fps"), 10},
                              {QStringLiteral("frames"), moments},
                              {QStringLiteral("hulls"), QJsonObject{{QStringLiteral("15"), hull}}},
                              {QStringLiteral("events"), QJsonObject{{QStringLiteral("ring_at"), 12.4},
                                                                     {QStringLiteral("ring_life"), 1.7}}}};
    const QJsonObject root{{QStringLiteral("classes"), classJson},
                           {QStringLiteral("clips"), QJsonObject{{QStringLiteral("routine"), routine}}},
                           {QStringLiteral("still"), QJsonObject{{QStringLiteral("frame"), 15}}}};
    QFile out(folder + QStringLiteral("/dragon.json"));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0) {
        std::fprintf(stderr, "dragon.json: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
