/*
 * Turns one set of inputs into a freshly built card: setInputs stores the inputs and asks the page
 * to rebuild, and the page gets its card from build through the callback given in the constructor.
 * build reads the stored inputs, the catalogue, the theme and the texts, makes new widgets and
 * hands them to the card in one Parts value, so no old widget is patched. Avatar taps come back
 * through eventFilter, which reads the same stored inputs. ShopAndCustomize places its two buttons
 * by hand, and its height, size hint and placement all rest on one stacking rule, so they agree
 * for a given width.
 */
#include "features/profile/presentation/my_profile_card.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/auth/email_rules.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/images/instant_image.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

constexpr int kButtonHeight = 40;
constexpr int kButtonGap = 8;

QPushButton* tonalButton(Glyph glyph, const QString& text, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* button = new QPushButton(glyphIcon(glyph, tokens.colors.onPrimaryContainer, 18), text, parent);
    setThemedIcon(button, glyph, &ThemeColors::onPrimaryContainer, 18);
    button->setProperty(ZtStyle::kButtonKind, QStringLiteral("tonal"));
    button->setMinimumHeight(kButtonHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Plain text keeps names and addresses literal: a name holding markup characters is shown as typed
// instead of being read as rich text. The bio label starts here too and switches its format
// afterwards.
QLabel* bodyLabel(const QString& text, QWidget* parent, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    followRole(label, QPalette::WindowText, colour);
    return label;
}

}  // namespace

// ---- ShopAndCustomize ----

ShopAndCustomize::ShopAndCustomize(std::function<void()> onShop, std::function<void()> onCustomize,
                                   QWidget* parent)
    : QWidget(parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    shop_ = tonalButton(Glyph::cart, l10n.shopTitle(), this);
    shop_->setObjectName(QStringLiteral("profile-shop"));
    customize_ = tonalButton(Glyph::palette, l10n.customizeProfile(), this);
    customize_->setObjectName(QStringLiteral("profile-customize"));
    // The handler holds its own copy of the callback. Calling an empty std::function throws, so an
    // unset one makes the click do nothing.
    connect(shop_, &QPushButton::clicked, this, [onShop] {
        if (onShop) {
            onShop();
        }
    });
    connect(customize_, &QPushButton::clicked, this, [onCustomize] {
        if (onCustomize) {
            onCustomize();
        }
    });
    // Tells layouts that the height depends on the width, in line with hasHeightForWidth, so a
    // narrow page can give the pair two rows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With labels 60 and 120 wide, 60 + 120 + 148 = 328 is needed: 328 available keeps one row, 327
// stacks.
bool ShopAndCustomize::stacks(double shopLabel, double customizeLabel, double available) {
    const double needed = shopLabel + customizeLabel + kButtonsExtra;
    // Written so that a NaN anywhere stacks too.
    return !(needed <= available);
}

double ShopAndCustomize::labelWidth(const QString& text) const {
    // The large label style: 14 px, medium weight, scaled with the widget's font.
    QFont font = this->font();
    // The text scale is the widget's point size over the application's: 15 pt over 10 pt gives
    // 1.5, so 14 px becomes 21 px. A font sized in pixels reports no positive point size, and the
    // scale then stays 1.
    const double scale = QApplication::font().pointSizeF() > 0 && font.pointSizeF() > 0
                             ? font.pointSizeF() / QApplication::font().pointSizeF()
                             : 1.0;
    font.setPixelSize(std::max(1, int(std::lround(14 * scale))));
    font.setWeight(QFont::Medium);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Measures the texts the buttons hold at the time of the call, so a changed label counts at the
// next layout pass.
bool ShopAndCustomize::stacksAt(int width) const {
    return stacks(labelWidth(shop_->text()), labelWidth(customize_->text()), width);
}

// Two rows take 2 * 40 + 8 = 88 pixels, one row takes 40.
int ShopAndCustomize::heightForWidth(int width) const {
    return stacksAt(width) ? 2 * kButtonHeight + kButtonGap : kButtonHeight;
}

// The preferred width is both buttons at their natural size plus the gap. The height still goes
// through heightForWidth, because the stacking rule measures the labels, not the button hints, and
// may ask for two rows even at this width.
QSize ShopAndCustomize::sizeHint() const {
    const int width = shop_->sizeHint().width() + kButtonGap + customize_->sizeHint().width();
    return {width, heightForWidth(width)};
}

void ShopAndCustomize::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ShopAndCustomize::place() {
    const int w = width();
    const bool stacked = stacksAt(w);
    // The parent layout is told only when the arrangement flips, since only then does the needed
    // height change. Telling it on each resize would ask for layout work that changes nothing.
    if (stacked != stacked_) {
        stacked_ = stacked;
        updateGeometry();
    }
    if (stacked_) {
        customize_->setGeometry(0, 0, w, kButtonHeight);
        shop_->setGeometry(0, kButtonHeight + kButtonGap, w, kButtonHeight);
    } else {
        // In a 400 wide row with a shop button of 130, customize starts at 138 and gets 262. The
        // min and max keep both widths from going past the row or below zero.
        const int shopWidth = std::min(w, shop_->sizeHint().width());
        shop_->setGeometry(0, 0, shopWidth, kButtonHeight);
        customize_->setGeometry(shopWidth + kButtonGap, 0, std::max(0, w - shopWidth - kButtonGap),
                                kButtonHeight);
    }
}

// ---- MyProfileCard ----

MyProfileCard::MyProfileCard(CosmeticsCatalog* catalog, QWidget* parent)
    : QWidget(parent), catalog_(catalog) {
    setObjectName(QStringLiteral("my-profile-card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Runs in the constructor body, when inputs_ already exists with its default values, so build
    // may be called at once and then makes the card for nobody signed in and nothing loaded.
    page_ = new PageProfileCard([this](double width) { return build(width); }, this);
    layout->addWidget(page_);
}

// Replaces the inputs as a whole, so a field left out by the caller becomes empty rather than
// keeping its last value. The new card may need another height, hence updateGeometry.
void MyProfileCard::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    page_->rebuild();
    updateGeometry();
}

// Each build makes a new card, so a pointer taken before setInputs may not be the card now on the
// page.
ProfileCard* MyProfileCard::card() const {
    return page_->card();
}

MyProfileCard::Worn MyProfileCard::wornOf(const std::optional<ProfileAppearance>& appearance,
                                          const CosmeticsCatalog* catalog) {
    Worn worn;
    // With no appearance loaded, or no catalogue, every slot stays empty and the card is drawn
    // undressed.
    if (!appearance || !catalog) {
        return worn;
    }
    worn.border = catalog->known(appearance->border, CosmeticKind::border);
    worn.avatarEffect = catalog->known(appearance->avatarEffect, CosmeticKind::avatarEffect);
    worn.profileEffect = catalog->known(appearance->profileEffect, CosmeticKind::profileEffect);
    worn.cardFrame = catalog->known(appearance->cardFrame, CosmeticKind::cardFrame);
    return worn;
}

// The banner and the avatar are made without a parent and belong to nobody until they go into
// Parts at the end.
ProfileCard* MyProfileCard::build(double width) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const Inputs& in = inputs_;

    auto* banner = new ProfileBanner;
    banner->setObjectName(QStringLiteral("my-profile-banner"));
    banner->setRequestWidth(width);
    // No appearance means it is still loading, which the banner shows as pending. Framing and URL
    // are set only once there is something to read them from.
    banner->setPending(!in.appearance.has_value());
    if (in.appearance) {
        banner->setFraming(in.appearance->bannerFraming);
        banner->setUrl(in.appearance->bannerUrl);
    }
    if (in.picture) {
        auto* photo = new CharacterAvatar;
        photo->setAvatar(
            {.name = in.displayName, .imageUrl = in.picture, .radius = 170, .cornerRadius = 0.0});
        banner->setPlaceholder(photo);
    }

    auto* avatar = new UserProfileAvatar(AvatarSize::extraLarge);
    avatar->setObjectName(QStringLiteral("my-profile-avatar"));
    avatar->setUser(in.displayName, in.picture);
    avatar->setFixedSize(100, 100);
    // Without a tap handler the avatar gets neither the hand cursor nor the filter, so it doesn't
    // look clickable.
    if (in.onAvatarTap) {
        avatar->setCursor(Qt::PointingHandCursor);
        avatar->installEventFilter(this);
    }

    // Made under the card for its texts; the profile card takes it over.
    auto* content = new QWidget(this);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    // The e-mail sits inside this branch, so it is never shown without a name, and shownEmail can
    // still hold it back.
    if (in.name) {
        QLabel* name = bodyLabel(*in.name, content, tokens.colors.ink);
        name->setObjectName(QStringLiteral("my-profile-name"));
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        QFont f = name->font();
        f.setPixelSize(24);
        f.setBold(true);
        name->setFont(f);
        column->addWidget(name);
        if (const std::optional<QString> email = shownEmail(in.email)) {
            column->addSpacing(4);
            QLabel* mail = bodyLabel(*email, content, tokens.colors.inkMuted);
            mail->setObjectName(QStringLiteral("my-profile-email"));
            mail->setAlignment(Qt::AlignCenter);
            QFont mf = mail->font();
            mf.setPixelSize(12);
            mail->setFont(mf);
            column->addWidget(mail);
        }
    }
    if (in.appearance && in.appearance->bio && !in.appearance->bio->isEmpty()) {
        column->addSpacing(20);
        QLabel* heading = followMadeText(bodyLabel(l10n.aboutMe(), content, tokens.colors.inkMuted),
                                         &AppLocalizations::aboutMe);
        heading->setObjectName(QStringLiteral("my-profile-about-me"));
        QFont hf = heading->font();
        hf.setPixelSize(14);
        hf.setBold(true);
        heading->setFont(hf);
        column->addWidget(heading);
        column->addSpacing(6);
        QLabel* bio = bodyLabel(QString(), content, tokens.colors.ink);
        bio->setObjectName(QStringLiteral("my-profile-bio"));
        bio->setWordWrap(true);
        bio->setTextFormat(Qt::RichText);
        // Escaping comes before the line breaks are replaced. The other way round, the inserted
        // break elements would be escaped as well and show up as text. The paragraph wrapper is
        // there for the line height, which is why this label is rich text.
        bio->setText(QStringLiteral("<p style=\"line-height:145%\">") +
                     in.appearance->bio->toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                     QStringLiteral("</p>"));
        column->addWidget(bio);
    }
    if (in.name) {
        column->addSpacing(20);
        if (!in.onShop) {
            QPushButton* customize = tonalButton(Glyph::palette, l10n.customizeProfile(), content);
            customize->setObjectName(QStringLiteral("profile-customize"));
            // Copied out because in refers to inputs_, which a later setInputs overwrites. With
            // content as the context object, the connection ends when that body is deleted.
            std::function<void()> onCustomize = in.onCustomize;
            connect(customize, &QPushButton::clicked, content, [onCustomize] {
                if (onCustomize) {
                    onCustomize();
                }
            });
            column->addWidget(customize);
        } else {
            column->addWidget(new ShopAndCustomize(in.onShop, in.onCustomize, content));
        }
    }

    const Worn worn = wornOf(in.appearance, catalog_);
    ProfileCard::Parts parts;
    parts.banner = banner;
    parts.avatar = avatar;
    parts.borderId = worn.border;
    parts.avatarEffectId = worn.avatarEffect;
    parts.profileEffectId = worn.profileEffect;
    parts.cardFrameId = worn.cardFrame;
    parts.content = content;
    parts.width = width;
    // While the appearance is loading the banner counts as not hidden, so its pending state can
    // show.
    parts.bannerHidden = in.appearance && in.appearance->bannerHidden;
    return new ProfileCard(std::move(parts), this);
}

bool MyProfileCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && inputs_.onAvatarTap) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* avatar = qobject_cast<QWidget*>(watched);
        // Only a left button release inside the avatar counts, so dragging off before letting go
        // cancels the tap, as with a button.
        if (mouse->button() == Qt::LeftButton && avatar &&
            avatar->rect().contains(mouse->position().toPoint())) {
            // The copy keeps the function alive while it runs: a handler that leads to setInputs
            // would otherwise replace the very callback being executed.
            const std::function<void()> tap = inputs_.onAvatarTap;
            tap();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zt
