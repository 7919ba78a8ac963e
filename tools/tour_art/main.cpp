// tour_art: paints the first-run tour's five sample pictures (a roadside inn in a storm, a keep in
// winter, three character portraits) into app/assets/tour/ as WebP, and the app icons (default,
// halloween, pink, christmas, and the standard one at 128 px) into app/assets/app_icons/ as PNG. The output
// is committed; the build only packages it. Everything is drawn from shapes and gradients with a fixed seed,
// so a re-run gives the same pictures.
//
//     tour_art [REPO_ROOT]

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A new QImage holds undefined pixels, so the fill gives the painters a known, opaque start. Black
// shows through only where a scene leaves a gap in its backdrop.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Paints a soft round light by fading `colour` from its own alpha at the centre to alpha 0 at
// `radius`. Both stops share the same red, green and blue, so the disc ends without a visible
// edge.
void glow(QPainter& p, QPointF at, double radius, QColor colour) {
    QRadialGradient g(at, radius);
    g.setColorAt(0, colour);
    QColor clear = colour;
    clear.setAlpha(0);
    g.setColorAt(1, clear);
    // Both painter settings outlive the call. lanternInn draws its ground, walls and roof without
    // switching the pen off itself, and QPainter's default pen would outline them in black. The
    // brush is replaced too, so callers must set theirs again before the next shape.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(at, radius, radius);
}

// The sample chat "The Lantern Inn": a timber inn at night, rain slanting, its windows and a lantern lit.
QImage lanternInn() {
    // The scene is layered from back to front, so the order of the blocks decides what covers
    // what. The coordinates are fixed for 640 × 380 and don't scale with w and h.
    const int w = 640, h = 380;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(18, 24, 48));
    sky.setColorAt(0.6, QColor(38, 44, 78));
    sky.setColorAt(1, QColor(24, 22, 30));
    p.fillRect(image.rect(), sky);
    // Storm clouds.
    QRandomGenerator rng(7);
    // Clouds and rain draw from the same generator. Changing the number of clouds, or the draws
    // made for each, therefore also moves every raindrop.
    for (int i = 0; i < 26; ++i) {
        const QPointF at(rng.bounded(w), rng.bounded(120));
        glow(p, at, 60 + rng.bounded(70), QColor(70, 78, 110, 70));
    }
    // Ground.
    p.setBrush(QColor(28, 26, 30));
    // The ground begins at y = 0.78 × 380 = 296.4, while the walls reach down to 320, so the inn
    // stands in the ground and not on its edge. The part below the picture is clipped.
    p.drawRect(QRectF(0, h * 0.78, w, h));
    // The inn: walls, roof, chimney.
    const QRectF walls(150, 170, 330, 150);
    p.setBrush(QColor(74, 52, 40));
    p.drawRect(walls);
    QPainterPath roof;
    // The eaves overhang the walls by 20 px on each side, and the roof's base at 175 overlaps the
    // wall top at 170, so no sky shows between them.
    roof.moveTo(130, 175);
    roof.lineTo(315, 80);
    roof.lineTo(500, 175);
    roof.closeSubpath();
    p.setBrush(QColor(46, 32, 30));
    p.drawPath(roof);
    p.setBrush(QColor(52, 40, 38));
    // Painted after the roof. The roof's slope passes x = 400 to 430 at about y = 124 to 139, so a
    // chimney ending at 150 has its foot on the tiles with no gap.
    p.drawRect(QRectF(400, 90, 30, 60));
    // Timber beams.
    p.setPen(QPen(QColor(40, 28, 22), 6));
    for (double x : {150.0, 260.0, 370.0, 480.0}) {
        p.drawLine(QPointF(x, 172), QPointF(x, 320));
    }
    p.drawLine(QPointF(150, 245), QPointF(480, 245));
    p.setPen(Qt::NoPen);
    // Warm windows and the door.
    for (const QRectF& window : {QRectF(178, 195, 56, 40), QRectF(398, 195, 56, 40), QRectF(178, 262, 56, 40),
                                 QRectF(398, 262, 56, 40)}) {
        // The glow comes first so that the pane lies crisp on top of it. It also changes the
        // brush, which is why the pane colour is set again for each window.
        glow(p, window.center(), 70, QColor(255, 170, 70, 70));
        p.setBrush(QColor(255, 196, 110));
        p.drawRect(window);
        p.setBrush(QColor(60, 40, 30));
        p.drawRect(QRectF(window.center().x() - 2, window.top(), 4, window.height()));
    }
    // The door goes on before the lantern's light, which reaches 60 px from x = 360 and so also
    // tints the door's right side, from x = 300 to 342.
    p.setBrush(QColor(58, 36, 26));
    p.drawRoundedRect(QRectF(290, 250, 52, 70), 20, 20);
    // The lantern by the door.
    glow(p, QPointF(360, 238), 60, QColor(255, 200, 90, 140));
    p.setBrush(QColor(255, 222, 140));
    p.drawEllipse(QPointF(360, 238), 8, 10);
    // Rain.
    p.setPen(QPen(QColor(170, 190, 230, 90), 1.4));
    for (int i = 0; i < 420; ++i) {
        // Starts run from -40 to 679. A streak leans 7 px to the left as it falls, so one starting
        // at 645 still enters the picture at the right edge.
        const double x = rng.bounded(w + 80) - 40;
        const double y = rng.bounded(h);
        p.drawLine(QPointF(x, y), QPointF(x - 7, y + 18));
    }
    return image;
}

// The second sample chat "Winter at Hollow Keep": a stone keep on a snowy hill under a pale sky.
QImage hollowKeep() {
    // Painted from far to near: sky, sun, far hills, keep, near hill, pines, and last the snow,
    // which falls in front of everything.
    const int w = 640, h = 380;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    // The last stop is at 0.7, so from y = 266 down the sky keeps that pale colour.
    sky.setColorAt(0, QColor(150, 178, 212));
    sky.setColorAt(0.7, QColor(214, 226, 238));
    p.fillRect(image.rect(), sky);
    glow(p, QPointF(520, 80), 90, QColor(255, 246, 225, 160));
    // Far hills, then the near hill.
    p.setPen(Qt::NoPen);
    QPainterPath far;
    far.moveTo(0, 250);
    far.cubicTo(160, 190, 300, 240, 640, 200);
    far.lineTo(640, h);
    far.lineTo(0, h);
    p.setBrush(QColor(188, 204, 222));
    p.drawPath(far);
    // The keep: a tall tower and a wall with battlements.
    p.setBrush(QColor(92, 98, 116));
    p.drawRect(QRectF(250, 110, 70, 170));
    p.drawRect(QRectF(180, 190, 230, 90));
    // The six merlons start at 182, 222, … 382 and dip 2 px into the wall top at 190 to avoid a
    // seam. The one at 262 lies wholly inside the tower and vanishes in the same colour.
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(182 + i * 40, 176, 20, 16));
    }
    // Three merlons at 250, 276 and 302 span the 70 px tower, the last ending at 318. They too
    // overlap the stone below by 2 px.
    for (int i = 0; i < 3; ++i) {
        p.drawRect(QRectF(250 + i * 26, 96, 16, 16));
    }
    p.setBrush(QColor(240, 246, 252));
    p.drawRect(QRectF(250, 108, 70, 5));
    p.drawRect(QRectF(180, 188, 230, 4));
    p.setBrush(QColor(255, 214, 130));
    p.drawRect(QRectF(278, 150, 14, 22));
    p.drawRect(QRectF(210, 220, 12, 18));
    p.drawRect(QRectF(360, 220, 12, 18));
    QPainterPath near;
    near.moveTo(0, 300);
    near.cubicTo(200, 260, 420, 300, 640, 270);
    near.lineTo(640, h);
    near.lineTo(0, h);
    p.setBrush(QColor(246, 250, 255));
    p.drawPath(near);
    // Pines.
    p.setBrush(QColor(60, 92, 86));
    QRandomGenerator rng(11);
    for (int i = 0; i < 9; ++i) {
        // Both random numbers are taken before the test that skips a tree. Moving the test up
        // would shift the later pines and all the snow, which continues the same sequence.
        const double x = 20 + i * 72 + rng.bounded(20);
        const double base = 318 + rng.bounded(20);
        QPainterPath pine;
        pine.moveTo(x, base - 70);
        pine.lineTo(x - 22, base);
        pine.lineTo(x + 22, base);
        pine.closeSubpath();
        // Trees 3, 4 and 5 always fall in this range. Tree 2 starts at 164 plus 0 to 19, so it is
        // drawn only when its random offset is 6 or less.
        if (x > 170 && x < 420) {
            continue;  // the keep stands there
        }
        p.drawPath(pine);
    }
    // Snow.
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 260; ++i) {
        // The two radii are drawn separately, each from 1.4 to 3.3 px, so most flakes come out
        // slightly oval.
        p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), 1.4 + rng.bounded(20) / 10.0,
                      1.4 + rng.bounded(20) / 10.0);
    }
    return image;
}

// What sets one portrait apart from another; the pose and face are fixed in portrait(). main fills
// it by position, and the six colours share one type, so reordering the fields would still compile
// but swap colours silently.
struct Look {
    QColor backdropTop, backdropBottom, skin, hair, clothes, accent;
    bool beard = false;
    bool longHair = false;
};

// A head-and-shoulders portrait in a painted style.
QImage portrait(const Look& look) {
    // The layers run from back to front: long hair, clothes, neck, head, beard, top hair, and then
    // the features. All coordinates assume a 512 px side.
    const int side = 512;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, side, side);
    back.setColorAt(0, look.backdropTop);
    back.setColorAt(1, look.backdropBottom);
    p.fillRect(image.rect(), back);
    glow(p, QPointF(side * 0.7, side * 0.25), side * 0.45, QColor(255, 255, 255, 40));
    p.setPen(Qt::NoPen);
    // Hair behind the head.
    if (look.longHair) {
        p.setBrush(look.hair);
        p.drawRoundedRect(QRectF(150, 150, 212, 260), 100, 100);
    }
    // Shoulders and clothes.
    QPainterPath body;
    body.moveTo(70, side);
    // The two halves meet at (256, 350) with their control points at the same height, so the
    // neckline is level there and has no kink.
    body.cubicTo(90, 380, 170, 350, 256, 350);
    body.cubicTo(342, 350, 422, 380, 442, side);
    body.closeSubpath();
    p.setBrush(look.clothes);
    p.drawPath(body);
    p.setBrush(look.accent);
    QPainterPath collar;
    collar.moveTo(206, 352);
    collar.lineTo(256, 420);
    collar.lineTo(306, 352);
    collar.closeSubpath();
    p.drawPath(collar);
    // Neck and head.
    p.setBrush(look.skin.darker(112));
    // A darker skin tone sets the neck back from the face. The head, drawn next, reaches y = 320
    // and hides the top 30 px of this rectangle.
    p.drawRect(QRectF(226, 290, 60, 70));
    p.setBrush(look.skin);
    p.drawEllipse(QRectF(176, 130, 160, 190));
    if (look.beard) {
        p.setBrush(look.hair);
        QPainterPath beard;
        // A crescent: the outer curve dips to y = 315 in the middle and the inner one to 270,
        // which keeps the upper face clear.
        beard.moveTo(180, 240);
        beard.cubicTo(190, 340, 322, 340, 332, 240);
        beard.cubicTo(300, 280, 212, 280, 180, 240);
        p.drawPath(beard);
    }
    // Hair on top.
    p.setBrush(look.hair);
    QPainterPath top;
    // The second curve returns below the first, near y = 171 in the middle, so the forehead stays
    // bare above the eyes.
    top.moveTo(172, 220);
    top.cubicTo(160, 110, 352, 100, 340, 220);
    top.cubicTo(320, 160, 200, 150, 172, 220);
    p.drawPath(top);
    // Eyes.
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPointF(224, 232), 7, 8);
    p.drawEllipse(QPointF(288, 232), 7, 8);
    p.setPen(QPen(look.skin.darker(140), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. From 200°
    // to 340° is the bottom of the ellipse, hence a smile. Its lowest point, y = 288, lies within
    // the beard, so the mouth has to be drawn after it.
    p.drawArc(QRectF(232, 262, 48, 26), 200 * 16, 140 * 16);
    return image;
}

// The app icon: a rounded chat bubble with a quill stroke on the variant's gradient.
QImage appIcon(const QColor& from, const QColor& to, const QColor& bubble, const QColor& mark,
               const std::function<void(QPainter&)>& extra = {}) {
    const int side = 512;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    // This fill stands in for canvas(): the image still has undefined pixels here, so `from` and
    // `to` must be opaque or those pixels would blend in.
    p.fillRect(image.rect(), g);
    glow(p, QPointF(150, 110), 260, QColor(255, 255, 255, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(bubble);
    QPainterPath speech;
    speech.addRoundedRect(QRectF(96, 110, 320, 240), 110, 110);
    QPainterPath tail;
    tail.moveTo(170, 320);
    tail.lineTo(130, 410);
    tail.lineTo(250, 340);
    tail.closeSubpath();
    // Uniting the shapes gives one outline. Merely adding the tail to the same path would leave a
    // hole where the two overlap, because QPainterPath fills by the odd-even rule by default.
    p.drawPath(speech.united(tail));
    // The quill's stroke: a "Z" written in one movement.
    QPen pen(mark, 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath z;
    z.moveTo(190, 180);
    z.lineTo(322, 180);
    z.lineTo(190, 282);
    z.lineTo(322, 282);
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
    // Calling an empty std::function throws, so plain variants skip this. The callback paints over
    // the finished icon and inherits the 30 px mark pen and no brush, so it must set its own.
    if (extra) {
        extra(p);
    }
    return image;
}

// Reports the path on stdout, or the failure on stderr. A quality of -1 means Qt's default for the
// format. Saving also fails when Qt has no writer for the format, as with WebP without its image
// plugin.
bool save(const QImage& image, const QString& path, const char* format, int quality) {
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Without an argument the paths hang off the current directory, so run it from the repository
    // root.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString tour = root + QStringLiteral("/app/assets/tour/");
    const QString icons = root + QStringLiteral("/app/assets/app_icons/");
    QDir().mkpath(tour);
    QDir().mkpath(icons);
    bool ok = save(lanternInn(), tour + QStringLiteral("lantern_inn.webp"), "webp", 78);
    // `&=` doesn't short-circuit, so one failed file doesn't stop the rest from being written, yet
    // the exit code still becomes 1.
    ok &= save(hollowKeep(), tour + QStringLiteral("hollow_keep.webp"), "webp", 78);
    ok &= save(portrait({QColor(60, 96, 84), QColor(28, 44, 52), QColor(238, 200, 176), QColor(150, 70, 40),
                         QColor(46, 104, 78), QColor(214, 180, 98), false, true}),
               tour + QStringLiteral("elara.webp"), "webp", 80);
    ok &= save(portrait({QColor(64, 82, 130), QColor(30, 34, 60), QColor(214, 170, 140), QColor(40, 32, 30),
                         QColor(52, 70, 120), QColor(180, 190, 210), false, false}),
               tour + QStringLiteral("corin.webp"), "webp", 80);
    ok &= save(portrait({QColor(130, 88, 54), QColor(56, 36, 28), QColor(226, 180, 150), QColor(120, 84, 60),
                         QColor(110, 74, 48), QColor(232, 220, 196), true, false}),
               tour + QStringLiteral("bram.webp"), "webp", 80);
    // Kept in a variable because it is saved twice, at full size and scaled down.
    const QImage standard =
        appIcon(QColor(124, 92, 255), QColor(236, 72, 153), Qt::white, QColor(110, 78, 230));
    ok &= save(standard, icons + QStringLiteral("default.png"), "png", -1);
    // The standard icon for small sides (the sign-in page's mark, say): decoding a sixteenth of the
    // pixels is most of that page's first paint saved.
    ok &= save(standard.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
               icons + QStringLiteral("default_128.png"), "png", -1);
    ok &= save(appIcon(QColor(255, 140, 26), QColor(88, 28, 135), QColor(30, 20, 40), QColor(255, 150, 40),
                       [](QPainter& p) {
                           p.setPen(Qt::NoPen);
                           p.setBrush(QColor(255, 236, 200));
                           p.drawEllipse(QPointF(420, 90), 44, 44);
                           p.setBrush(QColor(88, 28, 135));
                           // The second disc, shifted right and up, covers the first except for a
                           // crescent at the lower left, about 27 px at its widest.
                           p.drawEllipse(QPointF(440, 78), 40, 40);
                       }),
               icons + QStringLiteral("halloween.png"), "png", -1);
    ok &= save(appIcon(QColor(255, 182, 212), QColor(244, 114, 182), Qt::white, QColor(236, 72, 153)),
               icons + QStringLiteral("pink.png"), "png", -1);
    ok &= save(appIcon(QColor(22, 128, 74), QColor(185, 28, 28), Qt::white, QColor(185, 28, 28),
                       [](QPainter& p) {
                           p.setPen(Qt::NoPen);
                           p.setBrush(QColor(255, 255, 255, 220));
                           QRandomGenerator rng(3);
                           for (int i = 0; i < 30; ++i) {
                               // Centres stay above y = 100 and the radius is 5, so the snow never
                               // reaches the bubble, which starts at y = 110.
                               p.drawEllipse(QPointF(rng.bounded(512), rng.bounded(100)), 5, 5);
                           }
                       }),
               icons + QStringLiteral("christmas.png"), "png", -1);
    return ok ? 0 : 1;
}
