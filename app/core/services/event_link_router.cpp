/*
 * Recognises theme shop and shop pack links, holds them while signed out, and otherwise waits for
 * the main screen before opening the matching one.
 */
#include "core/services/event_link_router.h"

#include "core/services/deep_link_service.h"

namespace zt {

EventLinkRouter::EventLinkRouter(DeepLinkService& links, Hooks hooks)
    : links_(links), hooks_(std::move(hooks)) {}

QCoro::Task<bool> EventLinkRouter::handle(QUrl uri) {
    const bool theme = links_.parseThemeShop(uri).has_value();
    const bool pack = links_.parseShopPack(uri).has_value();
    if (!theme && !pack) {
        co_return false;
    }
    if (!(hooks_.isSignedIn && hooks_.isSignedIn())) {
        links_.holdUntilSignedIn(uri);
        co_return true;
    }
    bool mounted = true;
    if (hooks_.ready) {
        mounted = co_await hooks_.ready();
    }
    // Still true: the result says that the link was recognised, not that a screen opened.
    if (!mounted) {
        co_return true;
    }
    // Asked for only after the wait, as the navigator may have changed meanwhile.
    Navigator* navigator = hooks_.navigator ? hooks_.navigator() : nullptr;
    if (!navigator) {
        co_return true;
    }
    const auto& open = theme ? hooks_.openThemeShop : hooks_.openShopPack;
    if (open) {
        open(*navigator);
    }
    co_return true;
}

}  // namespace zt
