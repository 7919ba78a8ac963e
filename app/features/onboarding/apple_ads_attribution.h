#pragma once
// Hands the install's advertising-attribution token to the service once, so the service can credit the
// install to a campaign. The token comes from the operating system over the platform channel
// "com.zantu.zantu_app/apple_ads" and is sent with the account's credentials, so delivery waits for a
// sign-in. The desktop build constructs it switched off: then `launched` and `signedIn` complete at once
// and touch neither the channel, the preferences nor the network.
//
// With the switch on:
// - `launched` reads a fresh token early so it is cached before anyone signs in;
// - `signedIn` delivers it; calls that arrive while a delivery runs share it;
// - a stored or refused answer marks the install done for good and forgets the token; a failed one keeps
//   everything, and the next sign-in tries again with the cached token while it is under 23 hours old.
// Every failure is logged and swallowed: the user never sees any of this.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "libs/async/single_flight.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}
namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

// What a service answered an attribution token (features/profile/data/profile_service.h).
enum class AppleAdsDelivery;

inline constexpr char kAppleAdsChannel[] = "com.zantu.zantu_app/apple_ads";

// The platform reported an error for the token call (its code is logged; no token this time).
class AppleAdsTokenUnavailable : public std::runtime_error {
public:
    explicit AppleAdsTokenUnavailable(const QString& code);
    const QString& code() const { return code_; }

private:
    QString code_;
};

// Where tokens come from. `token` gives the token text or nothing; it throws AppleAdsTokenUnavailable
// for a platform error and anything else for a broken answer.
class AppleAdsTokenSource {
public:
    virtual ~AppleAdsTokenSource();
    virtual QCoro::Task<std::optional<QString>> token() = 0;
};

// The channel's source: method "attributionToken", no arguments, a text result. A channel nobody
// serves (every desktop build) gives nothing.
class PlatformAppleAdsTokenSource : public AppleAdsTokenSource {
public:
    // `messenger` is the application's end of the channels; none means no native side.
    explicit PlatformAppleAdsTokenSource(engine::BinaryMessenger* messenger);
    QCoro::Task<std::optional<QString>> token() override;

private:
    engine::BinaryMessenger* messenger_;
};

class AppleAdsAttribution {
public:
    using TokenSender = std::function<QCoro::Task<AppleAdsDelivery>(QString token)>;

    static constexpr qint64 kTokenLifetimeMs = 82'800'000;  // 23 hours

    AppleAdsAttribution(prefs::Preferences&, TokenSender sender, std::unique_ptr<AppleAdsTokenSource> source,
                        bool enabled, async::Clock&);
    ~AppleAdsAttribution();

    bool enabled() const { return enabled_; }
    // "apple_ads.done": the service stored or refused the token; nothing more is ever done.
    bool done() const;

    QCoro::Task<void> launched();
    QCoro::Task<void> signedIn();

private:
    QCoro::Task<void> deliver();
    QCoro::Task<std::optional<QString>> freshToken();

    prefs::Preferences& preferences_;
    TokenSender sender_;
    std::unique_ptr<AppleAdsTokenSource> source_;
    bool enabled_;
    async::Clock& clock_;
    async::SingleFlight<void> delivery_;
};

}  // namespace zt
