#pragma once
// The one card on which a user or a character is shown in everything they wear: banner, dressed
// avatar, a row of round actions, the caller's content, a card frame round it and a profile effect
// over or behind it.
//
//     ProfileCard::Parts parts;
//     parts.banner = banner;  parts.avatar = face;  parts.content = column;
//     parts.borderId = look.border;  parts.cardFrameId = look.cardFrame;
//     auto* card = new ProfileCard(std::move(parts), host);
//     auto* page = new PageProfileCard([&](double w) { return makeCard(w); }, column);
//     showProfileDialog(context, [=] { return makeCard(340); });
//
// The card owns no data: callers resolve the ids (`CosmeticsCatalog::known`) and build the parts,
// which the card takes over. Where effects are hidden (`CosmeticEffectsScope`) the profile effect and
// the avatar effect count as absent; the border and the card frame always show.
//
// A widget cannot paint past its parent, so the card's own rectangle is the card grown by the card
// frame's overhang (10 on every side) and, with the banner hidden, by the dressed avatar's reach above
// the top edge; `cardRect` is the card inside it. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"

class QScrollArea;

namespace zt {

class RouteProgress;
class TimedAnimation;

namespace cosmetics {
class AvatarDecoration;
class CardFrameDecoration;
class ProfileEffectLayer;
}  // namespace cosmetics

class ProfileCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kBannerHeight = 140;
    static constexpr double kAvatarRadius = 54;
    // The plain avatar inside the avatar's 4 px ring.
    static constexpr double kFaceRadius = kAvatarRadius - 4;
    static constexpr double kAvatarTop = 86;
    static constexpr double kMaxHeight = 650;
    static constexpr double kHiddenBannerTop = 54;
    static constexpr double kFrameOverhang = 10;

    struct Parts {
        QWidget* banner = nullptr;  // the banner picture
        QWidget* avatar = nullptr;  // the plain round avatar (radius kFaceRadius)
        std::optional<QString> borderId;
        std::optional<QString> avatarEffectId;
        QWidget* content = nullptr;  // the body below the header
        QList<QWidget*> actions;     // round buttons at the top right, usually ProfileCardAction
        std::optional<QString> profileEffectId;
        std::optional<QString> cardFrameId;
        bool animate = true;
        double width = 340;
        bool bannerHidden = false;
        QWidget* badge = nullptr;  // at the avatar's bottom right
    };

    explicit ProfileCard(Parts parts, QWidget* parent = nullptr);
    ~ProfileCard() override;

    // The gap below a dressed avatar of radius 54 wearing `borderId`.
    static double nameGap(const std::optional<QString>& borderId);
    // The areas the card frame keeps its art out of: the avatar on the top edge (banner hidden) and
    // each action button, right to left.
    static QList<QRectF> frameKeepClear(int actionCount, bool bannerHidden, bool framed, double width);
    // The header's height: nameGap + 194 with the banner, + 54 without.
    static double headerHeight(const std::optional<QString>& borderId, bool bannerHidden);

    const Parts& parts() const { return parts_; }
    double cardWidth() const { return parts_.width; }
    // The card in this widget's coordinates.
    QRectF cardRect() const;
    // Room beyond the card: the frame's overhang, and the avatar's reach above a hidden banner.
    QMargins overhang() const;
    bool framed() const { return framed_; }
    bool effectsShown() const { return effectsShown_; }
    bool effectBehindContent() const { return behindContent_; }
    bool effectBehindAvatar() const { return behindAvatar_; }
    // What is drawn: the dressed avatar, the effect layer (null without an effect), the frame.
    cosmetics::AvatarDecoration* dressedAvatar() const { return dressed_; }
    cosmetics::ProfileEffectLayer* effectLayer() const { return effect_; }
    cosmetics::CardFrameDecoration* frame() const { return frame_; }
    QWidget* body() const { return body_; }
    // Whether the still layers under what moves (box, back pass, banner) are laid from one image
    // composed of them, and how often that image was composed (tests).
    bool composesStill() const;
    int stillsComposed() const;
    // Turns composing the still off for the cards placed from now on (tests compare).
    static void composeStills(bool on);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    void place();
    // Stacks the parts back to front.
    void stack(bool bannerShown);
    void placeStill(bool restack);
    double cardHeight() const;

    Parts parts_;
    bool framed_ = false;
    bool effectsShown_ = true;
    bool behindContent_ = false;
    bool behindAvatar_ = false;
    cosmetics::CardFrameDecoration* frame_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* ring_ = nullptr;
    QWidget* ringShadow_ = nullptr;  // under the avatar, reaching past it
    // The image of the still layers under everything that moves.
    QWidget* still_ = nullptr;
    cosmetics::AvatarDecoration* dressed_ = nullptr;
    cosmetics::ProfileEffectLayer* effect_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QObject> effectsScope_;
    QMetaObject::Connection effectsChanged_;
    bool placing_ = false;
    // `cardRect` when the parts were last placed.
    QRectF placedCard_;
    // What the parts were last stacked for: the layers shown and where the effect stands, and how
    // many children the body and the card had (a view added since stands over all of them).
    struct Stacking {
        bool banner = false;
        bool behindContent = false;
        bool behindAvatar = false;
        qsizetype bodyChildren = 0;
        qsizetype cardChildren = 0;
        bool operator==(const Stacking&) const = default;
    };
    std::optional<Stacking> stackedFor_;
    QList<BoxShadow> shadows_;
};

// Marks the cards below a widget as standing on a page (a lighter shadow).
class ProfileCardOnPage {
public:
    static void mark(QWidget* widget);
    // Whether `context` or a parent is marked.
    static bool of(const QWidget* context);
};

// A round icon button of a card's action row: black at 35 % with a white 20 px icon.
class ProfileCardAction : public QWidget {
    Q_OBJECT

public:
    ProfileCardAction(Glyph icon, QString tooltip, std::function<void()> onPressed,
                      QWidget* parent = nullptr);

    QSize sizeHint() const override { return {52, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A card sized for a page: min(available, 340) wide, centred, 6 below the top with a banner; with
// the banner hidden 46.5 when the avatar is dressed, else 0.
class PageProfileCard : public QWidget {
    Q_OBJECT

public:
    using Builder = std::function<ProfileCard*(double width)>;

    explicit PageProfileCard(Builder builder, QWidget* parent = nullptr);

    static constexpr double kWidest = 340;

    static double widthFor(double available) { return std::min(available, kWidest); }
    static double topPaddingFor(bool bannerHidden, bool dressed);

    ProfileCard* card() const { return card_; }
    // Builds the card again (the caller's values changed).
    void rebuild();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    double topPadding() const;

    Builder builder_;
    QPointer<ProfileCard> card_;
    double builtWidth_ = -1;
};

// The card as a floating dialog: a dimmed screen that closes on a tap, the card in the middle
// popping in over 400 ms and tilting under a drag. It fills its route (an overlay: no scrim but its
// own) and fades with the route's entrance and exit. Callers that build the card anew when what it
// shows changes swap it in with `setCard`; the entrance and the tilt go on with the new card.
//
//     class MyDialog : public ProfileDialogShell { void rebuild() { setCard(makeCard()); } };
//     co_await showProfileDialogShell(context, [] { return new MyDialog; });
//
// While it is drawn as an image (entering, leaving or tilted) the live card stays shown, so its
// decorations keep their clocks, but stands outside the shell's rectangle.
class ProfileDialogShell : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kEntranceMs = 400;
    static constexpr int kRouteFadeMs = 150;
    static constexpr double kTiltLimit = 20;
    static constexpr double kTiltPerPixel = 0.01;

    explicit ProfileDialogShell(ProfileCard* card = nullptr, QWidget* parent = nullptr);
    ~ProfileDialogShell() override;

    ProfileCard* card() const { return card_; }
    // Shows `card` instead of the current one (which is deleted on a later turn, so a press on it
    // may be what asked for the swap). Null shows no card.
    void setCard(ProfileCard* card);
    // A view standing `gap` px above the card, centred over it (a caption such as a preview's label):
    // it enters, tilts and is drawn with the card, and a tap on it does not close the dialog. The one
    // it replaces is deleted on a later turn; null shows none.
    void setAbove(QWidget* above, double gap);
    QWidget* above() const { return above_; }
    // Where the view above stands when drawn live (empty without one), in the shell's coordinates.
    QRect aboveBox() const;
    QPointF tilt() const { return tilt_; }
    double scale() const;
    double opacity() const;
    // The route's entrance or exit: 0 gone, 1 shown (1 outside a route).
    double routeProgress() const;
    // The tilt after a drag by `delta` from `tilt`: each axis clamped to ±20.
    static QPointF tiltedBy(QPointF tilt, QPointF delta);
    // The card's projective transform about the centre of `box`.
    static QTransform transformFor(const QRectF& box, QPointF tilt, double scale);
    // Whether the card is drawn from its image (entering, leaving or tilted) rather than live.
    bool drawnAsImage() const;
    // Where the card stands when it is drawn live, in the shell's coordinates.
    QRect cardBox() const;
    // The card with the view above it: what enters, tilts and takes taps.
    QRect contentBox() const;

    // Drags, as the pointer reports them (tests call them too).
    void dragBy(QPointF delta);
    void endDrag();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void sync();

    QPointer<ProfileCard> card_;
    QPointer<QWidget> above_;
    double aboveGap_ = 0;
    TimedAnimation* controller_;
    RouteProgress* route_ = nullptr;
    QPointF tilt_;
    std::optional<QPointF> dragFrom_;
    bool dragging_ = false;
    bool pressOnCard_ = false;
    bool syncing_ = false;
    QImage snapshot_;
};

// Shows the shell `build()` makes over the screen of `context`; completes when it closes.
QCoro::Task<void> showProfileDialogShell(QWidget* context, std::function<ProfileDialogShell*()> build,
                                         const QString& name = QString());
// Shows `build()`'s card in a `ProfileDialogShell` over the screen of `context`.
QCoro::Task<void> showProfileDialog(QWidget* context, std::function<ProfileCard*()> build,
                                    const QString& name = QString());

}  // namespace zt
