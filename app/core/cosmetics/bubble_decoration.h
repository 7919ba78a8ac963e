#pragma once
// One bubble decoration, two hosts: `BubbleDecoration`, a widget round a child (samples, previews,
// pickers), and `BubbleRowDecorations`, the paint helper that the row delegates of the painted list
// call per row (no widget per row; the row layout reserves the overhang).
//
//     // a row delegate's paint, after the bubble's fill:
//     decorations_.paint(painter, row.key, bubbleId, l.bubble, fill, 12 * tokens.radiusScale, own,
//                        true, context.cosmeticSeconds, quintptr(&layout),
//                        [&](QPainter& p) { paintBubbleText(p); });   // in bubble coordinates
//
// Both run the four passes of `BubblePainter` in the order moving back, still back, the content,
// still front, moving front, mirrored for right-hand bubbles. Qt has no repaint boundaries, so both
// keep the still back pass, the content and the still front pass as one cached image per bubble
// (`BubbleLayers`), redone only when the size, colour, radius, mirroring, pixel scale, content key
// (theme, text) or the sprite registry's `ready` changed; a clock tick redraws only the moving
// passes, and a frame whose time did not change is drawn from the last one. A layered art's moving
// front pass is kept in a clear image of its own (the layer it draws in, allocated once) drawn over
// the still, and its moving back pass, when the art has one, in another under it; any other art's
// frame starts from a copy of the still with the moving front drawn over it, or, for an art with a
// moving back pass and no moving front, is that back pass alone under the still. While an art says its
// moving back pass draws the same (`BubbleArt::sameBack`), the image of that pass (layered arts) or
// of the still over it (any other) is kept and not drawn again. The bubble's
// own fill and shadow are the caller's, drawn before or handed over as `BubbleUnder`, which an art
// with nothing moving under its still keeps in the still. Each paint runs under a `PaintTimer`. A
// frame drawn ahead also reads where its images differ from the still, so a host asking `stepRect` at
// a step of its clock repaints only where the decoration moves.
// The row helper can have each row's first still made on the bake worker (`bakeFirstStills`): a fresh
// art is laid out there and its still passes drawn into images (the whole still, content included,
// where the host hands its content in a form of values), and until they are back the row shows the
// bubble's content on its plain fill. UI thread only (but the bakes themselves).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/theme/zt_tokens.h"

namespace zt {
class CosmeticClock;
class CosmeticTicking;
class FrameSource;
}  // namespace zt

namespace zt::cosmetics {

// One pass of one bubble.
class BubblePainter {
public:
    std::shared_ptr<BubbleArt> art;
    const CosmeticClock* clock = nullptr;  // identity only; the time comes with `paint`
    bool animating = false;                // the view animates and this is not a still pass
    bool front = false;
    bool still = false;
    QColor color;
    double radius = 0;
    bool mirrored = false;

    // Draws the pass for a bubble of `size` at the canvas origin: nothing for an empty size; t is
    // `seconds` while animating, else the art's still time; mirrored bubbles are flipped about their
    // middle first; a front pass of a `layered` art runs inside a layer over the bubble grown by the
    // overhang (`ownLayer` false: the caller draws the pass into a clear image of its own, which is that
    // layer). `onto`: the image the canvas draws on one to one with no clip, handed to a moving front
    // pass drawn outside a layer of its own.
    void paint(canvas::Canvas& canvas, QSizeF size, double seconds, bool ownLayer = true,
               QImage* onto = nullptr);
    // False only for the same art and clock and equal flags, colour, radius and mirroring.
    bool shouldRepaint(const BubblePainter& old) const;
    const std::optional<BubbleShape>& shape() const { return shape_; }

private:
    std::optional<BubbleShape> shape_;
};

// What a decorated bubble looks like to its painters.
struct BubbleLook {
    QSizeF size;
    QColor color;
    double radius = 0;
    bool mirrored = false;
    bool operator==(const BubbleLook&) const = default;
};

// A bubble's first still made on the bake worker: a fresh art laid out for the look (its moving
// passes run once too), its still back pass and, for a layered art, its still front pass as images of
// the overhang-grown bubble. `complete` is false when the art drew without something it needs (a
// sprite not made yet): the UI thread then draws the still itself, which asks for it.
struct BubbleStillBake {
    std::shared_ptr<BubbleArt> art;
    QImage back;
    QImage front;
    // Its moving passes, each drawn in a clear image of the still's size as a frame draws it, and the
    // time they were drawn for (none: at the still time, not animating).
    QImage behind;
    QImage frame;
    std::optional<double> movingAt;
    // Where `behind` and `frame` hold anything (their pixels), read where they were drawn: a first
    // frame laid from them as they are then knows where its next step repaints without this thread
    // reading them again.
    QRect behindInked;
    QRect frameInked;
    bool complete = true;
    // `back` holds what lies under the decoration (`BubbleUnder::drawn`) below the still back pass:
    // the art has nothing moving between the two.
    bool holdsUnder = false;
    // `back` is the whole still: the bubble's content drawn over the still back pass and the still
    // front pass over that (`front` is then empty).
    bool holdsContent = false;
    // What lies under the decoration in a clear image of the still's size, where the still does not
    // hold it: laid under the moving passes at every paint of the look.
    QImage under;
    // The sprites it rasterised itself, stored when it is delivered.
    QHash<QString, std::shared_ptr<const ShaderImage>> sprites;
};

// What lies under a bubble's decoration: the bubble's own fill and shadow, in bubble coordinates.
// Where the art has nothing moving between it and the still (its moving back pass draws nothing), it
// is drawn into the still, under the still back pass, and not again at every paint.
struct BubbleUnder {
    // Drawn onto the painter under the decoration's images, at every paint (the host may lay it from
    // an image it keeps).
    std::function<void(QPainter&)> shown;
    // The same pixels drawn into the still's image. Reads only the values it holds, so a bake may
    // draw it on its worker.
    std::function<void(QPainter&)> drawn;
    // Where either draws, in bubble coordinates: a paint whose clip misses it draws neither (a paint
    // of a thin part of the row beside the bubble). Empty: anywhere.
    QRectF reach;
    explicit operator bool() const { return shown && drawn; }
};

// Where a painted row's bubble makes its first still (a layout of the art at its size and the
// raster of its still passes, milliseconds a bubble), off the UI thread: through the bake queue.
class BubbleBakes {
public:
    using Work = BakeQueue<BubbleStillBake>::Work;
    using Deliver = BakeQueue<BubbleStillBake>::Deliver;
    using Executor = BakeQueue<BubbleStillBake>::Executor;

    // Null puts the shared worker back.
    static void setExecutor(Executor executor);
    // Sends `art` (held by no one else) to be baked for `look` at `scale` device pixels per unit,
    // under the UI thread's `windowRatio`, its moving passes first run at `seconds` (none: the still
    // time); `deliver` gets the bake back, or null when `wanted` said no before it began. `under`
    // (`BubbleUnder::drawn`) is drawn under the still back pass when the art's moving back pass draws
    // nothing. `content`, the bubble's content in bubble coordinates reading only the values it holds,
    // is drawn over the still back pass and under the still front pass, which makes `back` the whole
    // still.
    static void bake(std::shared_ptr<BubbleArt> art, BubbleLook look, double scale,
                     std::optional<double> windowRatio, std::optional<double> seconds, Deliver deliver,
                     std::function<bool()> wanted = nullptr, std::function<void(QPainter&)> under = nullptr,
                     std::function<void(QPainter&)> content = nullptr);
    // The bake itself, on the calling thread.
    static std::shared_ptr<BubbleStillBake> bakeNow(std::shared_ptr<BubbleArt> art, const BubbleLook& look,
                                                    double scale, std::optional<double> windowRatio,
                                                    std::optional<double> seconds,
                                                    const std::function<void(QPainter&)>& under = nullptr,
                                                    const std::function<void(QPainter&)>& content = nullptr);
};

// The decoration of one bubble: its art (replaced when the id changes), its four painters and the
// cached still and last frame.
class BubbleLayers {
public:
    using Content = std::function<void(QPainter&)>;
    // Makes the content in a form that reads only the values it holds, so a first still's bake draws
    // it on its worker; null, or a null form: the content is drawn on this thread when the bake is back.
    using ContentForBake = std::function<Content()>;

    // A different id makes a new art (so its caches start empty); the same id keeps it.
    void setId(const std::optional<QString>& id);
    const std::optional<QString>& id() const { return id_; }
    BubbleArt* art() const { return art_.get(); }
    // Puts `art` in place of the registry's (tests and the review tools); like a new id.
    void setArt(std::shared_ptr<BubbleArt> art);

    // Paints the decorated bubble with its top-left corner at `at` (painter coordinates): `content`
    // alone without an art. `seconds` is the clock's time while animating; nothing draws the moving
    // passes at the art's still time. `contentKey` changes whenever the content paints differently.
    // `next`, the clock's likely next time while animating, has that frame drawn ahead on a worker
    // (see frame_ahead.h). `bakeAt`, without `seconds`: the clock's time where the bubble is about to
    // animate (its host not animating yet), which a first still's bake draws the moving passes at.
    // `under`: what lies under the decoration (see `BubbleUnder`), drawn first; the same for every
    // paint of the look. `forBake`: asked when a first still's bake is sent; the content it gives is
    // drawn into the still there, so this thread draws the content once, while the bake is out.
    // `rectangleClip`: the painter's clip, if any, is made of rectangles, so the images are laid one
    // to one also at a fraction of a device pixel (see `canvas::drawRimmedImageOnPixels`).
    void paint(QPainter& painter, QPointF at, const BubbleLook& look, std::optional<double> seconds,
               quint64 contentKey, const Content& content, const CosmeticClock* clock = nullptr,
               std::optional<double> next = std::nullopt, std::optional<double> bakeAt = std::nullopt,
               const BubbleUnder& under = {}, const ContentForBake& forBake = nullptr,
               bool rectangleClip = false);
    // What a host repaints of the bubble at a step of its clock to `seconds`, in bubble coordinates
    // (the overhang included): where the frames laid since the last step may show moving pixels, and
    // where the frame for `seconds` does, drawn ahead (waited for if it is being drawn). Empty when
    // nothing moves; none when that cannot be told (no frame for that time drawn ahead, something
    // else the paint redraws), where the host repaints the whole bubble. The host repaints what it
    // answers every time it asks: the screen then shows what a whole paint of the bubble would.
    std::optional<QRectF> stepRect(double seconds);
    // Forgets the cached still and frame.
    void invalidate();
    // From now on the first still of each art from the registry is baked on the bake worker
    // (`BubbleBakes`): until it is back, a paint draws the content alone (the caller's fill and shadow
    // under it, as for a bubble without an art), and `arrived` is called on the UI thread once it is,
    // so the host paints the bubble again. The art and images it brings are laid by that paint. Every
    // later still (new content, theme, size or scale) is drawn here with the art it brought.
    void bakeFirstStills(std::function<void()> arrived);
    // While the first still's bake is out (the bubble shows its content alone).
    bool waitingForBake() const;
    // How many frames were taken from the ones drawn ahead (tests and benchmarks).
    int framesTakenAhead() const { return takenAhead_; }
    // How many first frames were laid from the moving passes their still's bake drew (tests).
    int framesFromBake() const { return fromBake_; }

    // How often the still and the whole frame were drawn (tests and benchmarks).
    int stillRenders() const { return stillRenders_; }
    int frameRenders() const { return frameRenders_; }
    const QImage& stillImage() const { return still_; }
    // Whether the still holds what lies under the decoration (tests).
    bool stillHoldsUnder() const { return underInStill_; }
    // The bytes of the images it keeps (the still, the frame and what is behind it, the spare ones, the
    // moving passes a bake brought until the first frame).
    qint64 bytes() const;

private:
    // A frame's images and the moving painters that drew it (with the shape they worked out).
    struct Frame {
        QImage frame;
        QImage behind;
        std::optional<double> backSeconds;  // the time `behind` shows
        // `frame` holds the moving front pass alone, laid over the still as a layered art's is (a
        // first frame from a bake, which need not copy the still to lay that pass over it).
        bool overStill = false;
        BubblePainter back;
        BubblePainter front;
        // Whether the outermost pixels of `frame` and `behind` are clear, where the worker that drew
        // them read it.
        std::optional<bool> frameRim;
        std::optional<bool> behindRim;
        // Where the images laid for this frame differ from the still laid alone (the image's pixels;
        // none: not read).
        std::optional<QRect> moving;
    };
    // The rectangle of a frame's images (`behind`, `frame`, see `Frame`) that differs from `still`
    // laid alone.
    static QRect movingPixels(const QImage& behind, const QImage& frame, bool overStill, const QImage& still,
                              bool layered);
    // A rectangle of the still's pixels in bubble coordinates.
    QRectF inBubble(const QRect& pixels) const;
    // Draws the moving passes at `seconds` over or beside `still`, into `spare`'s images when their
    // sizes fit. Reads only what it is given, so it may run on a worker.
    static Frame drawFrame(const QImage& still, Frame spare, const BubbleLook& look, double scale,
                           double seconds);
    struct StillSlot;
    void renderStill(const BubbleLook& look, double scale, const Content& content,
                     BubbleStillBake* baked = nullptr, const BubbleUnder& under = {});
    // Whether the first still is still to come from its bake (sent now when none is out); `baked`
    // gets what came back once it is.
    bool awaitStill(const BubbleLook& look, double scale, std::optional<double> windowRatio,
                    std::optional<double> seconds, quint64 contentKey,
                    std::shared_ptr<BubbleStillBake>& baked, const BubbleUnder& under,
                    const ContentForBake& forBake);
    void renderFrame(const BubbleLook& look, double scale, double seconds);
    void adoptFrame(Frame frame);
    // The first frame after a still from a bake, laid from the moving passes the bake drew, when their
    // time is `t` or up to a few steps before it; none otherwise.
    std::optional<Frame> composeFirst(double t, double scale);
    // Whether the image's outermost pixels are all clear, read once for each content of it (an image's
    // cache key changes whenever it is drawn on).
    bool rimClear(const QImage& image) const;
    // Keeps `shownMoving_` after a paint laid the frame, the still redrawn for it when `stillRedrawn`.
    void noteShown(bool stillRedrawn);
    void noteRim(const QImage& image, bool clear) const;

    std::optional<QString> id_;
    bool resolved_ = false;
    std::shared_ptr<BubbleArt> art_;
    // First stills are baked (`bakeFirstStills`), this art came from the registry and its first still
    // has not been made or asked for yet; the bake out for it.
    std::function<void()> arrived_;
    bool fromRegistry_ = false;
    bool stillBaked_ = false;
    std::shared_ptr<StillSlot> bake_;
    // The still shown was drawn (here or by its bake) with every sprite it needs.
    bool stillWhole_ = false;
    // The frame shown (and the back pass kept with it) was drawn with every sprite it needs.
    bool frameWhole_ = false;
    BubblePainter back_, stillBack_, stillFront_, front_;
    bool painted_ = false;
    double scale_ = 0;
    quint64 contentKey_ = 0;
    quint64 readyGeneration_ = 0;
    QImage still_;
    // The still holds what lies under the decoration (`BubbleUnder`).
    bool underInStill_ = false;
    // Else, the image of it a bake brought, laid in its place while the look stays.
    QImage under_;
    std::optional<BubbleLook> underLook_;
    // The bubble's size when the still was drawn.
    std::optional<QSizeF> stillSize_;
    QImage frame_;  // the frame, or (layered arts, `frameOverStill_`) the moving front pass alone
    bool frameOverStill_ = false;
    // Layered arts: the moving back pass; other arts that can hold their back pass: the still over it.
    QImage behind_;
    std::optional<double> backSeconds_;
    std::optional<double> frameSeconds_;
    // Where the frame shown differs from the still laid alone (its pixels; none: not known).
    std::optional<QRect> frameMoving_;
    // Where the screen may show moving pixels of the frames laid since the last `stepRect` (whose
    // answer the host repaints), bubble coordinates; none: not known (the still was redrawn, or a
    // frame's moving pixels were not read).
    std::optional<QRectF> shownMoving_;
    int stillRenders_ = 0;
    int frameRenders_ = 0;
    int takenAhead_ = 0;
    int fromBake_ = 0;
    // What a frame drawn ahead depends on besides its time: bumped whenever the still or a moving
    // painter is redone.
    quint64 inputs_ = 0;
    std::optional<double> windowRatio_;
    // The images of the frame before the one shown, handed to the next render to draw into.
    Frame spare_;
    // The moving passes the still's bake drew, until the first frame is shown.
    struct FirstMoving {
        QImage behind;
        QImage frame;
        std::optional<double> seconds;
        QRect behindInked;
        QRect frameInked;
    };
    std::optional<FirstMoving> firstMoving_;
    // The rims read last, by the image's cache key: the still, what lies under it, the frame and what
    // is behind it.
    struct Rim {
        qint64 key = 0;
        bool clear = false;
    };
    mutable std::array<Rim, 4> rims_{};
    mutable int nextRim_ = 0;
    // Last, so it settles before the art and images it draws with go.
    FrameAhead<Frame> ahead_;
};

// The paint helper of the painted list's rows: one `BubbleLayers` per row key.
class BubbleRowDecorations {
public:
    // The rows' first stills are baked (`BubbleLayers::bakeFirstStills`); `arrived` is told the key
    // of the row whose bake came back.
    void bakeFirstStills(std::function<void(const QString& rowKey)> arrived);
    // Paints the row's decorated bubble over `bubble` (row coordinates); `content` paints the
    // bubble's content in bubble coordinates. `animate` false draws the still time. `bakeAt`,
    // `under`, `forBake` and `rectangleClip`: see `BubbleLayers::paint`.
    void paint(QPainter& painter, const QString& rowKey, const std::optional<QString>& bubbleId,
               const QRectF& bubble, const QColor& color, double radius, bool mirrored, bool animate,
               double seconds, quint64 contentKey, const BubbleLayers::Content& content,
               std::optional<double> next = std::nullopt, std::optional<double> bakeAt = std::nullopt,
               const BubbleUnder& under = {}, const BubbleLayers::ContentForBake& forBake = nullptr,
               bool rectangleClip = false);
    // `BubbleLayers::stepRect` of the row's bubble, in bubble coordinates; none for a row not painted.
    std::optional<QRectF> stepRect(const QString& rowKey, double seconds);
    // Forgets the rows not in `keys`.
    void keepOnly(const QSet<QString>& keys);
    // The bytes of the images every row's decoration keeps.
    qint64 bytes() const;
    // Whether the row's id has a decoration (the row then reserves `kBubbleOverhang` round its bubble).
    static bool draws(const std::optional<QString>& bubbleId);
    const BubbleLayers* layersOf(const QString& rowKey) const;
    // While the row's first still is being baked (its bubble shows its content alone).
    bool waitingForBake(const QString& rowKey) const;
    int size() const { return int(rows_.size()); }

private:
    QHash<QString, std::shared_ptr<BubbleLayers>> rows_;
    std::function<void(const QString& rowKey)> arrived_;
};

// The widget form. Its rectangle is the bubble grown by the overhang (12, 7, 12, 14) with the child
// inset by it (a widget cannot paint past its parent; callers give that room). The child is drawn
// into the cached still, so it does not paint on screen by itself while there is an art: a child
// whose painting changes says so with `markContentChanged`.
class BubbleDecoration : public QWidget {
    Q_OBJECT

public:
    // `frames` (the own ticker's display frames outside a clock scope) defaults to the windows'.
    BubbleDecoration(QWidget* child, std::optional<QString> bubbleId, QColor color, double radius,
                     bool mirrored = false, bool animate = true, QWidget* parent = nullptr,
                     FrameSource* frames = nullptr);
    ~BubbleDecoration() override;

    // True when the registry gives a decoration for the id.
    static bool draws(const std::optional<QString>& id);

    QWidget* child() const { return child_; }
    const std::optional<QString>& bubbleId() const { return layers_.id(); }
    BubbleArt* art() const { return layers_.art(); }
    const BubbleLayers& layers() const { return layers_; }
    CosmeticTicking& ticking() const { return *ticking_; }
    // The bubble's rectangle: the widget's less the overhang.
    QRectF bubbleRect() const;

    // A new id replaces the decoration (an unknown one leaves the child alone); colour, radius and
    // mirroring only reach the painters.
    void setBubbleId(const std::optional<QString>& id);
    void setColor(const QColor& color);
    void setRadius(double radius);
    void setMirrored(bool mirrored);
    void setAnimate(bool animate);
    void markContentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncTicking();
    void watch(QWidget* widget);

    QPointer<QWidget> child_;
    BubbleLayers layers_;
    QColor color_;
    double radius_;
    bool mirrored_;
    bool animate_;
    CosmeticTicking* ticking_;
    quint64 contentKey_ = 1;
    std::optional<ZtTokens> tokens_;
    bool rendering_ = false;
};

}  // namespace zt::cosmetics
