#pragma once
// Card payment on the service's hosted page, in the user's own browser. The client never sees card
// data: it starts a session for a pack, opens the session's page, then polls the session until the
// service reports it paid or expired.
//
//     CardCheckout checkout(credits);
//     const CheckoutTab tab = checkout.reserveTab();   // first, before anything is awaited
//     std::optional<CheckoutStart> start = co_await checkout.open(tab, u"en"_s, product.productId);
//     std::optional<CheckoutState> state = co_await checkout.waitForPayment(start->sessionId, isCancelled);
//
// Contract:
// - `open` asks for a session with client "desktop" and opens its address through the URL launcher.
//   Only an https address is opened (http only on a loopback host, the local stand-in); anything else
//   answers none like an address that does not parse, so an answer can never start a local file or
//   another program.
// - `waitForPayment` asks at once, then 3 s after each answer (one request in flight). The 65-minute
//   limit is checked before each request, `isCancelled` before each request and after each answer:
//   a paid answer that arrives after a cancellation is dropped (its balance is stored all the same).
//   A failed request does not end the wait. Waits run on the given clock.
// - UI thread only. A wait that is running does not need the CardCheckout to stay alive.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/services/auth/browser_sign_in.h"
#include "core/services/credits_service.h"

namespace zt::async {
class Clock;
}

namespace zt {

// The browser tab a checkout opens in. On the desktop the page always opens in the system's default
// browser, so the handle carries nothing.
struct CheckoutTab {};

class CardCheckout {
public:
    static constexpr qint64 kPollIntervalMs = 3000;
    static constexpr qint64 kTimeLimitMs = 3900 * 1000;  // 65 minutes
    static inline const QString kClient = QStringLiteral("desktop");

    // `launcher` defaults to the external browser, `clock` to the default clock.
    explicit CardCheckout(CreditsService& credits, UrlLauncher launcher = {}, async::Clock* clock = nullptr);

    // Call first, synchronously, when the user taps.
    CheckoutTab reserveTab() const { return {}; }
    // The started session, or none when nothing was opened.
    QCoro::Task<std::optional<CheckoutStart>> open(CheckoutTab tab, QString lang, QString productId);
    // The paid or expired state; none when cancelled or the time limit passed.
    QCoro::Task<std::optional<CheckoutState>> waitForPayment(QString sessionId,
                                                             std::function<bool()> isCancelled);

    // The page address when it may be opened: https, or http on a loopback host.
    static std::optional<QUrl> checkoutAddress(const QString& url);

private:
    CreditsService& credits_;
    UrlLauncher launcher_;
    async::Clock& clock_;
};

}  // namespace zt
