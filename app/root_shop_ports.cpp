/*
 * Connects the shop, the chat theme picker and the customize screen by filling their static hooks
 * with lambdas, and then sets up routing of event links. The screen-opening hooks hand their task
 * to async::detach under a name, so the widget that triggers one does not wait for the page. Who
 * is signed in is read from the AuthBloc at the moment a hook runs, not when it is installed. The
 * router comes last because that step can end the function early.
 */
#include "root_shop_ports.h"

#include <QPointer>

#include "core/services/deep_link_service.h"
#include "core/services/event_link_router.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/chat/presentation/widgets/chat_theme_picker.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/shop/presentation/shop_browse_screen.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

void installShopPorts(ShopPortsContext context) {
    // The hooks live in static storage and can outlast the bloc. QPointer turns null when the bloc
    // is destroyed, and they then report nobody signed in.
    QPointer<AuthBloc> auth(context.auth);
    ShopMe::source() = [auth]() -> std::optional<ShopMe> {
        // An authenticated state without a user also gives none, which keeps the dereference below
        // valid.
        if (!auth || auth->state().status != AuthStatus::authenticated || !auth->state().user) {
            return std::nullopt;
        }
        const User& user = *auth->state().user;
        return ShopMe{user.name, user.username, user.picture};
    };
    // An opener that is already set stays, whereas the ShopLinks hooks below are replaced on each
    // call.
    if (!ChatThemePicker::openThemeShop()) {
        ChatThemePicker::openThemeShop() = [](QWidget* at, const QString& chatId) {
            async::detach(ThemeShopScreen::open(at, std::nullopt, chatId), QStringLiteral("ThemeShop"));
        };
    }
    // The item page's "Wear it in Customize", and the customize screen's way into the shop's shelf.
    ShopLinks::openCustomize() = [](QWidget* at, CosmeticKind kind) {
        async::detach(openCustomizeScreen(at, std::nullopt, kind), QStringLiteral("Customize"));
    };
    // The shop's dice link opens the dice studio, where sets are bought.
    ShopLinks::openDiceStudio() = [](QWidget* at) {
        async::detach(DiceThemeStudioScreen::open(at), QStringLiteral("DiceStudio"));
    };
    if (const std::shared_ptr<CustomizeServices>& customize = CustomizeServices::installed();
        customize && !customize->openShop) {
        customize->openShop = [](QWidget* at, CosmeticKind kind) {
            async::detach(openShopBrowse(at, ShopShelf::of(kind)), QStringLiteral("ShopBrowse"));
        };
    }
    locator::Locator& registry = *context.registry;
    // The get below relies on the first half of this test; the second half keeps a repeated
    // install from registering a second router.
    if (!registry.isRegistered<DeepLinkService>() || registry.isRegistered<EventLinkRouter>()) {
        return;
    }
    EventLinkRouter::Hooks hooks;
    hooks.isSignedIn = [auth] { return auth && auth->state().status == AuthStatus::authenticated; };
    hooks.ready = context.ready;
    hooks.navigator = context.navigator;
    hooks.openThemeShop = [](Navigator& navigator) { openThemeShopFrom(navigator); };
    hooks.openShopPack = [](Navigator& navigator) { openShopPackFrom(navigator); };
    DeepLinkService* links = &registry.get<DeepLinkService>();
    registry.registerSingleton<EventLinkRouter>(std::make_shared<EventLinkRouter>(*links, std::move(hooks)));
}

}  // namespace zt
