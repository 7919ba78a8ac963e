/*
 * Draws the user's own look with the cosmetics in wear_ applied, as one of three scenes: a profile
 * card, a pair of bubbles or a nameplate on a panel. rebuild replaces the whole scene, then asks
 * for a new layout and calls place, which also runs on each resize. Bubbles and nameplate are laid
 * out at the width of the box, the smaller of the widget's width and width_. The card keeps its
 * natural size, and in a narrower box paintEvent draws it scaled down. heightForWidth and place
 * must use the same box and scale, or the scene would not fit the height reserved for it.
 */
#include "features/shop/presentation/my_look_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/appearance.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/label_face.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/shop/presentation/shop_parts.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kAvatarRadius = 50;
// Space above the card for the avatar when there is no banner; cardY rounds it up to 47 before
// subtracting the overhang.
constexpr double kHiddenBannerRoom = 46.5;

// Null when the service is not registered, which rebuild treats like an appearance not yet known.
AppearanceService* appearanceOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<AppearanceService>() ? &registry.get<AppearanceService>() : nullptr;
}

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& colour,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The face takes whole pixels, so a size of 14.5 becomes 15.
    setLabelFace(l, int(std::lround(pixelSize)), weight, colour);
    return l;
}

// The nameplate scene's panel: the theme's highest surface container at 35 % opacity, with the
// theme's corners for 14. Painted from the theme in effect, so it follows a theme change.
class BackdropPanel final : public QWidget {
public:
    using QWidget::QWidget;

    // Falls back to surfaceMuted when there is no toolkit theme or its container colour is
    // invalid.
    QColor fill() const {
        const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
        QColor colour = theme && theme->scheme.surfaceContainerHighest.isValid()
                            ? theme->scheme.surfaceContainerHighest
                            : zt(this).colors.surfaceMuted;
        // Replaces whatever alpha the theme colour had instead of multiplying it.
        colour.setAlphaF(0.35);
        return colour;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        const qreal r = zt(this).borderRadius(14);
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }
};

// The card scene: the room the avatar stands in when the banner is hidden, then the card.
class CardScene final : public QWidget {
public:
    CardScene(double top, QWidget* parent) : QWidget(parent), top_(top) {}

    // Expects a card that is already a child of this scene, since its geometry is set in the
    // scene's coordinates. Until this call the size hint is invalid.
    void setCard(ProfileCard* card) {
        card_ = card;
        place();
    }
    QSize sizeHint() const override {
        if (!card_) {
            return {};
        }
        const QSize card = card_->sizeHint();
        return {card.width(), cardY() + card.height()};
    }

protected:
    // The scene has no layout of its own, so a change in the card's size hint arrives here as a
    // LayoutRequest, and without place the card would keep its old size.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            place();
        }
        return handled;
    }

private:
    // The card's own rectangle holds its overhang: the card itself starts at the room's end.
    int cardY() const { return std::max(0, int(std::ceil(top_)) - card_->overhang().top()); }
    // With top_ at 46.5 and an overhang of 20, the card's rectangle starts at 47 - 20 = 27 and the
    // card itself at 47. An overhang larger than the room gives 0, so the rectangle never starts
    // above the scene.
    void place() {
        if (!card_) {
            return;
        }
        card_->setGeometry(QRect(QPoint(0, cardY()), card_->sizeHint()));
        resize(sizeHint());
    }

    double top_;
    // Becomes null if the card is deleted, and sizeHint and place then do without it.
    QPointer<ProfileCard> card_;
};

}  // namespace

MyLookPreview::MyLookPreview(LookWear wear, LookFocus focus, double width, QWidget* parent)
    : QWidget(parent), wear_(std::move(wear)), focus_(focus), width_(width) {
    // The preview is only a picture: clicks on it or its children reach what lies beneath, and it
    // takes no keyboard focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    if (focus_ == LookFocus::card) {
        // Only the card scene reads the saved appearance, so the other two need no rebuild when it
        // changes.
        if (AppearanceService* appearance = appearanceOrNull()) {
            connect(appearance, &AppearanceService::mineChanged, this, &MyLookPreview::rebuild);
        }
    }
    rebuild();
}

// A kind with no entry in wear_ gives nullopt, which the scenes pass on unchanged.
std::optional<QString> MyLookPreview::worn(CosmeticKind kind) const {
    const auto at = wear_.find(kind);
    return at == wear_.end() ? std::nullopt : std::optional(at->second);
}

void MyLookPreview::rebuild() {
    // Scenes are not updated in place. Deleting the old one removes its child widgets too, and the
    // new one reads wear, appearance and theme afresh.
    delete scene_;
    switch (focus_) {
        case LookFocus::card: {
            AppearanceService* appearance = appearanceOrNull();
            // The second argument tells "not known yet" from "known, but without a banner": with
            // no appearance it is false and the banner stays pending.
            scene_ =
                buildCard(appearance ? appearance->mine() : std::nullopt, appearance && appearance->mine());
            break;
        }
        case LookFocus::bubble:
            scene_ = buildBubbles();
            break;
        case LookFocus::backdrop:
            scene_ = buildBackdrop();
            break;
    }
    // A child added to a parent that is already visible stays hidden until it is shown, as happens
    // on a later rebuild.
    scene_->show();
    // The new scene may have another height, for example when a bio appears, so the surrounding
    // layout has to ask again.
    updateGeometry();
    place();
}

QWidget* MyLookPreview::buildCard(const std::optional<ProfileAppearance>& appearance, bool known) {
    const ZtTokens tokens = zt(this);
    const bool hidden = appearance && appearance->bannerHidden;
    // Without a banner the avatar needs room above the card; with one, the card starts at the top
    // and this is 0.
    auto* scene = new CardScene(hidden ? kHiddenBannerRoom : 0, this);
    scene->setObjectName(u"shop-preview-card"_s);
    ProfileCardOnPage::mark(scene);

    ProfileBanner* banner = nullptr;
    if (!hidden) {
        banner = new ProfileBanner;
        banner->setObjectName(u"shop-preview-banner"_s);
        banner->setRequestWidth(kCardWidth);
        banner->setPending(!known);  // a plain fill until the appearance is known
        if (appearance && appearance->bannerUrl) {
            banner->setUrl(appearance->bannerUrl);
            banner->setFraming(appearance->bannerFraming);
        } else if (known && shopPictureUrl()) {
            // No banner picture: the user's own picture stretched over the banner, square.
            auto* stretched = new CharacterAvatar;
            stretched->setObjectName(u"shop-preview-banner-picture"_s);
            stretched->setAvatar(
                {.name = shopMyName(), .imageUrl = shopPictureUrl(), .radius = 170, .cornerRadius = 0.0});
            banner->setPlaceholder(stretched);
        }
    }

    // Made under the scene for its texts; the card takes it over.
    auto* content = new QWidget(scene);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* name = label(shopMyName(), 24, QFont::Bold, tokens.colors.ink, content);
    name->setObjectName(u"shop-preview-name"_s);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    // A bio of spaces only counts as none, so no heading stands over an empty text. The trim
    // serves this test alone; the bio is shown as stored.
    if (appearance && appearance->bio && !appearance->bio->trimmed().isEmpty()) {
        column->addSpacing(16);
        const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
        const QColor variant = theme ? theme->scheme.onSurfaceVariant : tokens.colors.inkMuted;
        QLabel* heading = label(AppLocalizations::of(this).aboutMe(), 14, QFont::Bold, variant, content);
        heading->setObjectName(u"shop-preview-about"_s);
        column->addWidget(heading);
        column->addSpacing(6);
        auto* bio = new ClampedText(*appearance->bio, 3, 14, QFont::Normal, tokens.colors.ink, content);
        bio->setObjectName(u"shop-preview-bio"_s);
        bio->setLineHeight(1.45);
        column->addWidget(bio);
    }

    ProfileCard::Parts parts;
    parts.banner = banner;
    parts.avatar = shopMyPicture(kAvatarRadius);
    // The worn items come from wear_, while the banner and bio come from the saved appearance, so
    // a look can be previewed without changing what is saved.
    parts.borderId = worn(CosmeticKind::border);
    parts.avatarEffectId = worn(CosmeticKind::avatarEffect);
    parts.profileEffectId = worn(CosmeticKind::profileEffect);
    parts.cardFrameId = worn(CosmeticKind::cardFrame);
    parts.content = content;
    parts.width = kCardWidth;
    parts.bannerHidden = hidden;
    auto* card = new ProfileCard(std::move(parts), scene);
    card->setObjectName(u"shop-preview-profile-card"_s);
    // Places the card at once, so the scene already has a valid size hint when rebuild goes on to
    // place it.
    scene->setCard(card);
    return scene;
}

QWidget* MyLookPreview::buildBubbles() {
    auto* scene = new QWidget(this);
    scene->setObjectName(u"shop-preview-bubble"_s);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(scene);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    // Both samples wear the same bubble but differ in base colour and side, so one choice is seen
    // on each.
    const std::optional<QString> bubble = worn(CosmeticKind::bubble);
    column->addWidget(new cosmetics::BubbleSample(bubble, l10n.bubbleSampleInCharacter(),
                                                  tokens.colors.bubbleIc, 15, true, scene),
                      0, Qt::AlignLeft);
    column->addWidget(new cosmetics::BubbleSample(bubble, l10n.bubbleSampleOutOfCharacter(),
                                                  tokens.colors.bubbleOoc, 15, true, scene),
                      0, Qt::AlignRight);
    return scene;
}

QWidget* MyLookPreview::buildBackdrop() {
    auto* scene = new BackdropPanel(this);
    scene->setObjectName(u"shop-preview-backdrop"_s);
    const ZtTokens tokens = zt(this);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(14);
    // The picture and the decoration around it are given the same radius, 24, and should be
    // changed together.
    CharacterAvatar* face = shopMyPicture(24);
    line->addWidget(new cosmetics::AvatarDecoration(face, 24, worn(CosmeticKind::border),
                                                    worn(CosmeticKind::avatarEffect), true, false, row));
    auto* name = new ClampedText(shopMyName(), 1, 16, QFont::Medium, std::nullopt, row);
    name->setObjectName(u"shop-preview-plate-name"_s);
    // The stretch gives the name all the width the avatar leaves.
    line->addWidget(name, 1);
    auto* plate =
        new NameplateDecoration(row, worn(CosmeticKind::nameplate), {}, std::nullopt, true, true, scene);
    auto* panel = new QVBoxLayout(scene);
    // Half the corner radius is kept as margin around the plate: a radius of 14 gives 7, and an
    // odd 13 is cut to 6.
    const int r = int(std::lround(tokens.borderRadius(14)));
    panel->setContentsMargins(r / 2, r / 2, r / 2, r / 2);
    panel->addWidget(plate);
    return scene;
}

// The card is never enlarged: a natural width of 340 in a box of 170 gives 0.5, and in a box of
// 400 gives 1. The other scenes, and a card without a usable width, also give 1.
double MyLookPreview::cardScale() const {
    if (focus_ != LookFocus::card || !scene_) {
        return 1;
    }
    const double box = std::min(double(width()), width_);
    const double natural = scene_->sizeHint().width();
    return natural > 0 ? std::min(1.0, box / natural) : 1.0;
}

QSize MyLookPreview::sizeHint() const {
    const int w = int(width_);
    return {w, heightForWidth(w)};
}

// Works from the width the caller proposes, not the current one, so the scale is computed here and
// not taken from cardScale. A card of 340 by 401 at width 170 needs 200.5, rounded up to 201 so
// the last row is not cut off.
int MyLookPreview::heightForWidth(int width) const {
    if (!scene_) {
        return 0;
    }
    const double box = std::min(double(width), width_);
    if (focus_ == LookFocus::card) {
        // An empty or invalid hint would otherwise mean dividing by zero or by a negative width.
        const double natural = std::max(1, scene_->sizeHint().width());
        const double scale = std::min(1.0, box / natural);
        return int(std::ceil(scene_->sizeHint().height() * scale));
    }
    return scene_->hasHeightForWidth() ? scene_->heightForWidth(int(box)) : scene_->sizeHint().height();
}

void MyLookPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MyLookPreview::place() {
    if (!scene_) {
        return;
    }
    const double box = std::min(double(width()), width_);
    if (focus_ == LookFocus::card) {
        const QSize natural = scene_->sizeHint();
        const double scale = cardScale();
        // Scaled down, the card is drawn as a picture of itself; at full size it is itself.
        scene_->setAttribute(Qt::WA_DontShowOnScreen, scale < 1);
        // Even when it is drawn smaller, the scene keeps its natural size, because paintEvent
        // scales the finished picture.
        scene_->resize(natural);
        if (scale >= 1) {
            // Centres the scene at full size; when scaled, paintEvent works out the offset
            // instead.
            scene_->move((width() - natural.width()) / 2, 0);
        }
        // The scale may have changed, so the picture from the last paint may no longer match.
        update();
        return;
    }
    const int w = int(box);
    // The same rule as in heightForWidth, so the scene gets the height that was reserved for it.
    const int h = scene_->hasHeightForWidth() ? scene_->heightForWidth(w) : scene_->sizeHint().height();
    scene_->setGeometry((width() - w) / 2, 0, w, h);
}

void MyLookPreview::paintEvent(QPaintEvent*) {
    const double scale = cardScale();
    // At full size the scene paints itself as a child widget, and drawing it here too would show
    // it twice.
    if (focus_ != LookFocus::card || scale >= 1 || !scene_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize natural = scene_->size();
    // The shift comes before the scaling, so it counts in the preview's own pixels: a card of 340
    // at scale 0.5 in a preview 200 wide starts at (200 - 170) / 2 = 15.
    painter.translate((width() - natural.width() * scale) / 2, 0);
    painter.scale(scale, scale);
    // Passing only DrawChildren leaves out the scene's window background, so what is behind the
    // preview stays visible around the card.
    scene_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

}  // namespace zt
