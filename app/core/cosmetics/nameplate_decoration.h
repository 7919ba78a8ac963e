#pragma once
// A child shown on a nameplate, and the nameplate's thumbnail.
//
//     auto* name = new NameplateDecoration(new ClampedText(user.name, 1), user.look.nameplate,
//                                          QMarginsF(), std::nullopt, /*clip=*/true, /*animate=*/true);
//     auto* thumb = new NameplateSample(id, 300, 64, /*animate=*/false);
//
// `NameplateDecoration` resolves the id to a plate (`nameplateArtFor`; the object is kept while the id
// stays the same text), paints it behind the child inside `insets` with `NameplatePainter`, and re-inks
// the child: the content carries `inkedTheme` (ink and muted ink for text and icons, a tone of the
// plate's calm colour for surfaces, accents that stand out, the halo marker on the text styles) and
// sits in a `HaloBake` with `haloOf`. Without a plate the child shows unchanged: no theme, no halo,
// no ticking. The plate animates only with `animate`, a plate, and motion allowed; it then follows the
// nearest clock scope's clock (or the capped pace's, or its own ticker) and its paints are timed as
// frames. While the list above scrolls, the plate layer is held as one image. Capped (slow frames),
// the halo shrinks to one shadow and buttons lose their backdrop blur.
//
// The same plate painting serves rows of the painted list (`paintPlate` with the list's clock scope
// time); `NameplateRowAhead` draws their moving plates one clock step ahead. UI thread only.
//
// A plate that bakes on a worker (`NameplateArt::bakesOnWorker`) is never laid out by a paint here:
// when the plate's size, corner, clip or pixel ratio are new, a fresh plate of the id is sent to be
// baked for them (plate_bakes.h) and the plate shows its plain form (its calm colour and rim) until
// the plate comes back baked; it is then drawn with it and `baked` is emitted. A bake for a size the
// decoration no longer has is given up.

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/frame_ahead.h"
#include "core/theme/toolkit_theme.h"

namespace zt::cosmetics {
class StepImage;
}

namespace zt {

class BakedPlates;
class BoolNotifier;
class CosmeticMotionScope;
class CosmeticTicking;
class HaloBake;
class NameplateArt;
class NameplatePainter;
class NameplateRowAhead;

class NameplateDecoration : public QWidget {
    Q_OBJECT

public:
    NameplateDecoration(QWidget* child, std::optional<QString> nameplateId, QMarginsF insets = {},
                        std::optional<qreal> radius = std::nullopt, bool clip = false, bool animate = false,
                        QWidget* parent = nullptr);
    ~NameplateDecoration() override;

    // Whether a plate exists for the id (a built-in plate or a picture nameplate).
    static bool draws(const QString& id);
    static bool draws(const std::optional<QString>& id);

    // `base` re-inked for content on the plate. With `bakedHalo` the text styles carry the halo
    // marker instead of the halo itself.
    static ToolkitTheme inkedTheme(const ToolkitTheme& base, const NameplateArt& art, bool capped,
                                   bool bakedHalo = false);
    // The design tokens of content painted straight onto the plate (painted rows): the colours
    // `inkedTheme` gives the tokens.
    static ZtTokens inkedTokens(const ZtTokens& base, const NameplateArt& art);
    // An accent of the page (its primary, secondary or tertiary) as the plate shows it: itself when it
    // stands out against the plate's calm colour, else the plate's ink.
    static QColor inkedAccent(const QColor& base, const NameplateArt& art);
    // What outlined and text buttons stand on over the plate: its calm colour, against which their
    // accent was chosen, a little more opaque when capped.
    static QColor chipOf(const NameplateArt& art, bool capped);
    // The halo of text on the plate: ten shadows in the calm colour, one when capped.
    static QList<TextShadow> haloOf(const NameplateArt& art, bool capped);

    // The one plate painting of decorations and painted rows: `painter` draws over `plate`.
    static void paintPlate(QPainter& painter, const QRectF& plate, NameplatePainter& platepainter);
    // The row form: the plate of `art` over `plate`, at `seconds` of the list's clock scope when it
    // animates, else at its still time; `radius` absent: 14 × `radiusScale`.
    static void paintRowPlate(QPainter& painter, const QRectF& plate, NameplateArt& art,
                              std::optional<double> seconds, double radius, bool clip, double pixelRatio);
    // The plain form of `art`'s plate over `plate` (`NameplatePainter::paintPlain`).
    static void paintPlainPlate(QPainter& painter, const QRectF& plate, NameplateArt& art, double radius,
                                bool clip, double pixelRatio);

    // A new id makes a new plate; the same text keeps the one there is.
    void setNameplateId(std::optional<QString> nameplateId);
    void setAnimate(bool animate);
    void setRadius(std::optional<qreal> radius);

    QWidget* child() const { return child_; }
    const std::optional<QString>& nameplateId() const { return id_; }
    // The plate of the id (its colours ink the content); null when none.
    NameplateArt* art() const { return art_.get(); }
    // True while the plate waits for its bake for the size it has now (its plain form shows).
    bool waitingForBake() const { return waiting_; }
    // The plates baked for it (tests).
    const BakedPlates& bakes() const { return *bakes_; }
    // The rectangle the plate fills and its corner radius.
    QRectF plateRect() const;
    qreal plateRadius() const;
    bool animating() const;
    bool capped() const { return capped_; }
    const CosmeticTicking& ticking() const { return *ticking_; }
    HaloBake* content() const { return content_; }
    const cosmetics::StepImage& plateLayer() const { return *layer_; }
    // The moving plate drawn ahead (tests).
    const NameplateRowAhead& ahead() const { return *ahead_; }

Q_SIGNALS:
    // A bake arrived and the plate is drawn with it from now on.
    void baked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void dependenciesChanged();
    void configure();
    void applyTheme();

    QPointer<QWidget> child_;
    std::optional<QString> id_;
    QMarginsF insets_;
    std::optional<qreal> radius_;
    bool clip_;
    bool animate_;
    std::unique_ptr<NameplateArt> art_;
    CosmeticTicking* ticking_;
    cosmetics::StepImage* layer_;
    HaloBake* content_;
    QPointer<CosmeticMotionScope> motion_;
    QMetaObject::Connection motionChanged_;
    const BoolNotifier* scrolling_ = nullptr;
    bool capped_ = false;
    bool applying_ = false;
    bool waiting_ = false;
    // The plate baked for the decoration's size (one: a resize lets the last size's go).
    std::unique_ptr<BakedPlates> bakes_;
    // Last: its renders draw with plate objects of their own, which it settles before they go.
    std::unique_ptr<NameplateRowAhead> ahead_;
};

// The moving plates of a painted list's rows, drawn one clock step ahead on the workers (see
// frame_ahead.h):
//
//     rowAhead_.paint(painter, plate, id, *sharedArt, time.seconds(), time.next(), radius, true, ratio);
//
// Rows that show the same plate at the same size, corner, pixel ratio and offset within a device
// pixel share one frame per step, drawn into an image by a plate object of their own (never the
// row helper's shared one) and composed over the row; the composed image is the pixels of painting
// straight onto the row within rounding. What is not drawn ahead is painted straight onto the row
// with the shared `art`, as `paintRowPlate` does: the first frame after a jump or a change, a still,
// a clock that does not step, drawing ahead off, a frame that missed a sprite, a plate that does not
// `drawsAhead`, and a painter that scales, turns, fades, blends otherwise than source-over or clips
// to a shape (a card's rounded outline: a canvas lays it anti-aliased under each of the plate's draws).
// A decoration draws its moving plate ahead the same way, as a list of one row.
class NameplateRowAhead {
public:
    static constexpr int kCapacity = 24;

    // Keeps the `capacity` (at least 1) most recently painted kinds.
    explicit NameplateRowAhead(int capacity = kCapacity);
    ~NameplateRowAhead();
    NameplateRowAhead(const NameplateRowAhead&) = delete;
    NameplateRowAhead& operator=(const NameplateRowAhead&) = delete;

    // The plate `id` (drawn by `art` when painted here) over `plate` at `seconds` of the list's clock
    // while it animates, else at its still time; `next`, the clock's likely next time, has that
    // frame drawn ahead.
    void paint(QPainter& painter, const QRectF& plate, const QString& id, NameplateArt& art,
               std::optional<double> seconds, std::optional<double> next, double radius, bool clip,
               double pixelRatio);

    // How many row paints composed a frame drawn ahead, and how many frames were taken (tests).
    int composed() const { return composed_; }
    int taken() const { return taken_; }
    int kinds() const { return int(kinds_.size()); }

private:
    struct Kind;

    Kind* kindOf(const QString& id, QSizeF size, double radius, bool clip, double ratio, QPointF offset);

    int capacity_;
    int composed_ = 0;
    int taken_ = 0;
    // Most recently painted last; each kind settles its render before its plate object goes.
    std::vector<std::unique_ptr<Kind>> kinds_;
};

// The thumbnail of a nameplate: the plate with an avatar disc and two name bars in its ink colours,
// exactly width × height.
class NameplateSample : public QWidget {
    Q_OBJECT

public:
    NameplateSample(std::optional<QString> nameplateId, double width, double height, bool animate,
                    QWidget* parent = nullptr);
    ~NameplateSample() override;

    void setNameplateId(std::optional<QString> nameplateId);
    NameplateDecoration* decoration() const { return decoration_; }
    NameplateArt* art() const { return art_.get(); }

    // The placeholder geometry at a height a: disc, long bar, short bar (in the sample's coordinates
    // at width b).
    struct Geometry {
        QRectF disc;
        QRectF longBar;
        QRectF shortBar;
        double inset = 0;
    };
    static Geometry geometry(double width, double height);

protected:
    bool event(QEvent* event) override;

private:
    class Placeholders;

    std::optional<QString> id_;
    std::unique_ptr<NameplateArt> art_;
    Placeholders* placeholders_;
    NameplateDecoration* decoration_;
};

}  // namespace zt
