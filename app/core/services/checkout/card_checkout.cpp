/*
 * Turns a chosen pack into an opened payment page and then into a final state. `open` gets a
 * session from CreditsService, checks its address with `checkoutAddress` and hands it to the
 * launcher; a failed start, a refused address and a launcher that answers false all come back as
 * the same nullopt. `waitForPayment` then polls that session by its id.
 */
#include "core/services/checkout/card_checkout.h"

#include <QHostAddress>

#include "libs/async/clock.h"
#include "libs/async/sleep.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

CardCheckout::CardCheckout(CreditsService& credits, UrlLauncher launcher, async::Clock* clock)
    : credits_(credits),
      launcher_(launcher ? std::move(launcher) : externalBrowserLauncher()),
      clock_(clock ? *clock : async::defaultClock()) {}

std::optional<QUrl> CardCheckout::checkoutAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == "https"_L1) {
        return address;
    }
    if (scheme == "http"_L1) {
        const QString host = address.host();
        // Nothing is resolved: a name such as "checkout.example.com" gives a null address, so a
        // name passes only when it is "localhost" itself.
        const QHostAddress ip(host);
        if (host.compare("localhost"_L1, Qt::CaseInsensitive) == 0 || (!ip.isNull() && ip.isLoopback())) {
            return address;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<CheckoutStart>> CardCheckout::open(CheckoutTab, QString lang, QString productId) {
    // Copies: the screen that owns this object may go while the launcher runs.
    UrlLauncher launcher = launcher_;
    std::optional<CheckoutStart> start = co_await credits_.startCheckout(kClient, lang, productId);
    if (!start) {
        co_return std::nullopt;
    }
    const std::optional<QUrl> address = checkoutAddress(start->url);
    if (!address) {
        co_return std::nullopt;
    }
    const bool opened = co_await launcher(*address);
    if (!opened) {
        co_return std::nullopt;
    }
    co_return start;
}

QCoro::Task<std::optional<CheckoutState>> CardCheckout::waitForPayment(QString sessionId,
                                                                       std::function<bool()> isCancelled) {
    // Taken before the first suspension, so the loop never touches `this` afterwards. The service
    // and the clock must still outlive the wait.
    CreditsService& credits = credits_;
    async::Clock& clock = clock_;
    const qint64 started = clock.monotonicMs();
    while (true) {
        if (isCancelled() || clock.monotonicMs() - started >= kTimeLimitMs) {
            co_return std::nullopt;
        }
        const std::optional<CheckoutState> state = co_await credits.checkoutStatus(sessionId);
        if (isCancelled()) {
            co_return std::nullopt;
        }
        if (state && (state->status == CheckoutStatus::paid || state->status == CheckoutStatus::expired)) {
            co_return state;
        }
        co_await async::sleep(clock, kPollIntervalMs);
    }
}

}  // namespace zt
