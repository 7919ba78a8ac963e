#pragma once
// The one state holder that tells the application who is signed in. It turns the user's sign-in
// requests (e-mail and password, Apple, Google or HUAWEI ID, sign-up, e-mail verification, sign-out,
// account deletion) and the start-up session check into one AuthState. It does no network work of its
// own: it drives AuthRepository, AuthService and SocialAuthService, and around every sign-in it keeps
// the user id in the preference "cached_user_id", the profile copy in secure storage, the device's push
// registration and the terms gate up to date.
//
// Every handler runs concurrently with the others and reads the state current at each step. Ordering
// rests on three guards: sign-in, social sign-in, sign-up and confirmation wait (at most 15 s) for the
// clean-up of the last sign-out; at most one link-verification check runs at a time (another arriving
// meanwhile is dropped); confirmation and re-send wait for a check in flight and do nothing when it
// signed the user in.
//
// Sign-out: the user id and the profile copy go at once; then the session itself is ended (push
// unregistration and the providers' sign-out side by side, then the account sign-out, which deletes the
// stored session). The signed-out state is published once the session is gone, or after 15 s at the
// latest, so that a quit right after "signed out" cannot bring the session back on the next start.
//
// Texts set here: "Unable to complete sign in. Please try again." and "Unable to sign in with <provider>";
// other error texts are the friendly sentence of the failure or a social result's own message.

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "features/auth/presentation/bloc/auth_event.h"
#include "features/auth/presentation/bloc/auth_state.h"
#include "libs/async/shared_result.h"
#include "libs/bloc/bloc.h"

namespace zt::async {
class Clock;
}
namespace zt::prefs {
class Preferences;
}

namespace zt {

class AuthRepository;
class AuthService;
class PushNotificationRepository;
class SocialAuthService;

class AuthBloc : public bloc::Bloc<AuthEvent, AuthState> {
public:
    static constexpr qint64 kSignOutCleanupWaitMs = 15'000;

    struct Dependencies {
        AuthRepository* repository = nullptr;
        // Called with the user id just before a sign-in publishes `authenticated` (the terms gate).
        std::function<void(const QString& userId)> signedIn;
        PushNotificationRepository* push = nullptr;
        prefs::Preferences* preferences = nullptr;
        SocialAuthService* social = nullptr;  // may stay null: no social sign-in then
        async::Clock* clock = nullptr;        // the default clock when null
    };

    explicit AuthBloc(Dependencies dependencies, QObject* parent = nullptr);
    ~AuthBloc() override;

    // Completes when the latest start-up check has ended (whatever it found); at once when none was
    // ever requested. Never fails.
    QCoro::Task<void> waitForAuthCheck();

    // The text of "cached_user_id", or none (also for an empty text).
    static std::optional<QString> getCachedUserId(const prefs::Preferences& preferences);

    // Test and diagnostic views.
    bool signOutCleanupPending() const { return pendingCleanup_.isValid() && !pendingCleanup_.isReady(); }
    bool verificationCheckInFlight() const { return verificationInFlight_ != nullptr; }

private:
    QCoro::Task<void> onAuthCheckRequested(Emitter emit);
    QCoro::Task<void> onSignInRequested(AuthSignInRequested event, Emitter emit);
    QCoro::Task<void> onSocialSignInRequested(AuthSocialSignInRequested event, Emitter emit);
    QCoro::Task<void> onSignUpRequested(AuthSignUpRequested event, Emitter emit);
    QCoro::Task<void> onConfirmSignUpRequested(AuthConfirmSignUpRequested event, Emitter emit);
    QCoro::Task<void> onResendVerificationCodeRequested(AuthResendVerificationCodeRequested event,
                                                        Emitter emit);
    QCoro::Task<void> onVerificationCheckRequested(AuthVerificationCheckRequested event, Emitter emit);
    QCoro::Task<void> onSignOutRequested(Emitter emit);
    QCoro::Task<void> onDeleteAccountRequested(Emitter emit);
    QCoro::Task<void> onUserRefreshRequested(Emitter emit);

    // Common steps.
    AuthService& auth();
    void storeUserId(const QString& userId);
    void registerPush(const QString& userId);
    QCoro::Task<void> writeProfileCopy(User user);
    QCoro::Task<void> deleteProfileCopy();
    void tellTermsGate(const QString& userId);
    QCoro::Task<void> signOutFinished();
    QCoro::Task<bool> verifiedMeanwhile();
    QCoro::Task<void> resumeVerification(QString email, QString password, Emitter emit);
    void enterVerified(const User& user, const Emitter& emit);
    void stopVerificationChecks(const Emitter& emit);
    void emitWith(const Emitter& emit, const AuthState::Changes& changes);

    Dependencies deps_;
    AuthRepository& repository_;
    PushNotificationRepository& push_;
    prefs::Preferences& preferences_;
    SocialAuthService* social_;  // none in a build without social sign-in
    async::Clock& clock_;

    std::shared_ptr<async::Completer<void>> pendingCheck_;
    std::shared_ptr<async::Completer<void>> verificationInFlight_;
    async::SharedResult<void> pendingCleanup_;
    quint64 cleanupSerial_ = 0;
};

}  // namespace zt
