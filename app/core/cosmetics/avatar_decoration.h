#pragma once
// A round avatar picture dressed with the border and the avatar effect its owner wears.
//
//     auto* dressed = new AvatarDecoration(avatarWidget, 24, look.border, look.avatarEffect, true, false,
//     row); if (AvatarDecoration::drawsEffect(id)) …                     // the shop's question
//     // in a painted list row, with the list's clock scope:
//     AvatarDecoration::paintInRow(painter, avatarBox, row, [&](QPainter& p) { paintAvatar(p); });
//
// The view keeps the avatar's box for layout and input: `child` fills it. Its painting reaches
// 0.75 r + 6 beyond that box, so the two passes are painted by two sibling overlays on the box
// grown by that much, the back pass stacked under the view and the front pass over it; both let
// clicks through, follow the view's geometry and visibility, and are clipped by the parent like any
// widget (callers wanting the full reach leave room for it).
//
// The painters come from the pair cache (`SharedAvatarArts`) for the border, the effect actually
// drawn (none where the effects scope hides effects) and the radius; they are resolved again only
// when one of those changes. The view ticks only while `animate` is on, it has a painter and motion
// is allowed; then each pass repaints on every tick, the avatar picture is shown from a cached image
// (so a tick does not repaint it), and while an enclosing list scrolls the whole decoration is drawn
// from one held image. Not animating, each art rests at its own still time and, with
// `stillAsPicture`, each pass is replayed from the still cache. With the glitch effect a glitch box
// redraws the picture on every tick instead, and nothing of it is cached. UI thread only.
//
// While it animates, the view draws its next frame ahead: after the front pass of one clock step,
// the frame of the clock's likely next time is handed to a worker (`DecorationFrames`, with painters
// of the view's own, never the shared ones), and at that step both passes are composed from it. The
// first frame is handed to a worker as the view shows, for the clock's time then, and taken by the
// first paint of the passes, so the window's first paint draws the rest meanwhile. Stills, a jump of
// the clock and painters that stay on the UI thread (`AvatarArt::drawsOnWorkers`, or ones that may
// not be cached) paint as without it. A new id or radius drops what was drawn ahead, hiding waits
// for it, and a frame is used only for the time, place and scale it was drawn for.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/decoration_pass.h"

namespace zt {
class BoolNotifier;
class CosmeticClock;
class CosmeticClockScope;
class CosmeticTicking;
}  // namespace zt

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class AvatarArt;
class GlitchBox;
class StepImage;

// The painter of one pass.
struct DecorationPainter {
    std::shared_ptr<AvatarArt> border;
    std::shared_ptr<AvatarArt> effect;
    bool front = false;
    const CosmeticClock* clock = nullptr;
    bool animating = false;
    double radius = 0;
    std::optional<QString> stillKey;
    double pixelRatio = 1;

    // The art's time: the clock's while animating, else its still time; 0 for no art.
    double timeOf(const AvatarArt* art) const;
    // The pass round the centre of `box`.
    void paint(canvas::Canvas& canvas, const QRectF& box) const;
    // The same straight through a painter: a still is laid from its image without a canvas's buffer;
    // anything else is drawn through a canvas over the painter.
    void paint(QPainter& painter, const QRectF& box) const;
    bool shouldRepaint(const DecorationPainter& old) const;
};

class AvatarDecoration : public QWidget {
    Q_OBJECT

public:
    AvatarDecoration(QWidget* child, double radius, std::optional<QString> borderId,
                     std::optional<QString> effectId, bool animate, bool stillAsPicture,
                     QWidget* parent = nullptr);
    ~AvatarDecoration() override;

    // How far the two passes may paint beyond the avatar's box, for a radius: rows that keep the
    // whole ring inside their card place the avatar at least this far from the card's edge.
    static constexpr double reach(double radius) { return 0.75 * radius + 6; }

    // Whether an id has a painter (a fresh one is built to ask; the pair cache is not used).
    static bool drawsEffect(const std::optional<QString>& id);
    static bool drawsBorder(const std::optional<QString>& id);

    // The view rebuilt with new values: the painters are resolved again only when an id or the
    // radius changed; `animate` and `stillAsPicture` take effect at once.
    void set(double radius, std::optional<QString> borderId, std::optional<QString> effectId, bool animate,
             bool stillAsPicture);

    QWidget* child() const { return child_; }
    double radius() const { return radius_; }
    AvatarArt* border() const { return arts_.border.get(); }
    AvatarArt* effect() const { return arts_.effect.get(); }
    bool hasArt() const { return arts_.border || arts_.effect; }
    // Whether effects are shown here (none before the view first read its scopes).
    std::optional<bool> shown() const { return shown_; }
    // The effect id drawn: none while effects are hidden.
    std::optional<QString> drawnEffectId() const;
    bool animating() const;
    bool glitch() const;
    // "border+effect" while a still picture is wanted, else none.
    std::optional<QString> stillKey() const;
    // The painter of a pass as it would paint now.
    DecorationPainter painterFor(bool front) const;
    // How far the overlays reach beyond the avatar's box (whole pixels).
    int overlayGrowth() const;
    // The overlays (null without a painter or a parent) and the glitch box (null unless glitching).
    QWidget* backPass() const { return back_; }
    QWidget* frontPass() const { return front_; }
    GlitchBox* glitchBox() const;
    CosmeticTicking& ticking() { return *ticking_; }
    // Whether the picture is being shown from its cached image, and whether the whole decoration is
    // drawn from the held image.
    bool pictureCached() const;
    bool held() const;
    // How many passes were composed from a frame drawn ahead, since the view was made (tests).
    int passesFromAhead() const { return passesFromAhead_; }

    struct RowDecoration {
        double radius = 24;
        std::optional<QString> borderId;
        std::optional<QString> effectId;
        bool animate = false;
        bool stillAsPicture = true;
        bool effectsShown = true;
        // The list's clock scope: its clock gives the time (null: not animating).
        CosmeticClockScope* scope = nullptr;
        double pixelRatio = 1;
        // Given, the still pictures are baked off the UI thread the first time (see
        // `StillDecorations::awaitBaked`): the plain avatar shows until they are back, when this is
        // called; moving, the still shows until the first frame, drawn ahead, is there.
        std::shared_ptr<std::function<void()>> stillsBaked;
    };
    // The decoration of an avatar drawn by `avatar` into `box` (the painter's coordinates), for the
    // painted list's rows: the painter is moved to the box first, so still images stay keyed by the
    // box and not by the row's place in the list. Answers whether a pass of the decoration was drawn:
    // false when the avatar was drawn alone (nothing worn is known, or its first stills are out).
    static bool paintInRow(QPainter& painter, const QRectF& box, const RowDecoration& decoration,
                           const std::function<void(QPainter&)>& avatar);
    // What a row repaints of the decoration `paintInRow` paints into `box` (unscaled painter
    // coordinates) at a step of the list's clock to `seconds`, in those coordinates
    // (`FrameStamps::stepRect`); none when that cannot be told (a decoration not drawn from the
    // shared frames, or nothing shown yet), where the row repaints the whole decoration.
    static std::optional<QRectF> stepRectInRow(const QRectF& box, const RowDecoration& decoration,
                                               double seconds);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DecorationPassView;

    void resolve();
    void syncClock();
    void dependenciesChanged();
    void rebuild();
    void follow();
    void repaintPasses();
    // Repaints what the clock's step changes: the passes where the frame drawn ahead differs from the
    // one shown, else both passes whole.
    void repaintChange();
    void refreshPicture();
    // Filters `widget` and everything inside it (the picture's pieces).
    void watchPicture(QWidget* widget);
    bool inPicture(const QObject* watched) const;
    // Paints the pass of an overlay (its own coordinates).
    void paintPass(QPainter& painter, bool front, const QRectF& box);
    void paintComposite(QPainter& painter, const QRectF& box);
    // Composes the pass from the frame drawn ahead for the clock's time; false when it is to be painted
    // here. The front pass hands the next time's frame to a worker.
    bool paintAhead(QPainter& painter, const DecorationPainter& pass, const QRectF& box);
    // Where the frames for a pass painted on `box` lie, for a painter moved by (dx, dy) on a surface
    // of `scale` device pixels per unit; none for an area too large or empty.
    // The clock's likely next time, as the scope above guesses it (`CosmeticClockScope::nextOf`).
    std::optional<double> nextTime(const CosmeticClock& clock) const;
    std::optional<DecorationFrames::Place> aheadPlace(double dx, double dy, double scale,
                                                      const QRectF& box) const;
    // Hands the frame of the clock's time to a worker as the view shows, for its first paint.
    void primeAhead();
    bool cacheable() const;

    QPointer<QWidget> child_;
    double radius_;
    std::optional<QString> borderId_;
    std::optional<QString> effectId_;
    bool animate_;
    bool stillAsPicture_;
    std::optional<bool> shown_;
    AvatarArtPair arts_;
    CosmeticTicking* ticking_;
    QPointer<QWidget> back_;
    QPointer<QWidget> front_;
    QPointer<GlitchBox> glitch_;
    StepImage* step_ = nullptr;
    QPointer<const BoolNotifier> scrolling_;
    QMetaObject::Connection scrollingChanged_;
    QPointer<QObject> effectsScope_;
    QMetaObject::Connection effectsChanged_;
    QPointer<QObject> motionScope_;
    QMetaObject::Connection motionChanged_;
    QImage picture_;
    int pictureAge_ = 0;
    bool renderingPicture_ = false;
    int passesFromAhead_ = 0;
    // Last, so a render out settles before anything else of the view goes.
    std::unique_ptr<DecorationFrames> frames_;
};

}  // namespace zt::cosmetics
