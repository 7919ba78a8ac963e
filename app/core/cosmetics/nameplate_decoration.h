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
// time). UI thread only.

#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/theme/toolkit_theme.h"

namespace zt::cosmetics {
class StepImage;
}

namespace zt {

class BoolNotifier;
class CosmeticMotionScope;
class CosmeticTicking;
class HaloBake;
class NameplateArt;
class NameplatePainter;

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
    // The halo of text on the plate: ten shadows in the calm colour, one when capped.
    static QList<TextShadow> haloOf(const NameplateArt& art, bool capped);

    // The one plate painting of decorations and painted rows: `painter` draws over `plate`.
    static void paintPlate(QPainter& painter, const QRectF& plate, NameplatePainter& platepainter);
    // The row form: the plate of `art` over `plate`, at `seconds` of the list's clock scope when it
    // animates, else at its still time; `radius` absent: 14 × `radiusScale`.
    static void paintRowPlate(QPainter& painter, const QRectF& plate, NameplateArt& art,
                              std::optional<double> seconds, double radius, bool clip, double pixelRatio);

    // A new id makes a new plate; the same text keeps the one there is.
    void setNameplateId(std::optional<QString> nameplateId);
    void setAnimate(bool animate);
    void setRadius(std::optional<qreal> radius);

    QWidget* child() const { return child_; }
    const std::optional<QString>& nameplateId() const { return id_; }
    // The plate drawn; null when none.
    NameplateArt* art() const { return art_.get(); }
    // The rectangle the plate fills and its corner radius.
    QRectF plateRect() const;
    qreal plateRadius() const;
    bool animating() const;
    bool capped() const { return capped_; }
    const CosmeticTicking& ticking() const { return *ticking_; }
    HaloBake* content() const { return content_; }
    const cosmetics::StepImage& plateLayer() const { return *layer_; }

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
