#include "features/shop/presentation/my_look_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/appearance.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/profile_banner.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/shop/presentation/shop_parts.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kBannerHeight = 120;
constexpr double kAvatarRadius = 50;
constexpr double kHiddenBannerRoom = 46.5;

AppearanceService* appearanceOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<AppearanceService>() ? &registry.get<AppearanceService>() : nullptr;
}

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& colour,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPixelSize(int(std::lround(pixelSize)));
    font.setWeight(weight);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

// The card's content: banner (or the room the avatar stands in), the dressed avatar over its lower
// edge, the name and the bio.
class CardBody : public QWidget {
public:
    CardBody(const std::optional<ProfileAppearance>& appearance, bool known,
             const std::optional<QString>& border, const std::optional<QString>& effect,
             const std::optional<QString>& profileEffect, QWidget* parent)
        : QWidget(parent) {
        const ZtTokens tokens = zt(parent ? parent : this);
        const double radius = tokens.borderRadius(24);
        const bool hidden = appearance && appearance->bannerHidden;
        // The profile effect's scene behind the content.
        if (profileEffect) {
            auto* layer = new cosmetics::ProfileEffectLayer(profileEffect, true, 0, radius, this);
            layer->lower();
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 20);
        column->setSpacing(0);
        // The head: the banner, with the avatar standing over its lower edge (above the card when the
        // banner is hidden).
        head_ = new QWidget(this);
        if (!hidden) {
            banner_ = new ProfileBanner(head_);
            banner_->setObjectName(u"shop-preview-banner"_s);
            banner_->setRequestWidth(MyLookPreview::kCardWidth);
            banner_->setPending(!known);
            if (appearance && appearance->bannerUrl) {
                banner_->setUrl(appearance->bannerUrl);
                banner_->setFraming(appearance->bannerFraming);
            } else if (known && shopPictureUrl()) {
                // No banner picture: the user's own picture stretched over the banner, square.
                auto* stretched = new CharacterAvatar;
                stretched->setObjectName(u"shop-preview-banner-picture"_s);
                stretched->setAvatar(
                    {.name = shopMyName(), .imageUrl = shopPictureUrl(), .radius = 170, .cornerRadius = 0.0});
                banner_->setPlaceholder(stretched);
            }
        }
        CharacterAvatar* face = shopMyPicture(kAvatarRadius);
        avatar_ = new cosmetics::AvatarDecoration(face, kAvatarRadius, border, effect, true, false, head_);
        avatar_->setObjectName(u"shop-preview-avatar"_s);
        const int avatarBox = std::max(avatar_->sizeHint().height(), int(2 * kAvatarRadius));
        head_->setFixedHeight(hidden ? avatarBox / 2 + int(kAvatarRadius)
                                     : int(kBannerHeight) + avatarBox / 2);
        column->addWidget(head_);
        column->addSpacing(10);
        QLabel* name = label(shopMyName(), 24, QFont::Bold, tokens.colors.ink, this);
        name->setObjectName(u"shop-preview-name"_s);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        if (appearance && appearance->bio && !appearance->bio->trimmed().isEmpty()) {
            auto* about = new QVBoxLayout;
            about->setContentsMargins(20, 16, 20, 0);
            about->setSpacing(6);
            const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(parent ? parent : this);
            const QColor variant = theme ? theme->scheme.onSurfaceVariant : tokens.colors.inkMuted;
            QLabel* heading =
                label(AppLocalizations::of(parent ? parent : this).aboutMe(), 14, QFont::Bold, variant, this);
            heading->setObjectName(u"shop-preview-about"_s);
            about->addWidget(heading);
            auto* bio = new ClampedText(*appearance->bio, 3, 14, QFont::Normal, tokens.colors.ink, this);
            bio->setObjectName(u"shop-preview-bio"_s);
            about->addWidget(bio);
            column->addLayout(about);
        }
        setFixedWidth(int(MyLookPreview::kCardWidth));
    }

    ProfileBanner* banner() const { return banner_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (QWidget* child : findChildren<cosmetics::ProfileEffectLayer*>(Qt::FindDirectChildrenOnly)) {
            child->setGeometry(rect());
        }
        const int w = width();
        const QSize avatar =
            avatar_->sizeHint().expandedTo(QSize(int(2 * kAvatarRadius), int(2 * kAvatarRadius)));
        if (banner_) {
            banner_->setGeometry(0, 0, w, int(kBannerHeight));
            avatar_->setGeometry((w - avatar.width()) / 2, int(kBannerHeight) - avatar.height() / 2,
                                 avatar.width(), avatar.height());
        } else {
            avatar_->setGeometry((w - avatar.width()) / 2, head_->height() - avatar.height(), avatar.width(),
                                 avatar.height());
        }
    }

private:
    QWidget* head_ = nullptr;
    ProfileBanner* banner_ = nullptr;
    QWidget* avatar_ = nullptr;
};

}  // namespace

MyLookPreview::MyLookPreview(LookWear wear, LookFocus focus, double width, QWidget* parent)
    : QWidget(parent), wear_(std::move(wear)), focus_(focus), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    if (focus_ == LookFocus::card) {
        if (AppearanceService* appearance = appearanceOrNull()) {
            connect(appearance, &AppearanceService::mineChanged, this, &MyLookPreview::rebuild);
        }
    }
    rebuild();
}

std::optional<QString> MyLookPreview::worn(CosmeticKind kind) const {
    const auto at = wear_.find(kind);
    return at == wear_.end() ? std::nullopt : std::optional(at->second);
}

void MyLookPreview::rebuild() {
    delete scene_;
    switch (focus_) {
        case LookFocus::card: {
            AppearanceService* appearance = appearanceOrNull();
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
    scene_->show();
    updateGeometry();
    place();
}

QWidget* MyLookPreview::buildCard(const std::optional<ProfileAppearance>& appearance, bool known) {
    auto* scene = new QWidget(this);
    scene->setObjectName(u"shop-preview-card"_s);
    auto* column = new QVBoxLayout(scene);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (appearance && appearance->bannerHidden) {
        column->addSpacing(int(std::ceil(kHiddenBannerRoom)));  // the avatar then stands above the card
    }
    const ZtTokens tokens = zt(this);
    auto* body = new CardBody(appearance, known, worn(CosmeticKind::border), worn(CosmeticKind::avatarEffect),
                              worn(CosmeticKind::profileEffect), scene);
    body->adjustSize();
    const double radius = tokens.borderRadius(24);
    auto* framed = new cosmetics::CardFrameDecoration(
        body, worn(CosmeticKind::cardFrame), tokens.colors.surface, radius,
        cosmetics::CardBox{tokens.colors.surface, radius, {}}, nullptr, true, scene);
    framed->setObjectName(u"shop-preview-frame"_s);
    const QSize card =
        body->sizeHint().expandedTo(QSize(int(kCardWidth), body->heightForWidth(int(kCardWidth))));
    framed->setFixedSize(card + QSize(2 * int(cosmetics::CardFrameDecoration::kOverhang),
                                      2 * int(cosmetics::CardFrameDecoration::kOverhang)));
    body->setGeometry(QRect(QPoint(int(cosmetics::CardFrameDecoration::kOverhang),
                                   int(cosmetics::CardFrameDecoration::kOverhang)),
                            card));
    column->addWidget(framed, 0, Qt::AlignHCenter);
    scene->adjustSize();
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
    auto* scene = new QWidget(this);
    scene->setObjectName(u"shop-preview-backdrop"_s);
    const ZtTokens tokens = zt(this);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(14);
    CharacterAvatar* face = shopMyPicture(24);
    line->addWidget(new cosmetics::AvatarDecoration(face, 24, worn(CosmeticKind::border),
                                                    worn(CosmeticKind::avatarEffect), true, false, row));
    auto* name = new ClampedText(shopMyName(), 1, 16, QFont::Medium, std::nullopt, row);
    name->setObjectName(u"shop-preview-plate-name"_s);
    line->addWidget(name, 1);
    auto* plate =
        new NameplateDecoration(row, worn(CosmeticKind::nameplate), {}, std::nullopt, true, true, scene);
    auto* panel = new QVBoxLayout(scene);
    const int r = int(std::lround(tokens.borderRadius(14)));
    panel->setContentsMargins(r / 2, r / 2, r / 2, r / 2);
    panel->addWidget(plate);
    return scene;
}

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

int MyLookPreview::heightForWidth(int width) const {
    if (!scene_) {
        return 0;
    }
    const double box = std::min(double(width), width_);
    if (focus_ == LookFocus::card) {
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
        scene_->resize(natural);
        if (scale >= 1) {
            scene_->move((width() - natural.width()) / 2, 0);
        }
        update();
        return;
    }
    const int w = int(box);
    const int h = scene_->hasHeightForWidth() ? scene_->heightForWidth(w) : scene_->sizeHint().height();
    scene_->setGeometry((width() - w) / 2, 0, w, h);
}

void MyLookPreview::paintEvent(QPaintEvent*) {
    const double scale = cardScale();
    if (focus_ != LookFocus::card || scale >= 1 || !scene_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize natural = scene_->size();
    painter.translate((width() - natural.width() * scale) / 2, 0);
    painter.scale(scale, scale);
    scene_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

}  // namespace zt
