#pragma once
// A card frame round a profile card: the card's own box, the frame's back pass, the card's content
// and the frame's front pass, in that order.
//
//     auto* framed = new CardFrameDecoration(content, user.look.cardFrame, tokens.scheme.surface,
//                                            24 * tokens.radiusScale, box, keepClear, /*animate=*/true);
//
// A widget cannot paint past its parent, so the decoration's rectangle is the card grown by 10 px on
// every side with the content at (10, 10); callers leave that room round it. The card box and the
// back pass paint under the content, the front pass in a child above it; both passes let every mouse
// event through, so taps on the card and in the overhang reach what lies under them.
//
// The frame object is made by `cardArtFor` when the decoration is first shown (or first painted) and
// kept while the id stays the same text, so its baked layers survive changes of surface, radius,
// keep-clear rects or animate. It animates only with `animate`, a frame and motion allowed; its
// passes then repaint on every tick of the nearest clock scope's clock (or the capped pace's, or its
// own ticker) and on the sprite registry's `ready`, otherwise on `ready` alone, drawing the frame's
// still time. Every pass paint is timed as a frame. UI thread only.
//
// A frame that bakes on a worker (`CardArt::bakesOnWorker`) is never laid out by a paint here: when
// the card's size, radius, surface, keep-clear rects or pixel ratio are new to it, a fresh frame of
// the id is sent to `CardBakes` with those values and the passes draw nothing (the card shows plain)
// until it comes back baked; it then replaces the frame drawn, and the back pass the bake painted is
// that pass's still (unless a picture arrived or the painters changed before the frame shows, when
// the still is drawn here as before). So is a frame that would lay itself out again
// (`CardArt::needsLayout`: a picture it waited for arrived). A bake overtaken by a newer one is
// dropped.
//
// While the frame animates, each front pass frame is drawn ahead on a worker while the one before
// shows (`CardFrontFrames`, card_ahead.h), with an instance of the frame that the UI thread does not
// paint meanwhile. A frame quick to lay out has a second instance for that (the back pass keeps
// painting the first one). A frame that bakes on a worker draws its frames ahead itself, since its
// back pass is a still drawn once: whatever else uses it here (that still, the check for a new
// layout) first waits for the frame out. Once baked, a moving frame shows from the clock's next step,
// whose front is sent to be drawn ahead as the bake is adopted; the card shows plain until then, so
// no front of it is drawn on the UI thread, and adopting it repaints nothing (showing it does).
// While a bake is out the passes do not repaint on the clock's ticks.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "core/cosmetics/card_bakes.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/theme/zt_tokens.h"

namespace zt {
class CosmeticMotionScope;
class CosmeticTicking;
class FrameSource;
}  // namespace zt

namespace zt::cosmetics {

class CardFrontFrames;

// The card's own box, drawn under everything.
struct CardBox {
    QColor color;
    double radius = 0;
    QList<BoxShadow> shadows;
    bool operator==(const CardBox&) const = default;
};

class CardFrameDecoration : public QWidget {
    Q_OBJECT

public:
    static constexpr double kOverhang = 10;

    // `frames` (the own ticker's display frames outside a clock scope) defaults to the windows'.
    CardFrameDecoration(QWidget* child, std::optional<QString> frameId, QColor surface, double radius,
                        CardBox card, KeepClear keepClear, bool animate, QWidget* parent = nullptr,
                        FrameSource* frames = nullptr);
    ~CardFrameDecoration() override;

    // True when the registry gives a frame for the id (the frame made to answer is dropped).
    static bool draws(const std::optional<QString>& id);

    QWidget* child() const { return child_; }
    const std::optional<QString>& frameId() const { return id_; }
    // The frame drawn; null before the first show and when the id names no frame.
    CardArt* art() const { return art_.get(); }
    // True while the frame waits for a bake for the card as it is now, or for the first frame drawn
    // ahead with it (the passes draw nothing).
    bool waitingForBake() const { return waiting_; }
    bool animating() const;
    CosmeticTicking& ticking() const { return *ticking_; }
    // The card's rectangle: the widget's less the overhang.
    QRectF cardRect() const;
    // The card's own box as drawn under everything.
    const CardBox& cardBox() const { return card_; }
    // The painters of the passes as the last configuration made them.
    const CardFramePainter& painter(bool front) const;
    QWidget* pass(bool front) const;
    // The front pass frames drawn ahead.
    const CardFrontFrames& frontFrames() const { return *frontFrames_; }

    // A new id text replaces the frame (one that names no frame removes it but keeps the box).
    void setFrameId(const std::optional<QString>& id);
    void setSurface(const QColor& surface);
    void setRadius(double radius);
    void setCard(const CardBox& card);
    void setKeepClear(KeepClear keepClear);
    void setAnimate(bool animate);
    // A rectangle (the decoration's coordinates) that an opaque view above the back pass holds a
    // still of: the back pass leaves it out; empty: none.
    void setBackHidden(const QRect& rect);
    // Grows whenever what the back pass draws may have changed (a new configuration, an art that
    // drew anew): a still of it is made again then.
    quint64 backLook() const { return backLook_; }

Q_SIGNALS:
    // A bake arrived and is drawn from now on: hosts that show the decoration through a picture of
    // it take the picture again.
    void baked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Pass;
    friend class Pass;

    void resolve();
    // False, with a bake sent when none is on its way for the card as it is now, while the frame
    // may not be drawn yet.
    bool readyToPaint();
    CardBakeInputs bakeInputs() const;
    void adoptBaked(std::shared_ptr<CardArt> art, QImage back, quint64 generation);
    // The baked frame shows from now on.
    void reveal();
    // The front pass at the clock's time, its next frame drawn ahead.
    void paintFront(QPainter& painter, CardFramePainter& look, QSizeF size);
    // The instance that draws frames ahead, once there is one (a baked one is sent for first).
    std::shared_ptr<CardArt> aheadArt();
    // The art drawn changed: the instance drawing ahead is of the one before.
    void dropAhead();
    // Makes the painters anew, as a rebuild of the view does, and syncs the clock; with `repaint`
    // the passes repaint where they draw otherwise.
    void configure(bool repaint = true);
    // Follows the motion scope above (motion turned off or on changes the painters).
    void dependenciesChanged();

    QPointer<QWidget> child_;
    std::optional<QString> id_;
    bool resolved_ = false;
    std::shared_ptr<CardArt> art_;
    // What `art_` was baked for (none: not baked here), the bake on its way and its number.
    std::optional<CardBakeInputs> bakedFor_;
    std::optional<CardBakeInputs> baking_;
    std::shared_ptr<std::atomic<quint64>> generation_ = std::make_shared<std::atomic<quint64>>(0);
    bool waiting_ = false;
    QColor surface_;
    double radius_;
    CardBox card_;
    KeepClear keepClear_;
    bool animate_;
    CosmeticTicking* ticking_;
    Pass* back_;
    Pass* front_;
    QPointer<CosmeticMotionScope> motion_;
    QMetaObject::Connection motionChanged_;
    std::shared_ptr<CardArt> aheadArt_;
    // The step the baked frame shows from, while its front for that step is drawn ahead.
    std::optional<double> primedFor_;
    // The back pass the bake painted, until the baked frame shows (the back pass's still then).
    QImage bakedBack_;
    QRect backHidden_;
    quint64 backLook_ = 0;
    // The card's box and shadows as last drawn, in the parts of the decoration round what the box
    // covers whole (the whole decoration where it covers nothing whole), and for which box and ratio.
    QList<QImage> boxStills_;
    QList<QRect> boxStillParts_;
    double boxStillRatio_ = 0;
    CardBox boxStillOf_;
    // Last, so a frame out on a worker settles before the decoration's state goes.
    std::unique_ptr<CardFrontFrames> frontFrames_;
};

}  // namespace zt::cosmetics
