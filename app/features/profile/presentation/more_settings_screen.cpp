#include "features/profile/presentation/more_settings_screen.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_views.h"
#include "core/app_lock/app_lock.h"
#include "core/content_filter/content_filter_views.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/profile/presentation/character_model_screen.h"
#include "features/profile/presentation/credits_page.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

QVBoxLayout* fill(QWidget* tile) {
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

MoreSettingsTile::MoreSettingsTile(QWidget* parent) : QWidget(parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* row = followMadeText(
        new SettingsTile(
            Glyph::settings, l10n.moreSettings(), QString(), true,
            [this] { async::detach(MoreSettingsScreen::open(this), QStringLiteral("MoreSettings")); }, this),
        &AppLocalizations::moreSettings);
    row->setObjectName(QStringLiteral("profile_more_settings"));
    fill(this)->addWidget(row);
}

MoreSettingsScreen::MoreSettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("more-settings-screen"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* outer = fill(this);
    auto* frame =
        followMadeText(new CreditsPageFrame(l10n.moreSettings(), this), &AppLocalizations::moreSettings);
    outer->addWidget(frame);
    // In the page from the start: the rows read the window's catalogue when they are made.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("more_settings_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    frame->setBody(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto* card = new SettingsCard(page);
    {
        // Under the card from the start: the model row reads the window's catalogue when it is made.
        auto* model = new QWidget(card);
        QVBoxLayout* modelColumn = fill(model);
        modelColumn->addWidget(new CharacterModelTile(model));
        modelColumn->addWidget(settingsDivider(model));
        card->addRow(new AiFeature(model, nullptr, card));
    }
    card->addRow(new NotificationSettingsTile(card));
    card->addRow(settingsDivider(card));
    card->addRow(new AppLockTile(card));
    card->addRow(new RememberSpeakerTile(card));
    card->addRow(settingsDivider(card));
    card->addRow(new AnimateDecorationsTile(card));
    card->addRow(settingsDivider(card));
    card->addRow(new HideEffectsTile(card));
    card->addRow(settingsDivider(card));
    card->addRow(new BirthdateTile(card));
    column->addWidget(card);
    column->addStretch(1);
}

QCoro::Task<void> MoreSettingsScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("more_settings"), {}},
                                    [parent] { return new MoreSettingsScreen(parent.data()); }));
    co_await left;
}

// ---- AppLockTile ----

AppLockTile::AppLockTile(QWidget* parent) : AppLockTile(locator::find<AppLock>(), parent) {}

AppLockTile::AppLockTile(AppLock* lock, QWidget* parent) : QWidget(parent), lock_(lock) {
    setObjectName(QStringLiteral("app-lock-tile"));
    QVBoxLayout* column = fill(this);
    if (!lock_) {
        hide();
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    row_ = followMadeText(
        followMadeText(new SettingsSwitchTile(Glyph::lock, l10n.appLock(), l10n.appLockSubtitle(), this),
                       &AppLocalizations::appLock),
        &AppLocalizations::appLockSubtitle);
    row_->setObjectName(QStringLiteral("profile_app_lock"));
    column->addWidget(row_);
    column->addWidget(settingsDivider(this));
    connect(row_, &SettingsSwitchTile::switched, this, [this](bool on) {
        if (on) {
            async::detach(turnOn(), QStringLiteral("AppLock"));
        } else {
            lock_->turnOff();
            follow();
        }
    });
    connect(lock_, &AppLock::changed, this, &AppLockTile::follow);
    follow();
}

void AppLockTile::follow() {
    if (!lock_ || !row_) {
        return;
    }
    setVisible(lock_->supported() && lock_->available());
    row_->setValue(lock_->enabled());
    row_->setSwitchEnabled(!lock_->checking());
}

QCoro::Task<void> AppLockTile::turnOn() {
    QPointer<AppLockTile> self(this);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    AppLockTexts texts{l10n.appLockReasonEnable(), l10n.cancel()};
    AppLock* lock = lock_;
    const AppLockCheck check = co_await lock->turnOn(texts);
    if (!self) {
        co_return;
    }
    const AppLocalizations& now = AppLocalizations::of(this);
    switch (check) {
        case AppLockCheck::passed:
        case AppLockCheck::cancelled:
            break;
        case AppLockCheck::tooManyTries:
            showTopErrorSnackBar(this, now.appLockTooManyTries());
            break;
        case AppLockCheck::failed:
        case AppLockCheck::unavailable:
            showTopErrorSnackBar(this, now.appLockFailed());
            break;
    }
    follow();
}

// ---- RememberSpeakerTile ----

RememberSpeakerTile::RememberSpeakerTile(QWidget* parent)
    : RememberSpeakerTile(locator::find<CharacterSelectionRepository>(), parent) {}

RememberSpeakerTile::RememberSpeakerTile(CharacterSelectionRepository* repository, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    row_ = followMadeText(followMadeText(new SettingsSwitchTile(Glyph::person, l10n.rememberSpeaker(),
                                                                l10n.rememberSpeakerSubtitle(), this),
                                         &AppLocalizations::rememberSpeaker),
                          &AppLocalizations::rememberSpeakerSubtitle);
    row_->setObjectName(QStringLiteral("profile_remember_speaker"));
    fill(this)->addWidget(row_);
    // Read once; afterwards only the switch itself changes what it shows.
    row_->setValue(repository_ ? repository_->remembersSpeaker() : true);
    connect(row_, &SettingsSwitchTile::switched, this, [this](bool on) {
        if (repository_) {
            repository_->setRemembersSpeaker(on);
        }
    });
}

// ---- AnimateDecorationsTile, HideEffectsTile ----

AnimateDecorationsTile::AnimateDecorationsTile(QWidget* parent)
    : AnimateDecorationsTile(locator::find<CosmeticMotion>(), parent) {}

AnimateDecorationsTile::AnimateDecorationsTile(CosmeticMotion* motion, QWidget* parent) : QWidget(parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    row_ = followMadeText(
        followMadeText(new SettingsSwitchTile(Glyph::autoAwesomeOutline, l10n.animateDecorations(),
                                              l10n.animateDecorationsSubtitle(), this),
                       &AppLocalizations::animateDecorations),
        &AppLocalizations::animateDecorationsSubtitle);
    row_->setObjectName(QStringLiteral("profile_animate_decorations"));
    fill(this)->addWidget(row_);
    row_->setValue(motion ? motion->enabled().value() : true);
    if (motion) {
        connect(&motion->enabled(), &BoolNotifier::valueChanged, row_, &SettingsSwitchTile::setValue);
        connect(row_, &SettingsSwitchTile::switched, this, [motion](bool on) { motion->set(on); });
    }
}

HideEffectsTile::HideEffectsTile(QWidget* parent)
    : HideEffectsTile(locator::find<CosmeticEffects>(), parent) {}

HideEffectsTile::HideEffectsTile(CosmeticEffects* effects, QWidget* parent) : QWidget(parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    row_ = followMadeText(
        followMadeText(new SettingsSwitchTile(Glyph::hideImageOutline, l10n.hideCosmeticEffects(),
                                              l10n.hideCosmeticEffectsSubtitle(), this),
                       &AppLocalizations::hideCosmeticEffects),
        &AppLocalizations::hideCosmeticEffectsSubtitle);
    row_->setObjectName(QStringLiteral("profile_hide_effects"));
    fill(this)->addWidget(row_);
    row_->setValue(effects ? effects->hidden().value() : false);
    if (effects) {
        connect(&effects->hidden(), &BoolNotifier::valueChanged, row_, &SettingsSwitchTile::setValue);
        connect(row_, &SettingsSwitchTile::switched, this, [effects](bool on) { effects->set(on); });
    }
}

}  // namespace zt
