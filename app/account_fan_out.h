#pragma once
// The root's listener on the sign-in state: the one place that reacts to the account changing.
//
// For every state it tells the app lock and the code-push controller, then:
// - authenticated with an account id: the per-account work of that account (about forty services,
//   the outbox among them, in a fixed order), once per sign-in, and a connection request while the
//   socket is not connected;
// - unauthenticated: the connection closes, every per-account service is reset in a fixed order,
//   and the signed-out account's cached data is wiped last;
// - anything else: nothing more.
//
// Account work is bound to the account id:
// - an authenticated state without an id starts nothing (the work waits for a state that names
//   the account), so no service is ever bound to "nobody";
// - an authenticated state for another account than the one whose work runs (a switch without a
//   sign-out in between) first resets the first account's services and wipes its data, then starts
//   the second account's work and reconnects.
//
// The wipe runs every step even when one fails (each failure is logged), and the next account's
// message prefetch waits for it, so one account's messages never show to the next. A wipe that
// did not finish (a step failed, or the application stopped during it) is remembered in the
// preferences ("user_data_wipe_pending") and runs again at the next start.
//
// UI thread only. Nothing here waits: asynchronous starts are the services' own.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "features/auth/presentation/bloc/auth_state.h"
#include "libs/async/shared_result.h"
#include "root_services.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AccountFanOut : public QObject {
    Q_OBJECT
public:
    static inline const QString kWipePendingKey = QStringLiteral("user_data_wipe_pending");

    AccountFanOut(RootServices& services, prefs::Preferences& preferences, QObject* parent = nullptr);
    ~AccountFanOut() override;

    // At start, before the first sign-in state: wipes again when the last wipe did not finish.
    void start();

    // The listener: one call per state of the sign-in state holder.
    void onAuthState(const AuthState& state);

    // Whether the per-account work of a sign-in has been started, and for which account.
    bool accountWorkStarted() const { return workStarted_; }
    const std::optional<QString>& boundAccount() const { return boundAccount_; }
    // The running (or last) wipe; invalid before the first.
    const async::SharedResult<void>& wipe() const { return wipe_; }

private:
    void tellAppLock(AuthStatus status);
    void tellCodePush(const AuthState& state);
    void signedIn(const std::optional<QString>& account);
    void startAccountWork(const QString& account);
    void resetAccount();
    void startWipe();
    QCoro::Task<void> runWipe(async::SharedResult<void> previous);
    QCoro::Task<void> prefetchAfterWipe(QString account, quint64 generation);

    RootServices& services_;
    prefs::Preferences& preferences_;
    bool workStarted_ = false;
    std::optional<QString> boundAccount_;
    // The account key last told to the code-push controller ("" for signed out).
    std::optional<QString> codePushKey_;
    // Raised by every reset, so a prefetch waiting for a wipe knows its sign-in is over.
    quint64 generation_ = 0;
    async::SharedResult<void> wipe_;
};

}  // namespace zt
