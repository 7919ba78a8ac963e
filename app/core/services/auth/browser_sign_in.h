#pragma once
// Apple and Google sign-in on the desktop, through the user's browser. `BrowserSignIn` opens a loopback
// server (browser_sign_in_server.h), opens the service's web sign-in page with the server's port and a
// one-time state, and waits (600 s for the social sign-in's instance). The page posts the provider's
// identity token, the state and the user's name to "/callback"; the first valid post of the sign-in is
// handed to the caller's handler (the exchange with the service), and the browser is sent on to the
// result page with `done` or `failed`. Anything else sent to "/callback" (another method, a wrong or
// missing state, an oversized or unreadable body, a second or late post) is sent on with `expired`;
// other paths get 404. Every answer carries "cache-control: no-store".
//
// Outcomes: the handler's result for the first accepted post, cancelled (the user, a newer sign-in, or
// the wait limit), or failed with a reason (no loopback port, no browser opened). When the sign-in was
// cancelled while the exchange ran, the browser learns `failed`: the app did not take the sign-in.
//
// The state is compared in constant time. At most one sign-in runs per instance: a new one cancels the
// one before it first. UI thread only; the instance must outlive its sign-ins.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "libs/async/guard.h"

namespace zt::async {
class Clock;
}

namespace zt {

// What the page hands back.
struct BrowserHandOff {
    QString idToken;              // the provider's identity token, never empty
    std::optional<QString> name;  // trimmed, never empty
    bool operator==(const BrowserHandOff&) const = default;
};

enum class HandOffResult { done, failed, expired };
// "done", "failed", "expired": the result page is told this name.
QString toString(HandOffResult result);

template <typename R>
struct BrowserHandedOff {
    R result;
    bool operator==(const BrowserHandedOff&) const = default;
};
struct BrowserSignInCancelled {
    bool operator==(const BrowserSignInCancelled&) const = default;
};
struct BrowserSignInFailed {
    QString reason;
    bool operator==(const BrowserSignInFailed&) const = default;
};

template <typename R>
using BrowserSignInOutcome = std::variant<BrowserHandedOff<R>, BrowserSignInCancelled, BrowserSignInFailed>;

// Opens a link; answers whether that worked.
using UrlLauncher = std::function<QCoro::Task<bool>(QUrl)>;
// Opens links in the external browser (the desktop's URL handler).
UrlLauncher externalBrowserLauncher();

// 32 bytes from the system's secure random source, base64url without "=" padding: 43 characters.
QString newHandOffState();
// Whether two states are equal, in time that does not depend on where they differ.
bool sameHandOffState(const QString& given, const QString& expected);
// None unless `method` is exactly "POST", `path` exactly "/callback", the form-encoded body decodes,
// its "state" equals `expectedState` and its "id_token" is not empty. The name is "name" trimmed (none
// when missing or blank).
std::optional<BrowserHandOff> parseHandOff(const QString& body, const QString& method, const QString& path,
                                           const QString& expectedState);
// webBase + "/desktop-sign-in.html" with the query provider, port, state, lang (in this order).
QUrl browserSignInPage(const QString& language, const QUrl& webBase, quint16 port, const QString& provider,
                       const QString& state);
// webBase + "/desktop-sign-in.html" with the query result, lang.
QUrl browserSignInResultPage(const QString& language, const QUrl& webBase, HandOffResult result);

class BrowserSignIn {
public:
    static constexpr qint64 kDefaultWaitLimitMs = 600'000;

    BrowserSignIn(UrlLauncher launcher, async::Clock& clock, qint64 waitLimitMs = kDefaultWaitLimitMs);
    ~BrowserSignIn();
    BrowserSignIn(const BrowserSignIn&) = delete;
    BrowserSignIn& operator=(const BrowserSignIn&) = delete;

    // Runs one sign-in (see the contract above). `handler` is called at most once, with the first
    // valid hand-off; `succeeded` says whether its result tells the browser `done` or `failed`. A
    // failure of the launcher is passed on (after the server is closed).
    template <typename R>
    QCoro::Task<BrowserSignInOutcome<R>> signIn(std::function<QCoro::Task<R>(BrowserHandOff)> handler,
                                                std::function<bool(const R&)> succeeded, QString language,
                                                QUrl webBase, QString provider);

    // Ends the running sign-in as cancelled; does nothing when none runs.
    void cancel();
    bool isRunning() const { return static_cast<bool>(cancelHook_); }
    qint64 waitLimitMs() const { return waitLimitMs_; }

private:
    enum class Ended { handedOff, cancelled, failed };
    struct Raw {
        Ended ended = Ended::cancelled;
        QString reason;
    };
    using ErasedHandler = std::function<QCoro::Task<bool>(BrowserHandOff)>;

    template <typename R>
    static QCoro::Task<bool> runHandler(std::function<QCoro::Task<R>(BrowserHandOff)> handler,
                                        std::function<bool(const R&)> succeeded,
                                        std::shared_ptr<std::optional<R>> slot, BrowserHandOff handOff) {
        R result = co_await handler(std::move(handOff));
        const bool ok = succeeded(result);
        *slot = std::move(result);
        co_return ok;
    }

    QCoro::Task<Raw> run(ErasedHandler handler, QString language, QUrl webBase, QString provider);

    UrlLauncher launcher_;
    async::Clock& clock_;
    qint64 waitLimitMs_;
    std::function<void()> cancelHook_;
    quint64 hookOwner_ = 0;
    quint64 sequence_ = 0;
    async::Lifetime lifetime_;
};

template <typename R>
QCoro::Task<BrowserSignInOutcome<R>> BrowserSignIn::signIn(
    std::function<QCoro::Task<R>(BrowserHandOff)> handler, std::function<bool(const R&)> succeeded,
    QString language, QUrl webBase, QString provider) {
    auto slot = std::make_shared<std::optional<R>>();
    ErasedHandler erased = [handler, succeeded, slot](BrowserHandOff handOff) {
        return runHandler<R>(handler, succeeded, slot, std::move(handOff));
    };
    const Raw raw =
        co_await run(std::move(erased), std::move(language), std::move(webBase), std::move(provider));
    BrowserSignInOutcome<R> outcome{BrowserSignInCancelled{}};
    switch (raw.ended) {
        case Ended::handedOff:
            outcome = BrowserHandedOff<R>{**slot};
            break;
        case Ended::cancelled:
            break;
        case Ended::failed:
            outcome = BrowserSignInFailed{raw.reason};
            break;
    }
    co_return outcome;
}

}  // namespace zt
