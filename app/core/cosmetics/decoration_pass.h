#pragma once
// How a border and an avatar effect are composed round one avatar, and the process-wide caches that
// keep decorations cheap.
//
//     const AvatarArtPair arts = SharedAvatarArts::of(look.border, look.effect, 24);
//     paintDecorationPass(canvas, centre, arts.border.get(), arts.effect.get(), false, 24, tb, te);
//     // … the avatar picture …
//     paintDecorationPass(canvas, centre, arts.border.get(), arts.effect.get(), true, 24, tb, te);
//
// The pass fixes the stacking. Back: the border's back, then the effect's back clipped to the disc.
// Front: the border's front (when the effect is headwear, drawn into a layer from which the
// headwear's back drawing outside the disc and soft ovals along its rim spans are erased), the
// border's ornaments, the effect's back clipped to the outside of the disc, the effect's front. A
// lone art draws its back, or its front and ornaments. An effect that takes a back clip
// (`AvatarArt::takesBackClip`) is lent each of those clips instead of drawing under the canvas's.
// While both are drawn the border holds the effect's head room in `room`; it is cleared after the
// pass, also when a painter throws.
//
// Everything lies within the decoration square of half side 1.75 r + 6 about the centre, which is
// what the layers and the still images are sized to. `SharedAvatarArts` keeps the 64 most recently
// asked painter pairs (every decoration of one border, effect and radius shares its painters);
// `StillDecorations` keeps rasterised still passes within 40 MiB and, whenever a sprite or picture
// arrives, drops those drawn without one that was still being made (they are stale; the others
// stay). Painted rows may have a decoration's first stills baked on the bake worker
// (`StillDecorations::awaitBaked`), showing the plain avatar until they are back; stale ones a bake
// made are baked there again, and show until the new ones are back. The caches are the
// UI thread's; a pass itself (`paintDecorationPass`, `outsideOf`) may also be drawn on a worker, for a
// frame drawn ahead or a bake.

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/bake_queue.h"
#include "libs/canvas/path.h"

namespace zt::canvas {
class Canvas;
}

class QPainter;
class QTransform;

namespace zt::cosmetics {

class AvatarArt;
class DecorationFrames;
class ShaderImage;
class HeadRoom;
template <typename Frame>
class FrameAhead;

// Half the side of the square a decoration of radius r covers: 1.75 r + 6.
double decorationHalf(double radius);

// One pass of a border and an effect (either may be null) at their own times.
void paintDecorationPass(canvas::Canvas& canvas, QPointF centre, AvatarArt* border, AvatarArt* effect,
                         bool front, double radius, double borderTime, double effectTime);

// Erases soft ovals of what is drawn along each rim span of `room` (destination-out).
void partUnder(canvas::Canvas& canvas, QPointF centre, const HeadRoom& room, double radius);

// The even-odd path of everything outside the circle of `radius` about the origin (a square of side
// 2 (4 radius + 64) with the circle cut out); one per radius, all dropped past 32.
const canvas::Path& outsideOf(double radius);
int outsidePathCount();

struct AvatarArtPair {
    std::shared_ptr<AvatarArt> border;
    std::shared_ptr<AvatarArt> effect;
};

class SharedAvatarArts {
public:
    static constexpr int kCapacity = 64;

    // The pair of the two ids at this radius, resolved through the two registries on a miss (a pair
    // of nones is kept too); the entry is then the most recent.
    static AvatarArtPair of(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                            double radius);
    // "border|effect|24.0", an absent id written "null".
    static QString keyOf(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                         double radius);
    // Puts a pair under the key of the two ids and the radius, as the most recent (tests and the
    // gallery dress avatars with painters no registry knows).
    static void use(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                    double radius, AvatarArtPair pair);
    // The keys held, least recently used first.
    static QStringList keys();
    static void clear();
};

// The frames of a moving decoration in painted rows, drawn once per time and reused by every row that
// paints the same decoration at that time (a list shows one user's border, or one popular border, many
// times on one clock). Each decoration, place and scale holds its back and front pass as two images
// (a `DecorationFrames`), redrawn when the time changes; at most 32 decorations and 32 MiB (the images
// shown and the ones before them, which the next frame is drawn into), least recently used dropped
// first. A frame drawn without a sprite or picture still being made is drawn again once one arrives;
// the others stay. Rows that have their stills baked (`untilAhead`) do not draw a decoration's first
// frame here either: its still shows while that frame is drawn ahead for the clock's next step (for
// the time painted, while the clock has no next step yet). A frame drawn ahead for a step the clock
// skipped shows for a time up to `ahead::kLateWithin` after its own.
class FrameStamps {
public:
    static constexpr int kCapacity = 32;
    static constexpr qint64 kBudgetBytes = 33'554'432;

    struct Decoration {
        std::optional<QString> borderId;
        std::optional<QString> effectId;
        double radius = 24;
        // The painters the views share for these ids (they tell which kinds the frames are drawn with).
        AvatarArtPair shared;
    };

    // Draws the back or front pass of `decoration` at time `t` round `centre` from the frame of this
    // decoration, place and scale, drawing the frame on a miss or for another time.
    static void draw(canvas::Canvas& canvas, const Decoration& decoration, bool front, double t,
                     std::optional<double> next, QPointF centre, double pixelRatio);
    // The same straight through a painter: composing a frame copies its pixels and needs no canvas (a
    // canvas over a widget would fill and composite a buffer of its own for each pass). With
    // `untilAhead`, a decoration that draws ahead and has shown no frame yet draws none here: the
    // frame of `next` (of `t` without one) is sent to be drawn ahead and `untilAhead` paints in its
    // place meanwhile.
    static void draw(QPainter& painter, const Decoration& decoration, bool front, double t,
                     std::optional<double> next, QPointF centre, double pixelRatio,
                     const std::function<void()>& untilAhead = {});
    static void clear();
    static int count();
    // How often a frame was drawn on the UI thread, and how often one drawn ahead was taken, since the
    // start (tests and benchmarks).
    static qint64 renders();
    static qint64 takenAhead();
    // Whether the frames of this decoration, place and scale are drawn ahead (tests).
    static bool drawsAhead(const Decoration& decoration, QPointF centre, double deviceScale);
    // What a row painting this decoration at this place and device scale repaints of it at a step of
    // its clock to `seconds`, in the coordinates it is painted in: where the frame the paint will show
    // differs from the one shown (`DecorationFrames::stepChange`), or, when that is the one shown,
    // the pixel at the centre (the paint there takes the frame and sends the next one out). None when
    // that cannot be told (nothing shown for it yet), where the row repaints the whole decoration.
    // Every row of the decoration there shows the frame shown (each step repaints what this answers
    // in all of them, a whole paint draws that frame), so one answer serves them all.
    static std::optional<QRectF> stepRect(const Decoration& decoration, QPointF centre, double deviceScale,
                                          double seconds);

private:
    static void drawWith(const QTransform& m, const std::function<void(const DecorationFrames&)>& compose,
                         const Decoration& decoration, bool front, double t, std::optional<double> next,
                         QPointF centre, double pixelRatio, const std::function<void()>& untilAhead);
};

// A decoration's two still passes baked for the rows, as `StillDecorations::draw` rasterises each, and
// the sprites the bake rasterised itself.
struct DecorationStills {
    QImage back;
    QImage front;
    bool complete = true;
    QHash<QString, std::shared_ptr<const ShaderImage>> sprites;
    // The painters it drew with, brought back so that they go on the UI thread.
    AvatarArtPair arts;
};
using DecorationStillBakes = BakeQueue<DecorationStills>;

class StillDecorations {
public:
    static constexpr qint64 kBudgetBytes = 41'943'040;
    using Pass = std::function<void(canvas::Canvas&, QPointF)>;

    // Draws `pass` from its image for this key, place and device scale, rasterising it on a miss.
    static void draw(canvas::Canvas& canvas, const QString& key, QPointF centre, const Pass& pass,
                     double radius, double pixelRatio);
    // The same straight through a painter (a canvas over a widget would fill and composite a buffer of
    // the square of its own).
    static void draw(QPainter& painter, const QString& key, QPointF centre, const Pass& pass, double radius,
                     double pixelRatio);
    // For the painted rows: whether the still passes of `decoration` ("border+effect|back" and
    // "|front") at this place and device scale (`pixelRatio` × the painter's `scale`) may be drawn
    // now. When they are not held and the registries' own painters for the ids may be drawn on a
    // worker, their bake is sent (one for the decoration, place and scale, however often asked) and
    // the answer is false until it is back, when the images are kept and every `arrived` that waited
    // is called. Stills a bake brought without a sprite or picture still being made show until it
    // arrives and are then baked again, `arrived` called once more when they are back. Painters a
    // worker must not use are drawn by `draw` on this thread as before.
    static bool awaitBaked(const FrameStamps::Decoration& decoration, QPointF centre, double pixelRatio,
                           double scale, const std::shared_ptr<std::function<void()>>& arrived);
    // The rows' still bakes out.
    static int bakesOut();
    // The key an image is held under.
    static QString fullKey(const QString& key, QPointF centre, double radius, double deviceScale);
    static void clear();

    static int count();
    static qint64 bytes();
    // The full keys held, least recently used first.
    static QStringList keys();
};

// The frames of one moving decoration: its back and front pass as two images of one time and place,
// drawn with painters of its own, the images shown before (the next frame is drawn into them), and,
// given the clock's likely next time, the frame of that time drawn ahead on a worker (see
// frame_ahead.h) while this one shows. The rows' cache holds one per decoration, place and scale; a
// decoration view holds its own for wherever its passes are painted.
//
// Its painters are the registries' own instances for the ids, never the ones the views share, so a
// render out on a worker touches nothing the UI thread draws with. Frames are drawn ahead only when
// both painters allow it (`AvatarArt::drawsOnWorkers`) and are the kinds the views share for the ids
// (painters put into the pair cache by hand are drawn with the shared ones, on the UI thread only).
// Frames taken from ahead are the pixels the UI thread draws. UI thread only; the render is the
// worker's part.
class DecorationFrames {
public:
    // Where the images lie: their top left in the canvas's units, their scale to device pixels and
    // their size in pixels, for a decoration centred on `centre`. `imageRatio` is the images' own
    // pixel ratio, the part of the scale their canvas is made with (as a window's surface is) rather
    // than given as a transform: painters that size by the surface's ratio see it.
    struct Place {
        QPointF centre;
        QPointF origin;
        double scale = 1;
        QSize pixels;
        double imageRatio = 1;
        bool operator==(const Place&) const = default;
    };
    // Which frame `show` left shown.
    enum class Shown { kept, ahead, here, none };

    explicit DecorationFrames(const FrameStamps::Decoration& decoration);
    ~DecorationFrames();
    DecorationFrames(const DecorationFrames&) = delete;
    DecorationFrames& operator=(const DecorationFrames&) = delete;

    bool drawsAhead() const { return ahead_; }
    // Whether a frame is shown.
    bool shows() const { return !shown_.front.isNull(); }
    // Shows the frame of `t` at `place`: the one shown when it is that frame, else the one made ahead
    // for them, else, with `drawHere`, one drawn on this thread (else none). A render out for a later
    // time within a second (the next frame, started while this time was painted) stays out; any
    // other is dropped. With `late`, a frame made ahead for a time up to that much before `t` (a step
    // the clock skipped) is shown for `t` too, and so, while the render out is of a later time (the
    // clock stepped less than it was drawn for), is the frame shown when it is at most that much
    // before `t`.
    Shown show(double t, const Place& place, bool drawHere, double late = 0);
    // Draws the back or front pass of the frame shown (nothing when none is).
    void compose(canvas::Canvas& canvas, bool front) const;
    void compose(QPainter& painter, bool front) const;
    // Hands the frame of `next` at `place` to the pool, when it is not `t` (the time painted now), the
    // painters allow it, drawing ahead is on and none is out.
    void startNext(double t, double next, const Place& place);
    // Hands the frame of `t` at `place` to the pool, before anything is shown (a view's first frame,
    // drawn while the rest of its window paints), when the painters allow it, drawing ahead is on
    // and none is out.
    void startAt(double t, const Place& place);
    // The box round where the frame made ahead for `t` differs from the one shown (either pass), in
    // the canvas's units of the place shown, on whole units, grown by a device pixel; empty when
    // they are the same pixels. None unless a frame is shown at one device pixel per unit and the
    // one for `t` at its place is finished (nothing waits).
    std::optional<QRect> changeAhead(double t) const;
    // What a paint at a clock step to `t` changes, as `show(t, place, false, late)` at the place shown
    // would show it: the box round where that frame differs from the one shown (in the canvas's units
    // of the place, grown by a device pixel), waited for when it is still being drawn; empty when the
    // frame shown stays. None when that cannot be told: no frame shown, or the paint would draw one
    // here or show none.
    std::optional<QRect> stepChange(double t, double late);
    // Waits for the render that is out, if any, and drops its frame.
    void settle();
    bool busy() const;
    // The images shown (null when none is).
    const QImage& shownImage(bool front) const;

private:
    struct Frame {
        QImage back;
        QImage front;
        // Where it differs from the frame shown when it was sent to be drawn ahead (that one's
        // `shownSerial_`), read by the worker that drew it: the device pixels of the images.
        struct Moved {
            quint64 after = 0;
            QRect pixels;
        };
        std::optional<Moved> moved;
    };
    struct Render;
    // Everything a frame depends on besides the time and the painters: the place. (A frame drawn
    // ahead without a sprite is dropped, and one drawn here without one is stale once it arrives.)
    static quint64 inputsOf(const Place& place);
    // The device pixels where two frames' images differ (all of them where their sizes or formats
    // differ). Reads only what it is given, so it may run on a worker.
    static QRect changedPixels(const Frame& was, const Frame& now);
    // Those pixels of the images shown as a box in the canvas's units of the place shown (see
    // `changeAhead`).
    QRect unitsOf(const QRect& pixels) const;
    // Whether the render out (`out`, its time) is of a time just after `t`.
    static bool outIsLater(std::optional<double> out, double t);
    // Whether a paint at `t`, at the inputs and place shown and with those up to date, keeps the frame
    // shown: its own time, or one up to `late` after it while the render out is `later`. `show` and
    // `stepChange` decide by it alike.
    bool keepsShown(double t, bool later, double late) const;

    AvatarArtPair arts_;
    bool ahead_ = false;
    double radius_ = 24;
    Place place_;
    double t_ = 0;
    quint64 inputs_ = 0;
    // Whether the frame shown had every sprite and picture it asked for, else the sprite registry's
    // ready count when it was drawn.
    bool complete_ = true;
    quint64 readyAt_ = 0;
    Frame shown_;
    // Bumped whenever the frame shown is another one.
    quint64 shownSerial_ = 0;
    // The images shown before, drawn into by the next frame.
    Frame spare_;
    // Last, so it settles before the painters and images its render reads go.
    std::unique_ptr<FrameAhead<Frame>> frames_;
};

}  // namespace zt::cosmetics
