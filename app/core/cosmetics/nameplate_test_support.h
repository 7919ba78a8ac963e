#pragma once
// A plate for the nameplate tests that records what the painter asks of it and draws flat colours:
// the still layer in `still`, the moving layer as a bar of `moving` (when set); and the built-in
// plates' ids, for tests run over every plate.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cosmetics/nameplate_art.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace zt::testing {

class SpyPlate : public NameplateArt {
public:
    struct Log {
        int stills = 0;
        std::vector<double> movingTimes;
        std::vector<int> movingSaveCounts;  // the canvas's save count when the moving layer was drawn
        int questions = 0;                  // calls of any other operation
    };

    explicit SpyPlate(Log* log = nullptr, QString key = QStringLiteral("SpyPlate"))
        : log_(log), key_(std::move(key)) {}

    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override {
        if (log_) {
            ++log_->stills;
        }
        canvas.drawRect(shape.rect(), canvas::Paint::fill(still));
    }
    bool layered() const override {
        ask();
        return layer;
    }
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override {
        if (log_) {
            log_->movingTimes.push_back(t);
            log_->movingSaveCounts.push_back(canvas.saveCount());
        }
        if (moving) {
            canvas.drawRect(QRectF(0, 0, shape.width(), 2), canvas::Paint::fill(*moving));
        }
    }
    double stillTime() const override {
        ask();
        return still_time;
    }
    canvas::Color calm() const override {
        ask();
        return calm_colour;
    }
    double calmStrength() const override {
        ask();
        return strength;
    }
    bool isDark() const override {
        ask();
        return dark;
    }
    QString cacheKey() const override { return key_; }

    canvas::Color still = 0xFFFF0000u;
    std::optional<canvas::Color> moving;
    canvas::Color calm_colour = 0xFF000000u;
    double strength = 0;
    bool dark = false;
    bool layer = false;
    double still_time = 2.4;

private:
    void ask() const {
        if (log_) {
            ++log_->questions;
        }
    }

    Log* log_;
    QString key_;
};

// A row of `rowSize` (logical) at `ratio` filled with `background`, drawn on by `draw` with
// anti-aliasing.
inline QImage plateRow(QSizeF rowSize, double ratio, QRgb background,
                       const std::function<void(QPainter&)>& draw) {
    QImage image(int(std::ceil(rowSize.width() * ratio)), int(std::ceil(rowSize.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return image;
}

// A clear image of the plate's device pixels plus one each way.
inline QImage clearPlateImage(const PlateShape& shape) {
    QImage image(int(std::ceil(shape.width() * shape.pixelRatio)) + 2,
                 int(std::ceil(shape.height() * shape.pixelRatio)) + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

// `paint` (called with a canvas) straight on `target`, where a plate may lay kept pixels, or recorded
// first and played back there (the plate's vector drawing).
template <class Paint>
void paintOrPlay(canvas::Canvas& target, bool recorded, Paint&& paint) {
    if (recorded) {
        canvas::PictureRecorder recorder;
        paint(recorder.beginRecording());
        recorder.endRecording().playback(target);
    } else {
        paint(target);
    }
}

// A plate's moving layer at t on a clear image of the plate's device pixels plus one each way, the plate
// moved by `place` (device pixels): drawn on the raster canvas or recorded and played back there.
inline QImage movingLayer(NameplateArt& art, const PlateShape& shape, double t, QPointF place, bool recorded) {
    QImage image = clearPlateImage(shape);
    canvas::RasterCanvas canvas(image);
    canvas.translate(place.x(), place.y());
    canvas.scale(shape.pixelRatio);
    paintOrPlay(canvas, recorded, [&](canvas::Canvas& c) { art.paintMoving(c, shape, t); });
    canvas.end();
    return image;
}

// A plate, place and time to draw a moving layer at.
struct LayerCase {
    double w;
    double h;
    double ratio;
    QPointF place;  // device pixels
    double t;
};

// Where a plate lays kept or hand-blended pixels on a raster canvas: at every case the layer it lays
// is within `tolerance` of what a recording of it draws, and one plate moved through all the cases
// lays the bytes a fresh one lays (it keeps nothing stale).
template <class Plate>
void expectLaidAsDrawn(const std::vector<LayerCase>& cases, int tolerance) {
    Plate kept;
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t << " +"
                                          << c.place.x() << "," << c.place.y());
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        const QImage laid = movingLayer(kept, shape, c.t, c.place, false);
        Plate fresh;
        EXPECT_TRUE(canvas::testing::sameBytes(laid, movingLayer(fresh, shape, c.t, c.place, false)));
        EXPECT_LE(canvas::testing::maxDifference(laid, movingLayer(fresh, shape, c.t, c.place, true)), tolerance);
    }
}

// Where a plate lays hand-drawn pixels that a decoration draws through the plate's rounded clip (which
// covers its corner pixels in part): at every case the plate as a decoration draws it, on an opaque
// ground, is within `tolerance` of what a recording of it draws.
template <class Plate>
void expectClippedAsDrawn(const std::vector<LayerCase>& cases, int tolerance) {
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t << " +"
                                          << c.place.x() << "," << c.place.y());
        Plate art;
        const QImage ground = canvas::testing::blank(int(std::ceil(c.w * c.ratio)) + 2,
                                                     int(std::ceil(c.h * c.ratio)) + 2, 0xFF30405Cu);
        const auto plateAt = [&](canvas::Canvas& on) {
            on.translate(c.place.x(), c.place.y());
            on.scale(c.ratio);
            cosmetics::review::paintPlate(on, art, QSizeF(c.w, c.h), c.ratio, c.t);
        };
        EXPECT_LE(canvas::testing::maxDifference(canvas::testing::paintedOn(ground, false, plateAt),
                                                 canvas::testing::paintedOn(ground, true, plateAt)),
                  tolerance);
    }
}

// The ids of the built-in plates that paint.
inline std::vector<const char*> plateIds() {
    std::vector<const char*> ids;
    for (const BuiltInPlate& plate : builtInPlates()) {
        if (plate.make != nullptr) {
            ids.push_back(plate.id);
        }
    }
    return ids;
}

// A test name of a plate's id ("nameplate.reef" is "nameplate_reef").
inline std::string plateTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

}  // namespace zt::testing

