#pragma once
// Whether the signed-in user still has to agree to a new version of the terms, per user, and the
// agreement itself. The overlay around the application's content listens to `changed` and blocks the
// window with the terms sheet while `pending()` holds a status.
//
//     gate.signedIn(userId);               // a sign-in counts as agreeing: recorded quietly
//     co_await gate.check(userId);         // the main screen's first check
//     co_await gate.untilSettled();        // then it waits until nothing is pending
//
// Contract:
// - `pending()` is only ever a status whose `required` is true; `changed` fires when it appears,
//   disappears or names another version.
// - Every reset (sign-in, sign-out, another user) raises a generation; answers of work started under an
//   older one are dropped.
// - One status check at a time: callers of `check` while one runs share it. A check waits up to 10 s for
//   a running sign-in record first.
// - `resumed` asks again only when the user changed or 3600 s passed since the last answer.
// - Failures never clear what is pending (a blocked user stays blocked, a network failure blocks
//   nobody); they are logged with the operation's text, never thrown out of check or agree.
// UI thread only; the clock is injected.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "features/profile/data/terms_api.h"
#include "libs/async/shared_result.h"

namespace zt::async {
class Clock;
}

namespace zt {

enum class TermsAgreement { done, failed };

class TermsGate : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRecheckMs = 3600 * 1000;
    static constexpr qint64 kSignInWaitMs = 10 * 1000;

    // A null `clock` is the default clock.
    explicit TermsGate(std::unique_ptr<TermsApi> api, async::Clock* clock = nullptr,
                       QObject* parent = nullptr);
    ~TermsGate() override;

    const std::optional<TermsStatus>& pending() const { return pending_; }
    bool isPending() const { return pending_.has_value(); }
    const std::optional<QString>& userId() const { return userId_; }
    quint64 generation() const { return generation_; }

    // Asks the service for the user's status; shares a check already running. Never throws.
    QCoro::Task<void> check(QString userId);
    // Asks again unless the same user's last answer is less than an hour old.
    void resumed(const QString& userId);
    // Resets the gate for the user and records the agreement in the background.
    void signedIn(QString userId);
    void signedOut();
    // Agrees to the pending version.
    QCoro::Task<TermsAgreement> agree();
    // Completes once nothing is pending (at once when nothing is). A gate destroyed meanwhile ends the
    // wait with async::OwnerGone.
    QCoro::Task<void> untilSettled();

Q_SIGNALS:
    void changed();

private:
    void forget();
    void set(std::optional<TermsStatus> status);
    void answered(const TermsStatus& status);
    QCoro::Task<void> runCheck(quint64 generation);
    QCoro::Task<void> recordSignIn(quint64 generation);

    std::unique_ptr<TermsApi> api_;
    async::Clock& clock_;
    quint64 generation_ = 0;
    std::optional<QString> userId_;
    std::optional<TermsStatus> pending_;
    std::optional<qint64> answeredAtMs_;
    async::SharedResult<void> signInRecord_;
    async::SharedResult<void> checkInFlight_;
    quint64 checkSerial_ = 0;
};

}  // namespace zt
