#include "core/widgets/profile_card.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFuture>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/shader_images.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/timed_animation.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

const char* const kOnPage = "zt_profile_card_on_page";

const QList<BoxShadow>& ringShadows() {
    static const QList<BoxShadow> shadows{BoxShadow{QColor(0, 0, 0, 51), QPointF(0, 4), 8, 0}};
    return shadows;
}

// How far the ring's shadow reaches past the ring on each side.
int ringShadowReach() {
    double reach = 0;
    for (const BoxShadow& shadow : ringShadows()) {
        reach = std::max(reach, shadow.blurRadius + shadow.spreadRadius +
                                    std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
    }
    return int(std::ceil(reach));
}

// The soft shadow under the avatar's ring. The ring is exactly the avatar's box, and a widget paints
// only inside itself, so the shadow, which reaches past the ring, is this sibling under it, that
// much larger on every side.
class RingShadow final : public QWidget {
public:
    explicit RingShadow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("profile-card-avatar-shadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // Around the ring's box, in the parent's units.
    void place(const QRect& ring) {
        const int reach = ringShadowReach();
        setGeometry(ring.adjusted(-reach, -reach, reach, reach));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int reach = ringShadowReach();
        const QRectF ring = QRectF(rect()).adjusted(reach, reach, -reach, -reach);
        effects::paintBoxShadows(painter, ring, ring.width() / 2, ringShadows());
    }
};

// The plain avatar in a 4 px ring of the surface colour (its shadow is a RingShadow under it).
class AvatarRing final : public QWidget {
public:
    AvatarRing(QWidget* avatar, QWidget* parent) : QWidget(parent) {
        const int side = int(2 * ProfileCard::kAvatarRadius);
        setFixedSize(side, side);
        // Its shadow's blur is made on a worker while the card is built and laid out.
        effects::prepareBoxShadows(QSizeF(side, side), side / 2.0, ringShadows(), devicePixelRatioF());
        if (avatar != nullptr) {
            avatar->setParent(this);
            avatar->setGeometry(4, 4, side - 8, side - 8);
            avatar->show();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(zt(this).colors.surface);
        painter.drawEllipse(box);
    }
};

// The card's still layers under everything that may move on it (the box and the frame's back pass)
// composed once into an image. It stands over the part of the card the opaque box covers whole and
// declares itself opaque there, so Qt paints neither of them again in it when the scene, the frame's
// front or the border steps: a repaint lays the image in one copy. Only where the window's pixels
// are whole multiples of the card's units (a whole pixel ratio), so the image's pixels are the
// window's own; composed again whenever what it holds would draw otherwise (its size, the ratio, the
// box, the back pass).
class StillUnder final : public QWidget {
public:
    StillUnder(cosmetics::CardFrameDecoration* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setObjectName(QStringLiteral("profile-card-still"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    int composed() const { return composed_; }

    // While the frame's bake is out, a blank of the still's first image is made on a worker: the
    // box's colour over the whole of it, which is what the box lays there (it covers the still whole
    // and opaque), so the first composing lays only the back pass on it, and the UI thread neither
    // clears nor fills a card-sized image of fresh memory.
    void prepareBlank() {
        const double ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        const QColor colour = frame_->cardBox().color;
        if (!image_.isNull() || !boxFillsWhole() || pixels.isEmpty() || blankIsFor(pixels, colour)) {
            return;
        }
        blankPixels_ = pixels;
        blankColour_ = colour;
        blank_ = QtConcurrent::run(QThreadPool::globalInstance(), [pixels, colour] {
            QImage blank(pixels, QImage::Format_ARGB32_Premultiplied);
            blank.fill(colour);
            return blank;
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!effects::onWholePixels(painter)) {
            compose(painter);  // painted straight, where an image would not land on the window's pixels
            return;
        }
        if (frame_->waitingForBake()) {
            // The back pass draws nothing until its bake is back: what the still holds is the box.
            painter.fillRect(rect(), frame_->cardBox().color);
            return;
        }
        const double ratio = devicePixelRatioF();
        const Key key{size(), ratio, frame_->cardBox(), frame_->backLook(),
                      cosmetics::ShaderImages::instance().readyCount()};
        if (image_.isNull() || !(key == key_)) {
            const QSize pixels = (QSizeF(size()) * ratio).toSize();
            bool filled = false;
            if (image_.size() != pixels || !image_.isDetached()) {
                image_ = QImage();  // let go before the blank is waited for
                image_ = takeBlank(pixels, key.box.color);
                filled = !image_.isNull();
                if (!filled) {
                    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                }
            }
            image_.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(ratio);
            if (filled) {
                composeBack(image_);
            } else {
                image_.fill(Qt::transparent);
                compose(image_);
            }
            // Every pixel is opaque (the box fills it whole): laid as such, it is a plain copy.
            image_.reinterpretAsFormat(QImage::Format_RGB32);
            key_ = key;
            ++composed_;
        }
        painter.drawImage(QPointF(0, 0), image_);
    }

private:
    struct Key {
        QSize size;
        double ratio = 0;
        cosmetics::CardBox box;
        quint64 back = 0;
        quint64 sprites = 0;
        bool operator==(const Key&) const = default;
    };

    // The layers under the still, each painted as the window paints it, onto `target` (an image, or
    // the painter this paint draws with) at this widget's origin.
    template <typename Target>
    void compose(Target& target) {
        const QRect inFrame(mapTo(frame_, QPoint(0, 0)), size());
        frame_->render(&target, QPoint(0, 0), QRegion(inFrame), QWidget::RenderFlags());
        composeBack(target);
    }

    template <typename Target>
    void composeBack(Target& target) {
        const QRect inFrame(mapTo(frame_, QPoint(0, 0)), size());
        if (QWidget* back = frame_->pass(false)) {
            frame_->setBackHidden(QRect());
            back->render(&target, QPoint(0, 0), QRegion(inFrame.translated(-back->pos())),
                         QWidget::RenderFlags());
            frame_->setBackHidden(inFrame);
        }
    }

    bool blankIsFor(const QSize& pixels, const QColor& colour) const {
        return blank_.isValid() && blankPixels_ == pixels && blankColour_ == colour;
    }

    // The blank made for an image of `pixels` in the box's `colour`, while the box still covers this
    // whole; null when there is none. Whatever was made is let go either way.
    QImage takeBlank(const QSize& pixels, const QColor& colour) {
        const bool usable = blankIsFor(pixels, colour) && boxFillsWhole();
        const QFuture<QImage> blank = std::exchange(blank_, QFuture<QImage>());
        return usable ? blank.result() : QImage();
    }

    // Whether the frame's opaque box covers this still whole: it then lays its colour alone here.
    bool boxFillsWhole() const {
        const cosmetics::CardBox& box = frame_->cardBox();
        return box.color.isValid() && box.color.alpha() == 255 &&
               effects::boxCoveredWhole(frame_->cardRect(), box.radius)
                   .contains(QRect(mapTo(frame_, QPoint(0, 0)), size()));
    }

    cosmetics::CardFrameDecoration* frame_;
    QImage image_;
    Key key_;
    int composed_ = 0;
    QFuture<QImage> blank_;
    QSize blankPixels_;
    QColor blankColour_;
};

bool stillsOn = true;

QEasingCurve cubic(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

}  // namespace

// ---- ProfileCard ----

double ProfileCard::nameGap(const std::optional<QString>& borderId) {
    return cosmetics::gapBelowDressedAvatar(borderId, kAvatarRadius);
}

double ProfileCard::headerHeight(const std::optional<QString>& borderId, bool bannerHidden) {
    return nameGap(borderId) + (bannerHidden ? 54 : 194);
}

QList<QRectF> ProfileCard::frameKeepClear(int actionCount, bool bannerHidden, bool framed, double width) {
    const double inset = framed ? 10 : 4;
    QList<QRectF> rects;
    if (bannerHidden) {
        rects.append(QRectF(width / 2 - 60, -60, 120, 120));
    }
    for (int i = 0; i < actionCount; ++i) {
        const QPointF centre(width - inset - 24 - 52 * i, inset + 24);
        rects.append(QRectF(centre - QPointF(25, 25), QSizeF(50, 50)));
    }
    return rects;
}

ProfileCard::ProfileCard(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("profile-card"));
    setAttribute(Qt::WA_TranslucentBackground);
    framed_ = cosmetics::CardFrameDecoration::draws(parts_.cardFrameId);
    const ZtTokens t = zt(this);
    const double radius = t.borderRadius(24);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("profile-card-body"));
    if (auto* banner = qobject_cast<ProfileBanner*>(parts_.banner)) {
        banner->setTopCornerRadius(radius);
    }
    if (parts_.banner != nullptr) {
        parts_.banner->setParent(body_);
    }
    effect_ = new cosmetics::ProfileEffectLayer(std::nullopt, parts_.animate, 0, radius, body_);
    effect_->setObjectName(QStringLiteral("profile-card-effect"));

    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("profile-card-content"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAttribute(Qt::WA_TranslucentBackground);
    auto* padded = new QWidget;
    padded->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(padded);
    if (framed_) {
        column->setContentsMargins(32, 0, 32, 52);
    } else {
        column->setContentsMargins(24, 0, 24, 24);
    }
    if (parts_.content != nullptr) {
        column->addWidget(parts_.content);
    }
    column->addStretch(1);
    scroll_->setWidget(padded);
    padded->setAutoFillBackground(false);  // the scroll area turned it on; the card shows through
    // Content that grows later (a button finding its state) makes the card taller: the scroll area
    // keeps such requests to itself.
    padded->installEventFilter(this);

    if (!parts_.actions.isEmpty()) {
        actionRow_ = new QWidget(body_);
        actionRow_->setObjectName(QStringLiteral("profile-card-actions"));
        auto* row = new QHBoxLayout(actionRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (QWidget* action : parts_.actions) {
            row->addWidget(action);
        }
    }

    cosmetics::CardBox box{t.colors.surface, radius, {}};
    const QList<QRectF> clear =
        frameKeepClear(int(parts_.actions.size()), parts_.bannerHidden, framed_, parts_.width);
    frame_ = new cosmetics::CardFrameDecoration(
        body_, parts_.cardFrameId, t.colors.surface, radius, box,
        std::make_shared<const std::vector<QRectF>>(clear.begin(), clear.end()), parts_.animate, this);
    frame_->setObjectName(QStringLiteral("profile-card-frame"));

    still_ = new StillUnder(frame_, body_);
    still_->hide();

    ring_ = new AvatarRing(parts_.avatar, nullptr);
    dressed_ = new cosmetics::AvatarDecoration(ring_, kAvatarRadius, parts_.borderId, std::nullopt,
                                               parts_.animate, false, parts_.bannerHidden ? this : body_);
    dressed_->setObjectName(QStringLiteral("profile-card-avatar"));
    ringShadow_ = new RingShadow(dressed_->parentWidget());
    if (parts_.badge != nullptr) {
        parts_.badge->setParent(dressed_->parentWidget());
    }
    resolve();
}

ProfileCard::~ProfileCard() {
    disconnect(effectsChanged_);
}

QMargins ProfileCard::overhang() const {
    // The frame's overhang, or the shadow's reach when that is more (a floating card's shadow).
    int side = int(kFrameOverhang);
    for (const BoxShadow& shadow : shadows_) {
        const double reach = shadow.blurRadius + shadow.spreadRadius +
                             std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y()));
        side = std::max(side, int(std::ceil(reach)));
    }
    // With the banner hidden the avatar sits on the card's top edge: its reach above it counts.
    const int top = parts_.bannerHidden
                        ? std::max(side - int(kHiddenBannerTop),
                                   int(std::ceil(cosmetics::AvatarArt::reachBeyond(kAvatarRadius))))
                        : side;
    return QMargins(side, top, side, side);
}

void ProfileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card as last placed: asking the content's height here would lay its wrapped labels out
    // again at another width, and each such label repaints, so every paint would ask for the next.
    const double radius = zt(this).borderRadius(24);
    // The frame decoration fills the card with its opaque surface right over this: the shadow under
    // what that fill covers whole is never seen, and leaving it out spares laying a card-sized image
    // at every repaint of whatever moves on the card.
    const cosmetics::CardBox& box = frame_->cardBox();
    const QRect hidden = frame_->isVisible() ? effects::hiddenUnderOpaqueBox(
                                                   painter, frame_->cardRect().translated(frame_->pos()),
                                                   box.radius, box.color)
                                             : QRect();
    effects::paintAround(painter, rect(), hidden,
                         [&] { effects::paintBoxShadows(painter, placedCard_, radius, shadows_); });
}

double ProfileCard::cardHeight() const {
    const double header = headerHeight(parts_.borderId, parts_.bannerHidden);
    double content = 0;
    if (QWidget* inner = scroll_->widget()) {
        const int w = int(parts_.width);
        content = inner->hasHeightForWidth() ? inner->heightForWidth(w) : inner->sizeHint().height();
    }
    return std::min(kMaxHeight, header + content);
}

QRectF ProfileCard::cardRect() const {
    const QMargins m = overhang();
    const double top = m.top() + (parts_.bannerHidden ? kHiddenBannerTop : 0);
    return QRectF(m.left(), top, parts_.width, cardHeight());
}

QSize ProfileCard::sizeHint() const {
    const QRectF card = cardRect();
    const QMargins m = overhang();
    return QSize(int(std::ceil(card.right() + m.right())), int(std::ceil(card.bottom() + m.bottom())));
}

void ProfileCard::resolve() {
    const bool shown = CosmeticEffectsScope::shownOf(this);
    effectsShown_ = shown;
    const std::optional<QString> profileEffect = shown ? parts_.profileEffectId : std::nullopt;
    const std::optional<QString> avatarEffect = shown ? parts_.avatarEffectId : std::nullopt;
    const bool hasEffect = profileEffect.has_value();
    behindContent_ = hasEffect && cosmetics::profileEffectBehindContent(profileEffect);
    behindAvatar_ = hasEffect && !parts_.bannerHidden && !behindContent_ &&
                    cosmetics::profileEffectBehindAvatar(profileEffect);
    effect_->setEffectId(profileEffect);
    effect_->setVisible(hasEffect);
    dressed_->set(kAvatarRadius, parts_.borderId, avatarEffect, parts_.animate, false);

    // The page marker and the effects scope are read from the parents the card stands in now.
    if (QObject* scope = CosmeticEffectsScope::nearest(this); scope != effectsScope_) {
        disconnect(effectsChanged_);
        effectsScope_ = scope;
        if (auto* s = qobject_cast<CosmeticEffectsScope*>(scope)) {
            effectsChanged_ = connect(s, &CosmeticEffectsScope::changed, this, &ProfileCard::resolve);
        }
    }
    const ZtTokens t = zt(this);
    cosmetics::CardBox box{t.colors.surface, t.borderRadius(24), {}};
    if (ProfileCardOnPage::of(this)) {
        box.shadows = {BoxShadow{QColor(0, 0, 0, 36), QPointF(0, 2), 6, 0}};
    } else {
        box.shadows = {BoxShadow{QColor(0, 0, 0, 77), QPointF(0, 0), 20, 5}};
    }
    // The card paints the shadow itself: it reaches further than the frame's overhang.
    shadows_ = box.shadows;
    box.shadows.clear();
    frame_->setCard(box);
    place();
    update();
}

void ProfileCard::place() {
    if (placing_) {
        return;
    }
    placing_ = true;
    const QRectF card = cardRect();
    placedCard_ = card;
    // The shadow of the card as placed is blurred on a worker until the paint that lays it.
    effects::prepareBoxShadows(card.size(), frame_->cardBox().radius, shadows_, devicePixelRatioF());
    const double w = parts_.width;
    const double h = card.height();
    const double header = headerHeight(parts_.borderId, parts_.bannerHidden);
    frame_->setGeometry(QRectF(card.left() - kFrameOverhang, card.top() - kFrameOverhang,
                               w + 2 * kFrameOverhang, h + 2 * kFrameOverhang)
                            .toAlignedRect());
    body_->setFixedSize(int(w), int(std::round(h)));

    // Back to front, as the card stacks them.
    const bool bannerShown = !parts_.bannerHidden && parts_.banner != nullptr;
    if (bannerShown) {
        parts_.banner->setGeometry(0, 0, int(w), int(kBannerHeight));
        parts_.banner->show();
    } else if (parts_.banner != nullptr) {
        parts_.banner->hide();
    }
    scroll_->setGeometry(0, int(header), int(w), std::max(0, int(std::round(h - header))));
    if (actionRow_ != nullptr) {
        const int inset = framed_ ? 10 : 4;
        actionRow_->adjustSize();
        actionRow_->move(int(w) - inset - actionRow_->width(), inset);
    }
    const int side = int(2 * kAvatarRadius);
    if (parts_.bannerHidden) {
        dressed_->setGeometry(int(card.left() + w / 2 - kAvatarRadius), int(overhang().top()), side, side);
    } else {
        dressed_->setGeometry(int(w / 2 - kAvatarRadius), int(kAvatarTop), side, side);
    }
    static_cast<RingShadow*>(ringShadow_)->place(dressed_->geometry());
    // Back to front. Behind the content: banner, effect, then the column (header and content);
    // otherwise the column, the effect over it, and the avatar over the effect when it is behind
    // the avatar. Each raise moves the avatar's overlays with it. Every raise and lower that moves
    // a view repaints its whole rectangle (the effect's is the whole card), and the banner and the
    // still both go to the bottom, so the order is made only when what it depends on changed: a
    // layout request from the content places the card again without painting it again.
    const Stacking stacking{bannerShown, behindContent_, behindAvatar_, body_->children().size(),
                            children().size()};
    const bool restack = !(stackedFor_ == stacking);
    stackedFor_ = stacking;
    if (restack) {
        stack(bannerShown);
    }
    if (parts_.badge != nullptr) {
        parts_.badge->adjustSize();
        const QRect a = dressed_->geometry();
        parts_.badge->move(a.right() + 1 - parts_.badge->width(), a.bottom() + 1 - parts_.badge->height());
        if (restack) {
            parts_.badge->raise();
        }
    }
    placeStill(restack);
    setFixedSize(sizeHint());
    placing_ = false;
}

void ProfileCard::stack(bool bannerShown) {
    if (bannerShown) {
        parts_.banner->lower();
    }
    if (behindContent_) {
        effect_->raise();
        scroll_->raise();
    } else {
        scroll_->raise();
    }
    if (actionRow_ != nullptr) {
        actionRow_->raise();
    }
    dressed_->raise();
    if (!behindContent_ && !behindAvatar_) {
        effect_->raise();
    }
    // Right under the avatar and what is drawn behind it (its border's back pass).
    ringShadow_->stackUnder(dressed_->backPass() ? dressed_->backPass() : dressed_);
}

void ProfileCard::placeStill(bool restack) {
    auto* still = static_cast<StillUnder*>(still_);
    // Worth it under a frame, whose back pass is laid whole at every step of what moves over the
    // card (its own front, the scene, the border); the plain box alone is a fill as quick as a copy.
    const double ratio = devicePixelRatioF();
    const cosmetics::CardBox& box = frame_->cardBox();
    QRect covered;
    if (stillsOn && framed_ && ratio >= 1 && ratio == std::round(ratio) && box.color.isValid() &&
        box.color.alpha() == 255) {
        covered = effects::boxCoveredWhole(frame_->cardRect(), box.radius);
    }
    if (covered.isEmpty()) {
        still->hide();
        frame_->setBackHidden(QRect());
        return;
    }
    // The frame decoration lays the body out at the card's corner: the still stands in the body.
    const QPoint body = frame_->cardRect().topLeft().toPoint();
    still->setGeometry(covered.translated(-body));
    // Lowest in the body: the banner over it paints itself (its gradients are not the same pixels
    // drawn anywhere but where the window draws them).
    if (restack || still->isHidden()) {
        still->lower();
    }
    frame_->setBackHidden(covered);
    still->show();
    still->prepareBlank();
}

void ProfileCard::composeStills(bool on) {
    stillsOn = on;
}

int ProfileCard::stillsComposed() const {
    return static_cast<const StillUnder*>(still_)->composed();
}

bool ProfileCard::composesStill() const {
    return !still_->isHidden();
}

bool ProfileCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && scroll_ != nullptr && watched == scroll_->widget()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

bool ProfileCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            resolve();
            break;
        case QEvent::LayoutRequest:
        case QEvent::ScreenChangeInternal:  // the pixel ratio may be another now
            place();
            break;
        default:
            break;
    }
    return handled;
}

// ---- ProfileCardOnPage ----

void ProfileCardOnPage::mark(QWidget* widget) {
    widget->setProperty(kOnPage, true);
}

bool ProfileCardOnPage::of(const QWidget* context) {
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        if (w->property(kOnPage).toBool()) {
            return true;
        }
    }
    return false;
}

// ---- ProfileCardAction ----

ProfileCardAction::ProfileCardAction(Glyph icon, QString tooltip, std::function<void()> onPressed,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("profile-card-action"));
    setFixedSize(52, 48);
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(icon, Qt::white, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(4, 0, 48, 48);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QObject::connect(button, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
}

void ProfileCardAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 89));
    painter.drawEllipse(QRectF(4, 0, 48, 48));
}

// ---- PageProfileCard ----

double PageProfileCard::topPaddingFor(bool bannerHidden, bool dressed) {
    if (!bannerHidden) {
        return 6;
    }
    return dressed ? 46.5 : 0;
}

PageProfileCard::PageProfileCard(Builder builder, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("page-profile-card"));
    ProfileCardOnPage::mark(this);
}

void PageProfileCard::rebuild() {
    builtWidth_ = -1;
    place();
}

double PageProfileCard::topPadding() const {
    if (!card_) {
        return 0;
    }
    const ProfileCard::Parts& p = card_->parts();
    const bool dressed = p.borderId.has_value() || (p.avatarEffectId.has_value() && card_->effectsShown());
    return topPaddingFor(p.bannerHidden, dressed);
}

void PageProfileCard::place() {
    // A page no layout has sized yet holds a placeholder width: the card is built at its widest, the
    // width a page almost always has, instead of at the placeholder's, which the first layout would
    // build again (and whose taller card the window would be laid out and painted for first).
    const double width = testAttribute(Qt::WA_Resized) ? widthFor(std::max(1, this->width())) : kWidest;
    if (!card_ || builtWidth_ != width) {
        delete card_;
        card_ = builder_ ? builder_(width) : nullptr;
        builtWidth_ = width;
        if (card_) {
            card_->setParent(this);
            card_->show();
        }
        updateGeometry();
    }
    if (!card_) {
        return;
    }
    // The card's own rectangle holds its overhang: the card itself lands at the padding.
    const QMargins m = card_->overhang();
    const QSize size = card_->sizeHint();
    const int x = int(std::round((this->width() - card_->cardWidth()) / 2)) - m.left();
    const int cardTop = int(std::round(topPadding()));
    const int y = std::max(0, cardTop - m.top());
    card_->setGeometry(x, y, size.width(), size.height());
}

QSize PageProfileCard::sizeHint() const {
    return QSize(340, heightForWidth(340));
}

int PageProfileCard::heightForWidth(int width) const {
    if (!card_) {
        return 0;
    }
    Q_UNUSED(width);
    const int cardTop = int(std::round(topPadding()));
    const int y = std::max(0, cardTop - card_->overhang().top());
    return y + card_->sizeHint().height();
}

void PageProfileCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// ---- ProfileDialogShell ----

ProfileDialogShell::ProfileDialogShell(ProfileCard* card, QWidget* parent)
    : QWidget(parent), controller_(new TimedAnimation(async::defaultClock(), 0, this)) {
    setObjectName(QStringLiteral("profile-dialog-shell"));
    connect(controller_, &TimedAnimation::valueChanged, this, &ProfileDialogShell::sync);
    connect(controller_, &TimedAnimation::finished, this, &ProfileDialogShell::sync);
    controller_->forward(kEntranceMs);
    // Its route is an overlay: the shell fades with the route's entrance and exit itself.
    route_ = new RouteProgress(this, [this](double) { sync(); });
    setCard(card);
}

ProfileDialogShell::~ProfileDialogShell() = default;

void ProfileDialogShell::setCard(ProfileCard* card) {
    if (card == card_) {
        return;
    }
    if (ProfileCard* old = card_) {
        old->hide();
        old->deleteLater();
    }
    card_ = card;
    if (card_) {
        card_->setParent(this);
        card_->show();
    }
    sync();
}

void ProfileDialogShell::setAbove(QWidget* above, double gap) {
    aboveGap_ = gap;
    if (above == above_) {
        sync();
        return;
    }
    if (QWidget* old = above_) {
        old->hide();
        old->deleteLater();
    }
    above_ = above;
    if (above_) {
        above_->setParent(this);
        above_->show();
    }
    sync();
}

double ProfileDialogShell::scale() const {
    static const QEasingCurve outBack = cubic(QPointF(0.175, 0.885), QPointF(0.32, 1.275));
    return outBack.valueForProgress(controller_->value());
}

double ProfileDialogShell::opacity() const {
    static const QEasingCurve easeIn = cubic(QPointF(0.42, 0), QPointF(1, 1));
    return std::clamp(easeIn.valueForProgress(controller_->value()), 0.0, 1.0);
}

QPointF ProfileDialogShell::tiltedBy(QPointF tilt, QPointF delta) {
    const QPointF sum = tilt + delta;
    return QPointF(std::clamp(sum.x(), -kTiltLimit, kTiltLimit),
                   std::clamp(sum.y(), -kTiltLimit, kTiltLimit));
}

QTransform ProfileDialogShell::transformFor(const QRectF& box, QPointF tilt, double scale) {
    // Perspective (w gains 0.001 z), a turn about x by −tilt.y × 0.01 and about y by tilt.x × 0.01,
    // then the scale; all about the box's centre. Points of the card lie at z = 0.
    const double ax = -tilt.y() * kTiltPerPixel;
    const double ay = tilt.x() * kTiltPerPixel;
    const double cx = std::cos(ax), sx = std::sin(ax);
    const double cy = std::cos(ay), sy = std::sin(ay);
    // Rx · Ry applied to (x, y, 0) then scaled: rows of the 3 × 3 rotation.
    const double r00 = cy, r01 = 0;
    const double r10 = sx * sy, r11 = cx;
    const double r20 = -cx * sy, r21 = sx;
    const double p = 0.001;
    const QPointF c = box.center();
    // (x, y) relative to the centre → x' = s(r00 x + r01 y), y' = s(r10 x + r11 y), w = 1 + p s(r20 x + r21
    // y).
    const QTransform m(scale * r00, scale * r10, p * scale * r20, scale * r01, scale * r11, p * scale * r21,
                       0, 0, 1);
    return QTransform::fromTranslate(-c.x(), -c.y()) * m * QTransform::fromTranslate(c.x(), c.y());
}

double ProfileDialogShell::routeProgress() const {
    return route_ != nullptr ? route_->value() : 1;
}

bool ProfileDialogShell::drawnAsImage() const {
    return controller_->isRunning() || controller_->value() < 1 || !tilt_.isNull() || routeProgress() < 1;
}

namespace {

// The view above's size: its own, within its maximum width and the card's.
QSize aboveSize(const QWidget* above, int cardWidth) {
    if (!above) {
        return {};
    }
    const int w = std::min({above->sizeHint().width(), above->maximumWidth(), std::max(cardWidth, 1)});
    const int h = above->hasHeightForWidth() ? above->heightForWidth(w) : above->sizeHint().height();
    return QSize(w, h);
}

}  // namespace

QRect ProfileDialogShell::contentBox() const {
    if (!card_) {
        return {};
    }
    const QSize card = card_->sizeHint();
    const QSize above = aboveSize(above_, card.width());
    const int aboveH = above_ ? above.height() + int(std::round(aboveGap_)) : 0;
    const QSize size(std::max(card.width(), above.width()), card.height() + aboveH);
    // Centred; content taller than the screen keeps its top (banner and avatar) in view.
    return QRect(QPoint((width() - size.width()) / 2, std::max(0, (height() - size.height()) / 2)), size);
}

QRect ProfileDialogShell::aboveBox() const {
    if (!card_ || !above_) {
        return {};
    }
    const QRect content = contentBox();
    const QSize size = aboveSize(above_, card_->sizeHint().width());
    return QRect(QPoint(content.left() + (content.width() - size.width()) / 2, content.top()), size);
}

QRect ProfileDialogShell::cardBox() const {
    if (!card_) {
        return {};
    }
    const QSize size = card_->sizeHint();
    const QRect content = contentBox();
    return QRect(
        QPoint(content.left() + (content.width() - size.width()) / 2, content.bottom() + 1 - size.height()),
        size);
}

void ProfileDialogShell::sync() {
    if (syncing_) {
        return;  // rendering the card sent the shell its pending resize; this pass covers it
    }
    if (!card_) {
        snapshot_ = QImage();
        update();
        return;
    }
    syncing_ = true;
    const QRect box = cardBox();
    const QRect aboveAt = aboveBox();
    const QRect content = contentBox();
    if (drawnAsImage()) {
        // The live card is drawn into an image and shown transformed. It stays shown (its
        // decorations keep running) but out of the shell's rectangle, where nothing of it paints.
        // The picture waits until the shell is shown.
        card_->setGeometry(QRect(QPoint(-content.width() - 1, box.top()), box.size()));
        if (above_) {
            above_->setGeometry(QRect(QPoint(-content.width() - 1, aboveAt.top()), aboveAt.size()));
        }
        snapshot_ = QImage();
        if (isVisible()) {
            QImage image(content.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(devicePixelRatioF());
            image.fill(Qt::transparent);
            if (above_) {
                above_->render(&image, aboveAt.topLeft() - content.topLeft(), QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
            card_->render(&image, box.topLeft() - content.topLeft(), QRegion(), QWidget::DrawChildren);
            snapshot_ = image;
        }
    } else {
        snapshot_ = QImage();
        card_->setGeometry(box);
        if (above_) {
            above_->setGeometry(aboveAt);
        }
    }
    syncing_ = false;
    update();
}

bool ProfileDialogShell::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutRequest ||
        event->type() == QEvent::Show) {
        sync();  // the card changed its size, or the picture can be taken now
    }
    return handled;
}

void ProfileDialogShell::dragBy(QPointF delta) {
    tilt_ = tiltedBy(tilt_, delta);
    sync();
}

void ProfileDialogShell::endDrag() {
    tilt_ = QPointF();
    sync();
}

void ProfileDialogShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.6 * 255 * routeProgress() + 0.5)));
    if (!snapshot_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect box = contentBox();
        painter.setTransform(transformFor(box, tilt_, scale()));
        painter.setOpacity(opacity() * routeProgress());
        painter.drawImage(box.topLeft(), snapshot_);
    }
}

void ProfileDialogShell::resizeEvent(QResizeEvent*) {
    sync();
}

void ProfileDialogShell::mousePressEvent(QMouseEvent* event) {
    pressOnCard_ = card_ && (card_->cardRect().translated(cardBox().topLeft()).contains(event->position()) ||
                             aboveBox().contains(event->position().toPoint()));
    dragFrom_ = event->position();
    dragging_ = false;
    event->accept();
}

void ProfileDialogShell::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_ || !pressOnCard_) {
        return;
    }
    const QPointF delta = event->position() - *dragFrom_;
    dragFrom_ = event->position();
    dragging_ = true;
    dragBy(delta);
}

void ProfileDialogShell::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDrag = dragging_;
    const bool onCard = pressOnCard_;
    dragFrom_.reset();
    dragging_ = false;
    pressOnCard_ = false;
    if (wasDrag) {
        endDrag();
        return;
    }
    // A tap on the card does nothing; anywhere else it closes the dialog.
    if (!onCard && rect().contains(event->position().toPoint())) {
        closeRoute(this);
    }
}

QCoro::Task<void> showProfileDialogShell(QWidget* context, std::function<ProfileDialogShell*()> build,
                                         const QString& name) {
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator || !build) {
        co_return;
    }
    // An overlay: the shell draws the one scrim itself and fills the whole navigator.
    auto route =
        std::make_unique<OverlayRoute>(RouteSettings{name, {}}, std::move(build),
                                       ProfileDialogShell::kRouteFadeMs, ProfileDialogShell::kRouteFadeMs);
    async::SharedResult<QVariant> shown = navigator->push(std::move(route));
    co_await shown;
}

QCoro::Task<void> showProfileDialog(QWidget* context, std::function<ProfileCard*()> build,
                                    const QString& name) {
    QCoro::Task<void> shown = showProfileDialogShell(
        context, [build = std::move(build)] { return new ProfileDialogShell(build ? build() : nullptr); },
        name);
    co_await std::move(shown);
}

}  // namespace zt
