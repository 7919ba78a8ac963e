/*
 * Decides whether Google can be used and keeps that answer current. start() runs its body once for
 * all callers: it reads the device facts, may settle the answer from them, and otherwise ends in a
 * forced check. check() drops or joins needless requests, and look() asks the probe and records a
 * definite answer. A forced answer or disabled probing ends both start() and check() early. The
 * object may be destroyed while a coroutine waits, so members are touched after a wait only once a
 * QPointer has confirmed it still exists.
 */
#include "core/platform/google_services.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "libs/prefs/preferences.h"

namespace zt {

namespace {

GoogleServices* publishedInstance = nullptr;

// Zero means no HTTP answer: either the reply is gone, or the attribute is missing and its invalid
// QVariant converts to 0.
int statusOf(QNetworkReply* reply) {
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

}  // namespace

// --- GoogleReachProbe ------------------------------------------------------------------------

QUrl GoogleReachProbe::defaultGoogleCheckUrl() {
    return QUrl(QStringLiteral("https://connectivitycheck.gstatic.com/generate_204"));
}

GoogleReachProbe::GoogleReachProbe(QUrl answersUrl, QUrl googleCheckUrl, int timeoutMs)
    : answersUrl_(std::move(answersUrl)),
      googleCheckUrl_(std::move(googleCheckUrl)),
      timeoutMs_(timeoutMs),
      network_(std::make_unique<QNetworkAccessManager>()) {}

GoogleReachProbe::~GoogleReachProbe() = default;

QCoro::Task<GoogleReach> GoogleReachProbe::look() {
    QNetworkRequest googleRequest(googleCheckUrl_);
    googleRequest.setTransferTimeout(timeoutMs_);
    QNetworkRequest serviceRequest(answersUrl_);
    serviceRequest.setTransferTimeout(timeoutMs_);
    // Both start now; the service's answer is only needed when Google does not answer.
    QPointer<QNetworkReply> google = network_->get(googleRequest);
    // Without a usable address no second request is sent, and the result can then only be
    // reachable or unknown.
    QPointer<QNetworkReply> service =
        answersUrl_.isValid() && !answersUrl_.isEmpty() ? network_->head(serviceRequest) : nullptr;

    co_await google.get();
    // The reply is a child of network_ and may have been deleted during the wait, so the pointer
    // is tested again. A 200, such as a captive portal's login page, does not count.
    const bool googleAnswered =
        google && google->error() == QNetworkReply::NoError && statusOf(google) == 204;
    if (google) {
        google->deleteLater();
    }
    if (googleAnswered) {
        if (service) {
            service->abort();
            service->deleteLater();
        }
        co_return GoogleReach::reachable;
    }
    if (!service) {
        co_return GoogleReach::unknown;
    }
    co_await service.get();
    // Any status counts as an answer; only no answer at all (refused, timeout, TLS) does not.
    const bool serviceAnswered = service && statusOf(service) > 0;
    if (service) {
        service->deleteLater();
    }
    co_return serviceAnswered ? GoogleReach::blocked : GoogleReach::unknown;
}

// --- GoogleServices --------------------------------------------------------------------------

GoogleServices::GoogleServices(QUrl answersUrl, prefs::Preferences* preferences, std::optional<bool> forced,
                               Setup setup)
    : answersUrl_(std::move(answersUrl)),
      preferences_(preferences),
      forced_(forced),
      setup_(std::move(setup)) {
    if (forced_) {
        usable_ = *forced_;
        basis_ = GoogleServicesBasis::forced;
    }
}

GoogleServices::~GoogleServices() {
    // Only the published instance clears the pointer, so destroying an older one leaves its
    // successor published.
    if (publishedInstance == this) {
        publishedInstance = nullptr;
    }
}

std::unique_ptr<GoogleServices> GoogleServices::always() {
    Setup setup;
    setup.probing = false;
    setup.recheckInterval = std::chrono::seconds(0);
    return std::make_unique<GoogleServices>(QUrl(), nullptr, true, std::move(setup));
}

GoogleServices& GoogleServices::current() {
    if (publishedInstance) {
        return *publishedInstance;
    }
    // Built on first need and then kept, so a reference handed out earlier stays valid when
    // another instance is published.
    static const std::unique_ptr<GoogleServices> fallback = always();
    return *fallback;
}

void GoogleServices::setCurrent(GoogleServices* instance) {
    publishedInstance = instance;
}

QDateTime GoogleServices::now() const {
    return setup_.clock ? setup_.clock() : QDateTime::currentDateTimeUtc();
}

void GoogleServices::setUsable(bool usable, GoogleServicesBasis basis) {
    // The basis is stored before the signal so that slots read a matching pair. It can change
    // silently: going from assumed to reached leaves usable_ true and emits nothing.
    basis_ = basis;
    if (usable_ != usable) {
        usable_ = usable;
        Q_EMIT usableChanged(usable_);
    }
}

QCoro::Task<void> GoogleServices::start() {
    if (!started_) {
        // Marked as started before the body runs: the body's own forced check must not start again.
        async::Completer<void> done;
        started_ = done.result();
        settleStart(std::move(done));
    }
    return started_->task();
}

QCoro::Task<void> GoogleServices::settleStart(async::Completer<void> done) {
    // An exception is passed on through the completer, so every caller sharing the start sees the
    // failure instead of waiting on.
    try {
        co_await runStart();
        done.complete();
    } catch (...) {
        done.fail(std::current_exception());
    }
}

QCoro::Task<void> GoogleServices::runStart() {
    if (forced_ || !setup_.probing) {
        co_return;
    }
    QPointer<GoogleServices> self(this);
    const DeviceFacts facts = co_await setup_.signals->read();
    if (!self) {
        co_return;
    }
    // Upper-casing lets "cn" match, and a missing region becomes an empty string that matches no
    // country.
    const QString region = facts.region.value_or(QString()).toUpper();
    inRussia_ = region == QLatin1String("RU") || region == QLatin1String("RUS");
    if (!facts.hasPlayServices) {
        // This flag makes every later check return early, forced ones included, so the answer is
        // final.
        noPlayServices_ = true;
        setUsable(false, GoogleServicesBasis::noPlayServices);
        co_return;
    }
    // A provisional answer for the time the probe takes; a definite probe result replaces it.
    if (basis_ == GoogleServicesBasis::assumed &&
        (region == QLatin1String("CN") || region == QLatin1String("CHN"))) {
        setUsable(false, GoogleServicesBasis::region);
    }
    co_await check(true);
}

QCoro::Task<void> GoogleServices::check(bool force) {
    if (forced_ || !setup_.probing || noPlayServices_) {
        co_return;
    }
    // A check before the first start becomes that start, so the device facts are applied before
    // any probe.
    if (!started_) {
        co_await start();
        co_return;
    }
    // With an interval of 600 seconds, a check 599 seconds after the last answer returns at once
    // and one at 600 probes.
    const bool due = force || !lastAnswer_ ||
                     lastAnswer_->secsTo(now()) >= static_cast<qint64>(setup_.recheckInterval.count());
    if (!due) {
        co_return;
    }
    if (looking_) {
        co_await *looking_;
        co_return;
    }
    QPointer<GoogleServices> self(this);
    // The serial lets a waiter that resumes late clear looking_ only if no newer look has replaced
    // its own.
    const quint64 serial = ++lookSerial_;
    async::SharedResult<void> pending = async::shared(look());
    // A look that finished without suspending is not stored, as there is nothing left to join.
    if (!pending.isReady()) {
        looking_ = pending;
    }
    co_await pending;
    if (self && lookSerial_ == serial) {
        looking_.reset();
    }
}

QCoro::Task<void> GoogleServices::look() {
    if (!probe_) {
        probe_ = setup_.makeProbe ? setup_.makeProbe(answersUrl_)
                                  : std::make_unique<GoogleReachProbe>(answersUrl_);
    }
    QPointer<GoogleServices> self(this);
    GoogleReach reach = GoogleReach::unknown;
    try {
        reach = co_await probe_->look();
    } catch (...) {
        reach = GoogleReach::unknown;  // a probe that fails counts as no answer
    }
    if (!self) {
        co_return;
    }
    if (reach == GoogleReach::unknown) {
        lastAnswer_.reset();  // the next check probes again, even within the interval
        co_return;
    }
    const bool reachable = reach == GoogleReach::reachable;
    // Taken after the probe has finished, so the interval counts from the answer and not from the
    // request.
    lastAnswer_ = now();
    if (preferences_) {
        preferences_->setBool(QString::fromLatin1(kUsableKey), reachable);
    }
    setUsable(reachable, reachable ? GoogleServicesBasis::reached : GoogleServicesBasis::blocked);
}

}  // namespace zt
