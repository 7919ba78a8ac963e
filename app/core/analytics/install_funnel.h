#pragma once
// The install funnel: how far new installs get in their first 45 days. The first time an install
// reaches one of seventeen milestones, one small anonymous record goes to the statistics endpoint
// (STATS_FUNNEL_URL). Only installs that were fresh when the funnel first ran take part.
//
//     co_await InstallFunnel::start(version, endpoint, freshInstall, platform, preferences);
//     InstallFunnel::reach(InstallStep::chatOpened);   // anywhere; nothing when no funnel runs
//     InstallFunnel::resumed();                        // on every return to the front
//
// - Steps are noted once per install ("install_funnel.v1.done") and wait in a persistent queue
//   ("install_funnel.v1.queue") until the endpoint took them. One drain at a time sends the queue,
//   oldest first, one POST per step with only "content-type": nothing that names the account or
//   the device. 404, 429, 5xx and network failures keep the step for the next send; any other
//   status (400 too) drops it, so a malformed record is not sent for ever.
// - Days count in UTC from the install day (day 0); from day 45 nothing new is noted, but what
//   is queued still goes out.
// - There is no timer: queued steps wait for the next `reach`, start or `resumed`.
// Failures are printed as "InstallFunnel: …" and never reach the caller. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "libs/async/shared_result.h"
#include "libs/async/single_flight.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class PlainHttp;

enum class InstallStep {
    appOpened,
    authViewed,
    signUpViewed,
    signUpSubmitted,
    socialStarted,
    signedIn,
    emailVerified,
    accountCreated,
    firstChat,
    chatOpened,
    characterCreated,
    worldOpened,
    creditsOpened,
    pushAllowed,
    pushDenied,
    returnedDay1,
    returnedWeek2,
};

// "app_opened", "auth_viewed", … as stored and sent.
QString wireName(InstallStep step);

// What tests replace: the HTTP client (a network client of the funnel's own) and the clock (the
// default clock).
struct InstallFunnelOptions {
    std::shared_ptr<PlainHttp> http;
    async::Clock* clock = nullptr;
};

class InstallFunnel {
public:
    static inline const QString kDayKey = QStringLiteral("install_funnel.v1.day");
    static inline const QString kOffKey = QStringLiteral("install_funnel.v1.off");
    static inline const QString kDoneKey = QStringLiteral("install_funnel.v1.done");
    static inline const QString kQueueKey = QStringLiteral("install_funnel.v1.queue");
    static constexpr int kDays = 45;
    static constexpr qint64 kSendLimitMs = 8'000;

    using Options = InstallFunnelOptions;

    ~InstallFunnel();

    // Starts the funnel of this run, once: without a usable endpoint no funnel runs. A fresh
    // install stores today's UTC date as its install day; any other install that has neither day
    // nor "off" turns the funnel off for good.
    static QCoro::Task<void> start(QString appVersion, std::optional<QString> endpoint, bool freshInstall,
                                   QString platform, prefs::Preferences& preferences, Options options = {});
    // Notes a step of the running funnel (see above); never throws.
    static void reach(InstallStep step);
    // The return steps of today, then a send.
    static void resumed();

    // The running funnel, or null.
    static InstallFunnel* running();
    // Forgets the running funnel (tests; a real run never stops its funnel).
    static void stop();

    // Starts a drain unless one runs; the result settles when that drain ends.
    async::SharedResult<void> send();
    // Whole UTC days from the install day to today; none without an install day.
    std::optional<qint64> daysSinceInstall() const;

private:
    InstallFunnel(QString appVersion, QUrl endpoint, QString platform, prefs::Preferences& preferences,
                  Options options);

    void note(InstallStep step);
    void reachReturnSteps();
    QCoro::Task<void> drain();
    QByteArray recordOf(const QString& step) const;

    QString appVersion_;
    QUrl endpoint_;
    QString platform_;
    prefs::Preferences& preferences_;
    std::shared_ptr<PlainHttp> http_;
    async::Clock& clock_;
    async::SingleFlight<void> drain_;
};

}  // namespace zt
