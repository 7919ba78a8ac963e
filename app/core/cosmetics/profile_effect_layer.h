#pragma once
// The profile effect over or behind a profile card: the scene of the worn "profile." id, painted
// across the whole parent with its edges faded.
//
//     auto* layer = new ProfileEffectLayer(appearance.profileEffect, true, 0, 24 * scale, card);
//     if (profileEffectBehindContent(appearance.profileEffect)) layer->lower();
//
// The layer fills its parent and lets every click and drag through. It owns its scene (a new one
// whenever the id changes; hiding effects keeps it) and paints it with `ScenePainter`, which sets
// the card area, corner radius, surface colour and pixel ratio on the scene before every frame and
// fades a band of `edgeFade` px along every edge. It ticks only while `animate` is on, it has a
// scene, effects are shown and motion is allowed, and only on the pace's clock: never on an
// enclosing clock scope's, so a list scrolling round it does not pause the scene. Not ticking it
// paints the scene's still time and repaints only when a sprite arrives. While it ticks, each frame
// is drawn ahead on a worker while the one before shows (`SceneFrames`, card_ahead.h).
//
// A scene that bakes on a worker (`SceneArt::bakesOnWorker`) makes no first paint here: when the
// layer's size, fade, corner radius, surface or ratios are new to it, a fresh scene of the id is sent
// to the bake worker with those values (scene_bakes.h) and the layer paints nothing (the card shows
// plain) until it comes back; it then replaces the scene drawn and the layer repaints (a moving one
// from the clock's next step, whose frame is drawn ahead meanwhile). A bake overtaken by a newer one
// is given up.
//
// Qt repaints whatever lies under a translucent widget that repaints, so a card that shows a
// ticking layer keeps its own content in cached images. UI thread only.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/cosmetics/scene_bakes.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"

namespace zt {
class CosmeticClock;
class CosmeticTicking;
}  // namespace zt

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class SceneArt;
class SceneFrames;

// The painter of one layer's frames.
class ScenePainter {
public:
    SceneArt* scene = nullptr;
    const CosmeticClock* clock = nullptr;
    bool animating = false;
    double edgeFade = 0;
    double cornerRadius = 0;
    std::optional<canvas::Color> surface;
    double pixelRatio = 1;

    // The fade band for this size: `edgeFade` within 0..(shortest side / 2 − 1), 0 for a side below 2.
    static double fadeFor(double edgeFade, QSizeF size);
    // The time painted: the clock's while animating, else the scene's still time.
    double time() const;
    // One frame over the area from the origin to `size`.
    void paint(canvas::Canvas& canvas, QSizeF size);
    // The same at time `t` (reads no clock, so a copy of the painter may draw on a worker).
    void paintAt(canvas::Canvas& canvas, QSizeF size, double t);
    // False only when every field equals `old`'s (the scene and the clock by identity).
    bool shouldRepaint(const ScenePainter& old) const;
    // The size the fade gradients were last made for (empty before the first fade); they are made
    // again for another size or band.
    QSizeF fadeSize() const { return fadeSize_; }

private:
    // The scene of a faded frame drawn into the image the scene keeps for it (`SceneArt::faded`),
    // faded there and laid over the canvas in one draw; false (nothing drawn) where the canvas is no
    // raster canvas, turns, scales unevenly or does not put the paint area on whole device pixels.
    bool paintFaded(canvas::Canvas& canvas, QSizeF size, double f, double t);
    void makeFade(QSizeF size, double f);
    void drawStrips(canvas::Canvas& canvas, QSizeF size, double f);

    canvas::Paint mask_;
    bool maskMade_ = false;
    QSizeF fadeSize_;
    double fadeBand_ = -1;
    std::shared_ptr<const canvas::Shader> across_;
    std::shared_ptr<const canvas::Shader> down_;
};

class ProfileEffectLayer : public QWidget {
    Q_OBJECT

public:
    ProfileEffectLayer(std::optional<QString> effectId, bool animate, double edgeFade, double cornerRadius,
                       QWidget* parent = nullptr);
    ~ProfileEffectLayer() override;

    // Whether the id has a scene (a fresh one is built to ask).
    static bool draws(const std::optional<QString>& id);

    void setEffectId(std::optional<QString> id);
    void setAnimate(bool animate);
    void setEdgeFade(double edgeFade);
    void setCornerRadius(double cornerRadius);

    const std::optional<QString>& effectId() const { return effectId_; }
    // The scene, once no frame of it is out on a worker: the baked one once its bake arrived, the
    // id's own until then.
    SceneArt* scene() const;
    bool shown() const { return shown_; }
    // Whether anything is painted: a scene while effects are shown.
    bool draws() const { return scene_ && shown_; }
    CosmeticTicking& ticking() { return *ticking_; }
    // The painter of the last frame.
    const ScenePainter& painter() const { return painter_; }
    // The frames drawn ahead.
    const SceneFrames& frames() const { return *frames_; }
    // True while the scene waits for a bake for the layer as it is now, or for the first frame drawn
    // ahead from it (nothing is painted).
    bool waitingForBake() const { return bakes_.waiting() || primed_; }

Q_SIGNALS:
    // A bake arrived and is drawn from now on: hosts that show the layer through a picture of it take
    // the picture again.
    void baked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dependenciesChanged();
    void syncClock();
    void fillParent();
    void adoptBaked(std::shared_ptr<SceneArt> scene);
    // The baked scene is painted from now on.
    void reveal();

    std::optional<QString> effectId_;
    bool animate_;
    double edgeFade_;
    double cornerRadius_;
    std::shared_ptr<SceneArt> scene_;
    SceneBakeState bakes_;
    // The baked scene's first frame is out, drawn ahead for the clock's next step.
    bool primed_ = false;
    // The step the first frame drawn ahead was drawn for, while primed.
    double primedFor_ = 0;
    bool shown_ = true;
    CosmeticTicking* ticking_;
    ScenePainter painter_;
    QPointer<QObject> effectsScope_;
    QMetaObject::Connection effectsChanged_;
    QPointer<QWidget> watchedParent_;
    // Last, so a frame out on a worker is settled before the scene it draws goes.
    std::unique_ptr<SceneFrames> frames_;
};

}  // namespace zt::cosmetics
