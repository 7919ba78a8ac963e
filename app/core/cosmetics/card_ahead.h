#pragma once
// The moving layers of a profile card, the scene over it and the card frame's front pass, drawn one
// clock step ahead on worker threads (see frame_ahead.h).
//
//     SceneFrames frames_;                                         // declared after the scene
//     frames_.paint(painter, scenePainter, size, t, clock.next()); // instead of scenePainter.paint
//
// Each paint draws the frame at t straight onto the painter, as without workers, unless the image a
// worker made of that frame is there: that is laid over the painter instead. Then the next step's
// frame goes to the pool. A paint again at the time of the frame last laid (the card under or over
// the layer repainted between two steps) lays that frame again and leaves the next one out. Only arts
// that compose as a layer (`drawsAhead`) go ahead, so a frame
// laid over the card looks as the one drawn straight onto it; the first frame, stills, a clock that
// jumped or stopped, drawing ahead turned off, and a painter over which a laid frame would show other
// pixels (one that scales, turns, fades, blends otherwise than source-over or clips to a shape, such
// as a card's rounded outline) all draw on the UI thread.
//
// `ProfileCardPainter` paints a whole card the way the card's widgets do (its box, the frame's back
// pass, the scene, the front pass) onto one painter, for benchmarks and views that paint a card
// themselves; like the scene layer, it leaves a scene's first paint for a card to the bake worker
// (scene_bakes.h) and paints the card without it until the bake arrives. UI thread only; the renders
// on the pool read only what they were given.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/cosmetics/card_art.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/scene_bakes.h"

namespace zt::cosmetics {

class SceneArt;

// How long a frame or scene just baked, whose first frame is out being drawn ahead for the clock's
// next step, waits for that step at most before it shows all the same.
inline constexpr int kRevealWithinMs = 100;

// The frame drawn ahead that a layer laid last, with the time and inputs it was made for.
struct LaidFrame {
    QImage image;
    double t = 0;
    quint64 inputs = 0;
};

// The frames of one scene.
class SceneFrames {
public:
    // Paints `look`'s scene over the area from the painter's origin to `size` at time `t` (the
    // painter's clock is not read); with `next`, the clock's likely next time, that frame is drawn
    // ahead from a copy of `look` and the same scene. While a frame is out its scene is the worker's:
    // the owner calls `settle` before it reads, changes or drops the scene other than through here.
    void paint(QPainter& painter, ScenePainter& look, QSizeF size, double t, std::optional<double> next);
    // Sends the frame at `t` to be drawn ahead for a paint onto a surface of `ratio`, as `paint` sends
    // the next one: a scene just baked draws its first frame there, not on the UI thread.
    void prime(const ScenePainter& look, QSizeF size, double ratio, double t);
    // Waits for a frame out on a worker and drops it.
    void settle();
    // How many frames were taken from the ones drawn ahead (tests and benchmarks).
    int framesTakenAhead() const { return taken_; }

private:
    quint64 inputsOf(const ScenePainter& look, QSizeF size, double ratio) const;

    // Bumped by `settle`, so a frame is never taken for a scene changed since it went out.
    quint64 version_ = 0;
    // The frame last laid over the painter, laid again by a paint at its time, and the one before it,
    // drawn into again by the next render.
    LaidFrame laid_;
    QImage spare_;
    int taken_ = 0;
    FrameAhead<QImage> ahead_;
};

// The front pass frames of one card frame. The pass drawn here is the UI thread's instance of the
// frame; frames ahead are drawn with a second instance laid out for the same card that nothing else
// paints, since the back pass keeps painting the first one while a frame is out.
class CardFrontFrames {
public:
    // Paints `look`'s front pass over the pass area from the painter's origin to `size` (the card
    // and its overhang) at `t`; with `next` and `ahead`, that frame is drawn ahead with `ahead`.
    // False when `ahead` would lay itself out again (`CardArt::needsLayout`): nothing went out, and
    // the owner bakes a fresh one.
    bool paint(QPainter& painter, CardFramePainter& look, QSizeF size, double t,
               const std::shared_ptr<CardArt>& ahead, std::optional<double> next);
    // Sends the frame at `t` to be drawn ahead with `ahead` for a paint onto a surface of `ratio`;
    // false when nothing went out (drawing ahead is off, or the art does not go ahead).
    bool prime(const CardFramePainter& look, QSizeF size, double ratio, double t,
               const std::shared_ptr<CardArt>& ahead);
    // Waits for the frame out on a worker, keeping it for the paint that takes it: the instance it is
    // drawn with may then be used here.
    void wait();
    // Runs `use` while no worker draws with the instance, leaving the frame out to be drawn after.
    template <typename Use>
    void paused(Use&& use) {
        ahead_.paused(std::forward<Use>(use));
    }
    void settle();
    int framesTakenAhead() const { return taken_; }

private:
    quint64 inputsOf(const CardFramePainter& look, const CardArt* ahead, QSizeF size, double ratio) const;

    quint64 version_ = 0;
    LaidFrame laid_;
    QImage spare_;
    int taken_ = 0;
    FrameAhead<QImage> ahead_;
};

// A profile card's box, frame and scene painted onto one painter in the order and way the card's
// widgets paint them, the moving parts drawn ahead.
//
//     ProfileCardPainter card;
//     card.setScene([id] { return profileEffectArtFor(id); });   // makes the instances it bakes
//     card.setFrame(cardArtFor(frameId), cardArtFor(frameId));   // two instances of one frame
//     card.paint(painter, {rect, surface, 24, keepClear}, clock.value(), clock.next());
class ProfileCardPainter {
public:
    struct Look {
        QRectF card;     // painter coordinates, without the frame's 10 px overhang
        QColor surface;  // the card's colour (the box's and the frame's surface)
        double radius = 24;
        KeepClear keepClear;  // card coordinates
    };

    ProfileCardPainter();
    ~ProfileCardPainter();
    ProfileCardPainter(const ProfileCardPainter&) = delete;
    ProfileCardPainter& operator=(const ProfileCardPainter&) = delete;

    // What makes the scene's instances: the one held and the fresh ones sent to be baked for the
    // card (null, or a maker that makes none: no scene).
    using MakeScene = std::function<std::unique_ptr<SceneArt>()>;
    void setScene(MakeScene make);
    // The frame and a second instance of the same id for the frames drawn ahead (null: none drawn
    // ahead); null frame: none.
    void setFrame(std::shared_ptr<CardArt> frame, std::shared_ptr<CardArt> ahead = nullptr);
    // Paints the card's content in card coordinates, between the back pass and the scene (as the
    // card's body lies there); called on the UI thread.
    using Content = std::function<void(QPainter&)>;

    // One frame at `t` (none: the arts' still times); `next` has the next one drawn ahead.
    void paint(QPainter& painter, const Look& look, std::optional<double> t, std::optional<double> next,
               const Content& content = nullptr);

    const SceneFrames& sceneFrames() const { return sceneFrames_; }
    const CardFrontFrames& frontFrames() const { return frontFrames_; }
    // True while the scene waits for a bake for the card as it was last painted (it is left out).
    bool sceneWaitingForBake() const { return bakes_.waiting(); }

private:
    // Whether the scene is baked for the card as it is painted now; sends a bake for it when not.
    bool sceneBaked(double ratio, const Look& look, std::optional<double> t);

    MakeScene makeScene_;
    std::shared_ptr<SceneArt> scene_;
    SceneBakeState bakes_;
    // Held by the bakes' deliveries only weakly: a delivery after the painter went changes nothing.
    std::shared_ptr<ProfileCardPainter*> self_ = std::make_shared<ProfileCardPainter*>(this);
    std::shared_ptr<CardArt> frame_;
    std::shared_ptr<CardArt> ahead_;
    ScenePainter scenePainter_;
    CardFramePainter back_;
    CardFramePainter front_;
    // Last, so they settle before the arts their renders draw with go.
    SceneFrames sceneFrames_;
    CardFrontFrames frontFrames_;
};

}  // namespace zt::cosmetics
