// A profile card's scene and frame drawn ahead on workers: every scene and every card frame of the
// registry at 340 × 480, pixel ratios 1 and 2, light and dark, over several clock steps, drawn ahead
// and on the UI thread alone, within 2/255 of each other (arts that do not compose as a layer never
// go ahead, so theirs are the same bytes); a clock that jumps, a new size and an art that is not the
// worker's own drop the frame out and draw on the UI thread, while a clock that skipped the step a
// frame was drawn for lays that frame. Every scene baked on the bake worker and
// adopted paints the bytes of one whose first paint was made on the UI thread.

#include "core/cosmetics/card_ahead.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "core/cosmetics/card_art.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/dandelion.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/scene_bakes.h"
#include "core/cosmetics/sunbeams.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::StringLiterals;

constexpr double kStep = 1.0 / 30;
const QRectF kCard(14, 14, 340, 480);

struct Theme {
    const char* name;
    QColor surface;
    QColor page;
};
const Theme kThemes[] = {{"light", QColor(0xFFFBFE), QColor(0xF2EEF6)},
                         {"dark", QColor(0x2B2930), QColor(0x141218)}};

// The page under the card: its colour with stripes, so the frame's overhang lies over something.
QImage page(const Theme& theme, double ratio) {
    QImage image(QSize(368, 508) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(theme.page);
    QPainter p(&image);
    for (int x = 0; x < 368; x += 24) {
        p.fillRect(QRectF(x, 0, 8, 508), theme.page.darker(130));
    }
    return image;
}

int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const uchar*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uchar*>(b.constScanLine(y));
        for (int i = 0; i < a.width() * 4; ++i) {
            most = std::max(most, std::abs(int(pa[i]) - int(pb[i])));
        }
    }
    return most;
}

using CardSetup = std::function<void(ProfileCardPainter&)>;

// The frames at t0 + k steps, k = 1..count, after a warm-up that lets every sprite arrive; with
// `ahead`, each frame's successor is drawn ahead while it is painted.
struct Frames {
    std::vector<QImage> frames;
    int taken = 0;
};

Frames paintRun(const CardSetup& setup, const Theme& theme, double ratio, bool ahead, int count,
                const QPainterPath* clip = nullptr) {
    ahead::setEnabled(ahead);
    // As on a window of ratio 1 (without one the UI thread and the workers would agree on 2 anyway).
    const PictureImages::WorkerRatio window(1.0);
    ProfileCardPainter card;
    setup(card);
    const ProfileCardPainter::Look look{kCard, theme.surface, 24, review::profileKeepClear(kCard.width())};
    const double t0 = 2;
    // Something like a card's banner, text and buttons under the scene and the frame.
    const auto content = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = theme.surface.lightness() < 128 ? QColor(235, 230, 245) : QColor(40, 30, 60);
        p.fillRect(QRectF(0, 0, kCard.width(), 140), QColor(120, 60, 160));
        p.fillRect(QRectF(0, 70, kCard.width(), 70), QColor(230, 170, 60, 160));
        for (double y = 170; y < 440; y += 26) {
            p.fillRect(QRectF(30, y, kCard.width() - 60 - y / 8, 10), ink);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 160, 220));
        // Named: a range-for over *call() keeps what * gives, not the result it points into.
        const auto keepClear = review::profileKeepClear(kCard.width());
        for (const QRectF& rect : *keepClear) {
            p.drawEllipse(rect);
        }
    };
    auto frame = [&](double t) {
        QImage image = page(theme, ratio);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (clip != nullptr) {
            p.setClipPath(*clip);
        }
        card.paint(p, look, t, t + kStep, content);
        return image;
    };
    // The scene's first paint is made on the bake worker; the card shows without it until then.
    frame(t0 - kStep);
    for (int i = 0; i < 2000 && card.sceneWaitingForBake(); ++i) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(card.sceneWaitingForBake());
    // Until every sprite and stamp the scene makes as it draws is there; the last frame is t0, with
    // t0 + step sent ahead.
    review::settleScene([&] { frame(t0 - kStep); });
    frame(t0);
    review::drainSprites();
    Frames run;
    const int before = card.sceneFrames().framesTakenAhead() + card.frontFrames().framesTakenAhead();
    for (int k = 1; k <= count; ++k) {
        run.frames.push_back(frame(t0 + k * kStep));
    }
    run.taken = card.sceneFrames().framesTakenAhead() + card.frontFrames().framesTakenAhead() - before;
    ahead::setEnabled(true);
    return run;
}

struct Case {
    QString id;
    bool scene;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.id.toStdString();
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const ProfileEffectEntry& entry : profileEffectEntries()) {
        cases.push_back({entry.id, true});
    }
    for (const CardEntry& entry : cardEntries()) {
        cases.push_back({entry.id, false});
    }
    return cases;
}

class EveryArt : public ::testing::TestWithParam<Case> {};

TEST_P(EveryArt, DrawnAheadItLooksAsDrawnOnTheUiThread) {
    const Case& c = GetParam();
    bool composes = true;
    const CardSetup setup = [&](ProfileCardPainter& card) {
        if (c.scene) {
            std::unique_ptr<SceneArt> scene = profileEffectArtFor(c.id);
            ASSERT_NE(scene, nullptr);
            composes = scene->drawsAhead();
            card.setScene([id = c.id] { return profileEffectArtFor(id); });
        } else {
            std::shared_ptr<CardArt> frame = cardArtFor(c.id);
            ASSERT_NE(frame, nullptr);
            composes = frame->drawsAhead();
            card.setFrame(std::move(frame), cardArtFor(c.id));
        }
    };
    for (const Theme& theme : kThemes) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(theme.name) + " ×" + std::to_string(int(ratio)));
            const Frames alone = paintRun(setup, theme, ratio, false, 3);
            const Frames drawnAhead = paintRun(setup, theme, ratio, true, 3);
            EXPECT_EQ(alone.taken, 0);
            if (composes) {
                EXPECT_EQ(drawnAhead.taken, 3);
            } else {
                EXPECT_EQ(drawnAhead.taken, 0);
            }
            for (size_t k = 0; k < alone.frames.size(); ++k) {
                const int most = maxDifference(alone.frames[k], drawnAhead.frames[k]);
                if (composes) {
                    EXPECT_LE(most, 2) << "step " << k + 1;
                } else {
                    EXPECT_EQ(most, 0) << "step " << k + 1;
                }
            }
        }
    }
}

// Under a painter clipped to the card's rounded outline a frame laid from one drawn ahead shows other
// pixels along the outline than painting straight, which lays the clip under each draw: every art
// paints straight there, the same bytes as with nothing drawn ahead.
TEST_P(EveryArt, UnderAShapedClipItIsPaintedStraight) {
    const Case& c = GetParam();
    const CardSetup setup = [&](ProfileCardPainter& card) {
        if (c.scene) {
            card.setScene([id = c.id] { return profileEffectArtFor(id); });
        } else {
            card.setFrame(cardArtFor(c.id), cardArtFor(c.id));
        }
    };
    QPainterPath outline;
    outline.addRoundedRect(kCard.adjusted(-6.5, -6.5, 6.5, 6.5), 30, 30);
    const Theme& theme = kThemes[1];
    const double ratio = 2;
    const Frames alone = paintRun(setup, theme, ratio, false, 2, &outline);
    const Frames drawnAhead = paintRun(setup, theme, ratio, true, 2, &outline);
    EXPECT_EQ(drawnAhead.taken, 0);
    for (size_t k = 0; k < alone.frames.size(); ++k) {
        EXPECT_EQ(maxDifference(alone.frames[k], drawnAhead.frames[k]), 0) << "step " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(CardAhead, EveryArt, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = info.param.id;
                             name.replace(u'.', u'_');
                             return name.toStdString();
                         });

// The frames of a scene after its first paint, made here or baked on the bake worker, as the profile
// card's layer paints them: no fade, the card's corners, its surface.
class EveryScene : public ::testing::TestWithParam<QString> {
protected:
    static QImage paintAt(SceneArt& scene, const SceneBakeInputs& inputs, double t) {
        QImage image(QSize(int(inputs.size.width() * inputs.deviceRatio),
                           int(inputs.size.height() * inputs.deviceRatio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(inputs.deviceRatio);
        image.fill(0);
        QPainter p(&image);
        canvas::RasterCanvas canvas(p);
        ScenePainter painter;
        painter.scene = &scene;
        painter.cornerRadius = inputs.cornerRadius;
        painter.surface = inputs.surface;
        painter.pixelRatio = inputs.pixelRatio;
        painter.paintAt(canvas, inputs.size, t);
        canvas.end();
        return image;
    }
    // Empties the caches scenes share, as in a process that has not shown the scene yet.
    static void forgetShared() {
        SeedStamps::forgetAll();
        SunbeamsScene::dropClouds();
    }
};

TEST_P(EveryScene, BakedOnTheWorkerAndAdoptedItPaintsAsOneFirstPaintedOnTheUiThread) {
    const PictureImages::WorkerRatio window(1.0);
    const QString& id = GetParam();
    ASSERT_TRUE(profileEffectArtFor(id)->bakesOnWorker());
    const double t0 = 2;
    for (const Theme& theme : kThemes) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(theme.name) + " ×" + std::to_string(int(ratio)));
            SceneBakeInputs inputs;
            inputs.size = kCard.size();
            inputs.cornerRadius = 24;
            inputs.surface = canvas::Color::fromQColor(theme.surface);
            inputs.pixelRatio = ratio;
            inputs.deviceRatio = ratio;
            inputs.windowRatio = PictureImages::windowRatio();
            {
                // Every sprite the scene asks for is there first (a worker starts no load).
                std::unique_ptr<SceneArt> warm = profileEffectArtFor(id);
                review::settleScene([&] { paintAt(*warm, inputs, t0); });
            }
            forgetShared();
            std::unique_ptr<SceneArt> here = profileEffectArtFor(id);
            paintAt(*here, inputs, t0);
            const QImage hereFirst = paintAt(*here, inputs, t0);
            const QImage hereNext = paintAt(*here, inputs, t0 + kStep);

            forgetShared();
            std::shared_ptr<SceneArt> baked;
            SceneBakes::bake(std::shared_ptr<SceneArt>(profileEffectArtFor(id)), inputs, t0,
                             [&](std::shared_ptr<SceneArt> scene) { baked = std::move(scene); });
            for (int i = 0; i < 5000 && !baked; ++i) {
                QThread::msleep(1);
                QCoreApplication::processEvents();
            }
            ASSERT_NE(baked, nullptr);
            EXPECT_EQ(maxDifference(hereFirst, paintAt(*baked, inputs, t0)), 0);
            EXPECT_EQ(maxDifference(hereNext, paintAt(*baked, inputs, t0 + kStep)), 0);
        }
    }
}

std::vector<QString> bakedSceneIds() {
    std::vector<QString> ids;
    for (const ProfileEffectEntry& entry : profileEffectEntries()) {
        ids.push_back(entry.id);
    }
    return ids;
}

INSTANTIATE_TEST_SUITE_P(SceneBakes, EveryScene, ::testing::ValuesIn(bakedSceneIds()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             name.replace(u'.', u'_');
                             return name.toStdString();
                         });

// The app's own path: the scene layer over a card widget, ahead on and off, over every scene that
// draws ahead.
TEST(ProfileEffectLayerAhead, EveryScenesFramesTakenFromAheadAreTheOnesItDrawsItself) {
    const PictureImages::WorkerRatio window(1.0);
    for (const ProfileEffectEntry& entry : profileEffectEntries()) {
        if (!profileEffectArtFor(entry.id)->drawsAhead()) {
            continue;
        }
        SCOPED_TRACE(entry.id.toStdString());
        auto shots = [&](bool ahead) {
            ahead::setEnabled(ahead);
            QWidget card;
            card.resize(340, 480);
            card.setAutoFillBackground(true);
            card.setPalette(QPalette(QColor(0x2B2930)));
            auto* layer = new ProfileEffectLayer(entry.id, true, 0, 24, &card);
            card.show();
            // Its first paint is made on the bake worker; the layer paints nothing until it is back.
            card.grab();
            for (int i = 0; i < 2000 && layer->waitingForBake(); ++i) {
                QThread::msleep(2);
                QCoreApplication::processEvents();
            }
            EXPECT_FALSE(layer->waitingForBake());
            CosmeticClock& clock = layer->ticking().clock();
            double t = 2;
            auto shot = [&] {
                clock.setSeconds(t);
                t += kStep;
                return card.grab().toImage();
            };
            review::settleScene([&] {
                t = 2;
                shot();
            });
            t = 2;
            shot();
            std::vector<QImage> images;
            for (int k = 0; k < 3; ++k) {
                images.push_back(shot());
            }
            ahead::setEnabled(true);
            return std::make_pair(images, layer->frames().framesTakenAhead());
        };
        const auto [alone, aloneTaken] = shots(false);
        const auto [drawnAhead, taken] = shots(true);
        EXPECT_EQ(aloneTaken, 0);
        EXPECT_GE(taken, 2);
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_LE(maxDifference(alone[k].convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                    drawnAhead[k].convertToFormat(QImage::Format_ARGB32_Premultiplied)),
                      2)
                << "step " << k + 1;
        }
    }
}

// A scene whose flat fill's alpha tells the time it was drawn for.
class TimedScene final : public SceneArt {
public:
    static int alphaAt(double t) { return 20 + int(std::lround(t * 100)) % 200; }
    void paint(canvas::Canvas& c, QSizeF size, double t) override {
        ++paints;
        if (!ahead::onWorker()) {
            ++paintsHere;
        }
        c.drawRect(QRectF(QPointF(0, 0), size),
                   canvas::Paint::fill(canvas::Color::fromARGB(alphaAt(t), 255, 128, 0)));
    }
    std::atomic<int> paints{0};
    std::atomic<int> paintsHere{0};  // not on a worker of the pool
};

TEST(SceneFrames, AFrameMadeForAnotherTimeOrSizeIsDroppedAndDrawnOnTheUiThreadAndOneLaidIsLaidAgain) {
    TimedScene scene;
    ScenePainter look;
    look.scene = &scene;
    SceneFrames frames;
    struct Step {
        const char* what;
        QSizeF size;
        double t;
        std::optional<double> next;
        bool taken;
        bool drawnHere = true;
        std::optional<double> shows = std::nullopt;  // the time whose frame shows, when not `t`
    };
    const Step steps[] = {
        {"first frame", {60, 40}, 1.0, 1.1, false},
        {"the frame made ahead", {60, 40}, 1.1, 1.2, true},
        {"painted again at its time: laid again", {60, 40}, 1.1, 1.2, false, false},
        {"the next one stayed out meanwhile", {60, 40}, 1.2, 1.3, true},
        {"a step the clock skipped: the frame made for it is laid", {60, 40}, 1.38, 1.48, true, true, 1.3},
        {"painted again: that frame is laid again", {60, 40}, 1.38, 1.48, false, false, 1.3},
        {"the clock stepped less than the frame out was drawn for: the one laid stays",
         {60, 40},
         1.42,
         1.46,
         false,
         false,
         1.3},
        {"the clock reached the frame out", {60, 40}, 1.48, 1.58, true},
        {"a jump of the clock", {60, 40}, 5.0, 5.1, false},
        {"a new size", {50, 40}, 5.1, 5.2, false},
        {"the clock stopped", {50, 40}, 5.2, std::nullopt, true},
        {"nothing was out", {50, 40}, 5.3, 5.4, false},
        {"nothing laid, the clock stepped less than guessed: drawn here, the frame out kept",
         {50, 40},
         5.35,
         5.45,
         false},
        {"the clock reached the frame kept", {50, 40}, 5.4, 5.5, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QImage image(QSize(60, 40), QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        const int taken = frames.framesTakenAhead();
        const int here = scene.paintsHere.load();
        {
            QPainter p(&image);
            frames.paint(p, look, step.size, step.t, step.next);
        }
        EXPECT_EQ(frames.framesTakenAhead() - taken, step.taken ? 1 : 0);
        if (!step.drawnHere) {
            EXPECT_EQ(scene.paintsHere.load(), here) << "nothing drawn on the UI thread";
        }
        const double shown = step.shows.value_or(step.t);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), TimedScene::alphaAt(shown));
        EXPECT_EQ(image.pixelColor(int(step.size.width()) - 1, 0).alpha(), TimedScene::alphaAt(shown));
        if (step.size.width() < 60) {
            EXPECT_EQ(image.pixelColor(59, 0).alpha(), 0);
        }
    }
}

TEST(SceneFrames, NothingGoesAheadWhenDrawingAheadIsOff) {
    TimedScene scene;
    ScenePainter look;
    look.scene = &scene;
    SceneFrames frames;
    QImage image(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    ahead::setEnabled(false);
    for (int i = 0; i < 3; ++i) {
        QPainter p(&image);
        frames.paint(p, look, QSizeF(20, 20), 1 + i * kStep, 1 + (i + 1) * kStep);
    }
    ahead::setEnabled(true);
    EXPECT_EQ(frames.framesTakenAhead(), 0);
    EXPECT_EQ(scene.paints.load(), 3);
}

// A card frame that would lay itself out again once asked: its frames are not drawn ahead.
class RelayingFrame final : public CardArt {
public:
    void paintFront(canvas::Canvas& c, const CardShape& shape, double) override {
        ++paints;
        c.drawRect(shape.rect(), canvas::Paint::fill(0x40000000u));
    }
    bool needsLayout(const CardShape&) const override { return stale; }
    bool stale = false;
    int paints = 0;
};

TEST(CardFrontFrames, AnAheadInstanceThatWouldLayItselfOutAgainIsHandedBack) {
    auto shown = std::make_shared<RelayingFrame>();
    auto ahead = std::make_shared<RelayingFrame>();
    CardFramePainter look;
    look.art = shown;
    look.front = true;
    look.animating = true;
    CardFrontFrames frames;
    QImage image(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&](double t) {
        QPainter p(&image);
        return frames.paint(p, look, QSizeF(120, 120), t, ahead, t + kStep);
    };
    EXPECT_TRUE(paint(1));
    EXPECT_TRUE(paint(1 + kStep));
    EXPECT_EQ(frames.framesTakenAhead(), 1);
    ahead->stale = true;
    EXPECT_FALSE(paint(1 + 2 * kStep));  // taken, but nothing more goes out with it
    EXPECT_EQ(frames.framesTakenAhead(), 2);
    EXPECT_FALSE(paint(1 + 3 * kStep));  // drawn here
    EXPECT_EQ(frames.framesTakenAhead(), 2);
    frames.settle();
    EXPECT_EQ(shown->paints, 2);  // the first frame and the one after the instance was handed back
}

}  // namespace
}  // namespace zt::cosmetics
