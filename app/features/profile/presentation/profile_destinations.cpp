/*
 * Turns a destination picked on the profile tab into the screen that opens for it, and links the
 * tab to the first-run tour. Nothing is kept between calls: the widget to open on and the two
 * services that some pages need come in as arguments, and the AI switch and the main screen are
 * looked up at the moment of the call. The tour's result goes back to the caller, which can hand
 * it on to the main screen as a separate step.
 */
#include "features/profile/presentation/profile_destinations.h"

#include "core/ai_consent/ai_features_service.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "features/home/main_navigation_screen.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/profile/presentation/app_icon_screen.h"
#include "features/profile/presentation/help_about_screens.h"
#include "features/profile/presentation/language_settings_screen.h"
#include "features/profile/presentation/limits_screen.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/shop/presentation/shop_screen.h"
#include "features/themes/presentation/theme_shop_screen.h"

namespace zt {

QCoro::Task<void> openProfileDestination(QWidget* context, ProfileDestination where, LocaleCubit* locale,
                                         AppIconService* icons) {
    switch (where) {
        case ProfileDestination::themeShop:
            co_await ThemeShopScreen::open(context);
            break;
        case ProfileDestination::appIcon:
            // Without the icon service there is nothing to show, so the task completes at once and
            // no page opens.
            if (icons) {
                co_await AppIconScreen::open(context, *icons);
            }
            break;
        case ProfileDestination::emojis:
            EmojiManagementScreen::open(context);
            break;
        case ProfileDestination::limits:
            co_await LimitsScreen::open(context);
            break;
        case ProfileDestination::language:
            // The same holds for the language page, which needs the cubit by reference.
            if (locale) {
                co_await LanguageSettingsScreen::open(context, *locale);
            }
            break;
        case ProfileDestination::help:
            co_await HelpFeedbackScreen::open(context);
            break;
        case ProfileDestination::about:
            co_await AboutScreen::open(context);
            break;
        case ProfileDestination::purchaseCredits:
            co_await PurchaseCreditsScreen::open(context);
            break;
        case ProfileDestination::earnCredits:
            co_await EarnCreditsScreen::open(context);
            break;
        case ProfileDestination::customize:
            co_await openCustomizeScreen(context);
            break;
        case ProfileDestination::shop:
            co_await ShopScreen::open(context, QStringLiteral("profile"));
            break;
    }
}

QCoro::Task<std::optional<TourAction>> showProfileTour(QWidget* context) {
    // Read once, before the tour is made: switching AI features while the tour is open does not
    // change this argument.
    const bool withAi = aiFeaturesOn();
    QCoro::Task<std::optional<TourAction>> tour =
        showFirstRunTour(context, QStringLiteral("profile"), withAi);
    co_return co_await tour;
}

void runTourActionOnMainScreen(TourAction action) {
    // With no main screen the choice is dropped; it is not kept for later.
    if (MainNavigationScreen* main = MainNavigationScreen::globalKey()) {
        main->runTourAction(action);
    }
}

}  // namespace zt
