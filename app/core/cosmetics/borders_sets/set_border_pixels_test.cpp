// The border sets that draw a raster canvas their own way (layers kept as the painter's images, still
// parts as images) make the pixels of the plain drawing: the same painter recorded into a picture
// draws every shape as ever, and that picture played onto an image is the reference. Checked at
// three radii, two pixel ratios, over a clear and an opaque avatar, through a time going back, a
// clock jump, radius changes and a ratio change on one painter, and with a gap between the painter's
// frames where its kept images could go stale.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

struct Frame {
    double radius;
    double ratio;
    double t;
    bool avatar;  // an opaque disc under the front pass, as the avatar is
};

// The decoration's square, as avatars are drawn into it, and a little room.
int sideOf(double radius) {
    return int(std::ceil(2 * (radius + AvatarArt::reachBeyond(radius)))) + 2;
}

void paintAll(canvas::Canvas& canvas, AvatarArt& art, const Frame& f) {
    const int side = sideOf(f.radius);
    const QPointF centre(side / 2.0 + 0.25, side / 2.0 - 0.5);
    art.paintBack(canvas, centre, f.radius, f.t);
    if (f.avatar) {
        canvas::Paint p;
        p.color = 0xFF6A8FB0;
        canvas.drawCircle(centre, f.radius, p);
    }
    art.paintFront(canvas, centre, f.radius, f.t);
    art.paintOrnaments(canvas, centre, f.radius, f.t);
}

QImage blank(const Frame& f) {
    const int side = int(std::ceil(sideOf(f.radius) * f.ratio));
    const double ratio = f.ratio;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

QImage direct(AvatarArt& art, const Frame& f) {
    QImage image = blank(f);
    canvas::RasterCanvas canvas(image);
    paintAll(canvas, art, f);
    canvas.end();
    return image;
}

// The same frame through a recording: every shape as a vector call.
QImage replayed(AvatarArt& art, const Frame& f) {
    canvas::PictureRecorder recorder;
    paintAll(recorder.beginRecording(), art, f);
    const canvas::Picture picture = recorder.endRecording();
    QImage image = blank(f);
    canvas::RasterCanvas canvas(image);
    picture.playback(canvas);
    canvas.end();
    return image;
}

struct Difference {
    int largest = 0;
    int over2 = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int m = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            d.largest = std::max(d.largest, m);
            d.over2 += m > 2;
        }
    }
    return d;
}

bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(p[x]) != 0) {
                return true;
            }
        }
    }
    return false;
}

class SetBorderPixels : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        SoftDiscBatch::atlas();
        testing::drainSprites();
    }

    // One painter through every frame in turn, each against a fresh painter's recorded frame.
    void expectFrames(const std::vector<Frame>& frames) {
        const QString id = QString::fromLatin1(GetParam());
        std::shared_ptr<AvatarArt> art = borderArtFor(id);
        ASSERT_TRUE(art);
        for (const Frame& f : frames) {
            SCOPED_TRACE(QStringLiteral("%1 r %2 ratio %3 t %4 avatar %5")
                             .arg(id)
                             .arg(f.radius)
                             .arg(f.ratio)
                             .arg(f.t)
                             .arg(f.avatar)
                             .toStdString());
            const QImage fast = direct(*art, f);
            std::shared_ptr<AvatarArt> fresh = borderArtFor(id);
            const QImage plain = replayed(*fresh, f);
            ASSERT_TRUE(drawsSomething(plain));
            const Difference d = compare(fast, plain);
            EXPECT_LE(d.largest, 8);
            EXPECT_LE(d.over2, int(fast.width() * fast.height() / 200));
        }
    }
};

TEST_P(SetBorderPixels, AtEverySizeAndRatio) {
    std::vector<Frame> frames;
    for (double radius : {16.0, 24.0, 29.9, 30.0, 54.0}) {
        for (double ratio : {1.0, 2.0}) {
            for (bool avatar : {false, true}) {
                frames.push_back({radius, ratio, 7.3, avatar});
            }
        }
    }
    expectFrames(frames);
}

TEST_P(SetBorderPixels, ThroughJumpsBackwardsAndChangesOnOnePainter) {
    expectFrames({{54, 1, 2.0, true},
                  {54, 1, 2.0 + 1.0 / 30, true},
                  {54, 1, 1.0, true},     // back in time
                  {54, 1, 3600.5, true},  // a jump
                  {24, 1, 3600.5, true},  // smaller
                  {24, 2, 3601.0, false},  // a new ratio
                  {54, 2, 0.0, true},
                  {54, 1, 0.0, true},
                  {16, 1, 12.0, false}});
}

INSTANTIATE_TEST_SUITE_P(Borders, SetBorderPixels,
                         ::testing::Values("border.cloudnine", "border.clockwork", "border.toadstool", "border.holly",
                                           "border.crescent"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).section('.', 1).toStdString();
                         });

}  // namespace
}  // namespace zt::cosmetics
