#pragma once
// What the root hands the shop: who the previews dress (the signed-in user), the ways between the
// customize screen and the shop, the way from the chat theme picker into the theme shop, and the
// event links of the seasonal shops (the theme shop
// featuring one theme, the page of one pack), each opened as the only page above the root.

#include <qcoro/qcorotask.h>

#include <functional>

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class Navigator;

struct ShopPortsContext {
    locator::Locator* registry = nullptr;
    AuthBloc* auth = nullptr;
    std::function<Navigator*()> navigator;     // the root navigator; null while there is none
    std::function<QCoro::Task<bool>()> ready;  // waits for the main screen; false when the root went
};

// Fills the shop's ports and, when the locator has a deep-link service and no event-link router
// yet, registers the router with the two shop pages as its hooks.
void installShopPorts(ShopPortsContext context);

}  // namespace zt
