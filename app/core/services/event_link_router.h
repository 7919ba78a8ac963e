#pragma once
// Opens the shop screens for the seasonal event links: "halloween/<any>" opens the theme shop,
// "christmas/<any>" the shop pack. Signed in, it waits until the main screen is shown and opens the
// screen from the root navigator; signed out, it holds the link until sign-in.

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <functional>

namespace zt {

class DeepLinkService;
class Navigator;

class EventLinkRouter {
public:
    struct Hooks {
        std::function<bool()> isSignedIn;
        // Waits until the main screen is shown; false when the root went away meanwhile.
        std::function<QCoro::Task<bool>()> ready;
        // The root navigator, or none.
        std::function<Navigator*()> navigator;
        std::function<void(Navigator&)> openThemeShop;
        std::function<void(Navigator&)> openShopPack;
    };

    EventLinkRouter(DeepLinkService& links, Hooks hooks);

    // Whether the link was an event link (opened, or held until sign-in).
    QCoro::Task<bool> handle(QUrl uri);

private:
    DeepLinkService& links_;
    Hooks hooks_;
};

}  // namespace zt
