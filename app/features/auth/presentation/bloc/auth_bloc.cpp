// AuthBloc: construction, the common steps, the start-up check, e-mail and social sign-in, sign-out,
// account deletion and the small events. Sign-up and verification are in auth_bloc_verification.cpp.

#include "features/auth/presentation/bloc/auth_bloc.h"

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/errors/error_messages.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_reports.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/utils/error_messages.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/user_model.h"
#include "features/auth/domain/auth_method.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc_steps.h"
#include "features/notifications/data/push_notification_repository.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/async/timeout.h"
#include "libs/prefs/preferences.h"

namespace zt {

using auth_bloc_steps::ensureOpen;
using auth_bloc_steps::failureOf;
using auth_bloc_steps::friendlyText;

namespace {

// Used when the sign-in call went through but getCurrentUser then gave no user, so there is no
// exception to take a text from.
const QString kUnableToComplete = QStringLiteral("Unable to complete sign in. Please try again.");

QString emailMethod() {
    return methodName(AuthMethod::email);
}

// Huawei leaves the switch for the last return, so each path returns a name and no default label
// hides an unhandled enumerator from compiler warnings.
QString methodOf(SocialProvider provider) {
    switch (provider) {
        case SocialProvider::apple:
            return methodName(AuthMethod::apple);
        case SocialProvider::google:
            return methodName(AuthMethod::google);
        case SocialProvider::huawei:
            break;
    }
    return methodName(AuthMethod::huawei);
}

// A missing key gives an undefined QJsonValue, which is not a string, so absent, null and numeric
// values alike give nullopt. An empty string is still a value and comes back as "".
std::optional<QString> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The user remembered in the profile copy.
User cachedUserFrom(const QJsonObject& profile) {
    // Missing fields never make this fail. Without "userId" the id is empty, and the start-up
    // check then treats the copy as if nobody were remembered.
    User user;
    user.id = optionalText(profile, "userId").value_or(QString());
    user.email = optionalText(profile, "email").value_or(QString());
    user.name = optionalText(profile, "name");
    user.username = optionalText(profile, "username");
    user.picture = optionalText(profile, "picture");
    user.hasPasswordSet = profile.value(QLatin1String("hasPasswordSet")).toBool(false);
    return user;
}

// The session's end after a sign-out. Takes no part of the state holder, which may be gone before it ends.
QCoro::Task<void> backgroundSignOutCleanup(PushNotificationRepository* push, SocialAuthService* social,
                                           AuthRepository* repository) {
    // A QCoro task runs from its call, so the push unregistration and the providers' sign-out are
    // both started before either is awaited. A slow one does not delay the start of the other.
    const async::SharedResult<void> unregistered =
        async::shared(auth_bloc_steps::quietly(push->unregisterDevice(), "push unregistration at sign-out"));
    std::optional<async::SharedResult<void>> providers;
    if (social) {
        providers = async::shared(
            auth_bloc_steps::quietly(social->signOutFromSocialProviders(), "the providers' sign-out"));
    }
    co_await unregistered;
    if (providers) {
        co_await *providers;
    }
    // Comes last, so this task does not end the session while the push registration and the
    // providers are still being released.
    co_await auth_bloc_steps::quietly(repository->signOut(), "the session sign-out");
}

}  // namespace

// The repository, push and preferences pointers are dereferenced at once and must be set; social
// and clock may be null. The references are bound through deps_, not through the moved-from
// parameter, so deps_ has to stay declared before them in the class.
AuthBloc::AuthBloc(Dependencies dependencies, QObject* parent)
    : Bloc(AuthState{}, parent),
      deps_(std::move(dependencies)),
      repository_(*deps_.repository),
      push_(*deps_.push),
      preferences_(*deps_.preferences),
      social_(deps_.social),
      clock_(deps_.clock ? *deps_.clock : async::defaultClock()) {
    setObjectName(QStringLiteral("AuthBloc"));
    on<AuthCheckRequested>(
        [this](const AuthCheckRequested&, Emitter& emit) { return onAuthCheckRequested(emit); });
    // The lambda gets the event by reference, but the handler takes it by value: its coroutine
    // owns a copy that stays valid while it is suspended.
    on<AuthSignInRequested>(
        [this](const AuthSignInRequested& event, Emitter& emit) { return onSignInRequested(event, emit); });
    on<AuthSocialSignInRequested>([this](const AuthSocialSignInRequested& event, Emitter& emit) {
        return onSocialSignInRequested(event, emit);
    });
    on<AuthSignUpRequested>(
        [this](const AuthSignUpRequested& event, Emitter& emit) { return onSignUpRequested(event, emit); });
    on<AuthConfirmSignUpRequested>([this](const AuthConfirmSignUpRequested& event, Emitter& emit) {
        return onConfirmSignUpRequested(event, emit);
    });
    on<AuthResendVerificationCodeRequested>(
        [this](const AuthResendVerificationCodeRequested& event, Emitter& emit) {
            return onResendVerificationCodeRequested(event, emit);
        });
    on<AuthVerificationCheckRequested>([this](const AuthVerificationCheckRequested& event, Emitter& emit) {
        return onVerificationCheckRequested(event, emit);
    });
    on<AuthSignOutRequested>(
        [this](const AuthSignOutRequested&, Emitter& emit) { return onSignOutRequested(emit); });
    on<AuthDeleteAccountRequested>(
        [this](const AuthDeleteAccountRequested&, Emitter& emit) { return onDeleteAccountRequested(emit); });
    on<AuthUserRefreshRequested>(
        [this](const AuthUserRefreshRequested&, Emitter& emit) { return onUserRefreshRequested(emit); });
    on<AuthSetError>([this](const AuthSetError& event, Emitter& emit) {
        emitWith(emit, {.status = AuthStatus::error, .errorMessage = event.message});
    });
    // The status becomes unauthenticated whatever it was before, so this event fits only where
    // nobody is signed in.
    on<AuthClearError>([this](const AuthClearError&, Emitter& emit) {
        emitWith(emit, {.status = AuthStatus::unauthenticated});
    });
}

AuthBloc::~AuthBloc() = default;

// ---- Common steps ----

AuthService& AuthBloc::auth() {
    return repository_.service();
}

// Starts from the state as it is now, not as it was when the handler began. What another handler
// emitted during a co_await is therefore the base of the new state.
void AuthBloc::emitWith(const Emitter& emit, const AuthState::Changes& changes) {
    emit(state().copyWith(changes));
}

// Writes the key that getCachedUserId reads and that sign-out and account deletion remove.
void AuthBloc::storeUserId(const QString& userId) {
    preferences_.setString(kCachedUserIdKey, userId);
}

// Detached, so the caller neither waits for the registration nor sees it fail: a sign-in stands
// whether or not the device gets registered.
void AuthBloc::registerPush(const QString& userId) {
    async::detach(push_.registerDevice(userId), QStringLiteral("Push registration"));
}

// The user is taken by value because the caller's object, possibly part of a replaced state, need
// not last until the write ends. The fields written match those cachedUserFrom restores at the
// next start.
QCoro::Task<void> AuthBloc::writeProfileCopy(User user) {
    co_await auth().cacheUserProfile(user.email, user.hasPasswordSet, user.name, user.picture, user.id,
                                     user.username);
}

QCoro::Task<void> AuthBloc::deleteProfileCopy() {
    co_await auth().clearCachedUserProfile();
}

// The callback is optional. Both sign-in handlers in this file call it before they emit
// authenticated, so the gate knows the user id by the time listeners react to the new state.
void AuthBloc::tellTermsGate(const QString& userId) {
    if (deps_.signedIn) {
        deps_.signedIn(userId);
    }
}

// Keeps a new sign-in behind the previous sign-out, whose last step ends the session and could
// otherwise end the new one. With a clean-up of 20 s, the signed-out state comes after 15 s; a
// sign-in at 16 s then waits the remaining 4 s here.
QCoro::Task<void> AuthBloc::signOutFinished() {
    if (!pendingCleanup_.isValid()) {
        co_return;
    }
    // Copied to locals because a further sign-out may replace the members during the wait. The
    // serial shows that afterwards: 1 noted here and 2 after the wait means pendingCleanup_ is a
    // newer one and must stay for the next sign-in.
    const async::SharedResult<void> cleanup = pendingCleanup_;
    const quint64 serial = cleanupSerial_;
    // Tested before the members are read again, since the holder may be destroyed while this
    // coroutine is suspended.
    const async::LifeToken alive = lifeToken();
    bool inTime = false;
    try {
        inTime = co_await async::waitAtMost(clock_, kSignOutCleanupWaitMs, cleanup);
    } catch (...) {
        inTime = true;  // the clean-up swallows its failures; an abandoned one is over all the same
    }
    if (!inTime) {
        qCInfo(lcAuth) << "[AuthBloc] the sign-out clean-up is still running after 15 s; going on";
    }
    // Forgotten once waited for, unless a newer sign-out started one meanwhile.
    if (alive && serial == cleanupSerial_) {
        pendingCleanup_ = {};
    }
}

// Returns at once if no check has begun, so a caller that needs the answer must let the check
// start first. After a finished check the completer is still there, and its result lets later
// callers through immediately.
QCoro::Task<void> AuthBloc::waitForAuthCheck() {
    if (!pendingCheck_) {
        co_return;
    }
    // Held in a local, so that a second check replacing pendingCheck_ or the holder's end does not
    // take the awaited result away. No member is touched after the await.
    const async::SharedResult<void> check = pendingCheck_->result();
    try {
        co_await check;
    } catch (...) {
        // Over all the same.
    }
}

// An empty id counts as none. A social result without a user id, for example, makes storeUserId
// write an empty string, which must not pass for a user here.
std::optional<QString> AuthBloc::getCachedUserId(const prefs::Preferences& preferences) {
    std::optional<QString> id = preferences.getString(kCachedUserIdKey);
    if (id && id->isEmpty()) {
        return std::nullopt;
    }
    return id;
}

// ---- The start-up check ----

QCoro::Task<void> AuthBloc::onAuthCheckRequested(Emitter emit) {
    // The check runs in two stages. First the profile copy, if usable, is shown as the signed-in
    // user without waiting for the session. Then the session decides: stored social tokens are
    // tried first, the user pool only if there are none. Either branch confirms the user, replaces
    // it or withdraws it with clearUser.
    auto check = std::make_shared<async::Completer<void>>();
    pendingCheck_ = check;
    // Completed however the check ends, the holder's closing included: the root waits on it.
    struct Complete {
        // Holds its own share of the completer, so completing works even after pendingCheck_ was
        // replaced or the holder destroyed.
        std::shared_ptr<async::Completer<void>> check;
        ~Complete() { check->complete(); }
    } complete{check};

    std::optional<User> cached;
    try {
        const std::optional<QJsonObject> profile = co_await auth().getCachedUserProfile();
        if (profile) {
            cached = cachedUserFrom(*profile);
        }
    } catch (const async::OwnerGone&) {
        // Passed on instead of being logged as an unreadable copy: with the owner gone, the steps
        // below must not run on its members.
        throw;
    } catch (...) {
        const std::exception& e = caughtException();
        // An unreadable copy is no copy: the session check below still decides.
        qCInfo(lcAuth) << "[AuthBloc] the profile copy could not be read:" << e.what();
    }
    // Repeated after the awaits in these handlers, because the holder may have closed during the
    // suspension and nothing further may then be emitted or stored.
    ensureOpen(emit);
    if (cached && !cached->id.isEmpty()) {
        const std::optional<QString> sessionUser = co_await repository_.signedInUserId();
        ensureOpen(emit);
        // Only a different id speaks against the copy. With "u1" in the copy and "u2" in the
        // session the copy is dropped; with no session user it stays, and the checks below decide.
        if (sessionUser && *sessionUser != cached->id) {
            // Another user-pool user is signed in: the copy is not theirs.
            co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
            ensureOpen(emit);
            cached.reset();
        }
    }
    // Fixed here for the rest of the check: it selects the first state, whether the user pool must
    // be asked for the user, and what a failure falls back to.
    const bool remembered = cached && !cached->id.isEmpty();
    if (remembered) {
        emitWith(emit, {.status = AuthStatus::authenticated, .user = *cached});
        auth().markSignedIn();
    } else {
        emitWith(emit, {.status = AuthStatus::loading});
    }

    std::exception_ptr failure;
    try {
        const bool social = co_await auth().loadPersistedSocialTokens();
        ensureOpen(emit);
        if (social) {
            // A stored session was found: tokens may be asked for, this check's first.
            auth().sessionKnown();
            // An exception from here is not the same as true: it goes to the failure path, which
            // keeps a remembered user, whereas true deletes the copy and signs the user out.
            const bool signedOut = co_await auth_bloc_steps::tokenSaysSignedOut(auth());
            ensureOpen(emit);
            if (signedOut) {
                co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
                ensureOpen(emit);
                emitWith(emit, {.status = AuthStatus::unauthenticated, .clearUser = true});
                co_return;
            }
            const std::optional<QJsonObject> info = co_await auth().getSocialUserInfo();
            ensureOpen(emit);
            // A session that yields no user info is treated like one the token declares over.
            if (!info) {
                co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
                ensureOpen(emit);
                emitWith(emit, {.status = AuthStatus::unauthenticated, .clearUser = true});
            } else {
                const User user = UserModel::fromSocialUserInfo(*info);
                // An equal user is the remembered one, already shown as authenticated, so a second
                // emission would tell listeners nothing new.
                if (state().user != user) {
                    emitWith(emit, {.status = AuthStatus::authenticated, .user = user});
                }
                storeUserId(user.id);
                registerPush(user.id);
                co_await writeProfileCopy(user);
            }
        } else {
            const bool signedIn = co_await repository_.isSignedIn();
            ensureOpen(emit);
            if (signedIn) {
                auth().markSignedIn();
                const bool signedOut = co_await auth_bloc_steps::tokenSaysSignedOut(auth());
                ensureOpen(emit);
                if (signedOut) {
                    co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
                    ensureOpen(emit);
                    emitWith(emit, {.status = AuthStatus::unauthenticated, .clearUser = true});
                    co_return;
                }
                std::optional<User> user;
                // A copy with a username or a name is used as it stands, which saves the request.
                // One holding just an id and an e-mail is not enough to show, so the repository is
                // asked.
                if (remembered && (!cached->username.value_or(QString()).isEmpty() ||
                                   !cached->name.value_or(QString()).isEmpty())) {
                    user = cached;
                } else {
                    const std::optional<UserModel> current = co_await repository_.getCurrentUser();
                    ensureOpen(emit);
                    if (current) {
                        user = User(*current);
                    }
                }
                if (user != state().user) {
                    emitWith(emit, {.status = AuthStatus::authenticated, .user = user});
                }
                if (user) {
                    storeUserId(user->id);
                    co_await writeProfileCopy(*user);
                    ensureOpen(emit);
                    registerPush(user->id);
                }
            } else {
                co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
                ensureOpen(emit);
                // Marked with the state, not before: work held until the sign-in state is known
                // ends as signed out once the sign-in page is there.
                emitWith(emit, {.status = AuthStatus::unauthenticated, .clearUser = true});
                auth().markNotSignedIn();
            }
        }
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure does not prove that the session ended, so the profile copy is not deleted here and
    // the next start can still find the user.
    if (failure) {
        ensureOpen(emit);
        qCInfo(lcAuth).noquote() << "[AuthBloc] the start-up check failed:" << failureText(failure);
        if (remembered) {
            // No network at start: the remembered user stays signed in.
            emitWith(emit, {.status = AuthStatus::authenticated, .user = *cached});
            storeUserId(cached->id);
        } else {
            emitWith(emit, {.status = AuthStatus::error, .errorMessage = friendlyText(failure)});
        }
    }
}

// ---- E-mail sign-in ----

QCoro::Task<void> AuthBloc::onSignInRequested(AuthSignInRequested event, Emitter emit) {
    // Emitted before the wait for an earlier sign-out, so the page shows progress during that wait
    // too.
    emitWith(emit, {.status = AuthStatus::loading});
    co_await signOutFinished();
    ensureOpen(emit);

    std::exception_ptr failure;
    try {
        const cognito::SignInResult result = co_await repository_.signIn(event.email, event.password);
        ensureOpen(emit);
        // The two unfinished outcomes leave before getCurrentUser is asked, and neither is counted
        // as a failed login. The e-mail goes into the state so that the page for the reset can use
        // it.
        if (result.nextStep == cognito::SignInStep::resetPassword) {
            emitWith(
                emit,
                {.status = AuthStatus::unauthenticated, .passwordResetRequired = true, .email = event.email});
            co_return;
        }
        if (result.nextStep == cognito::SignInStep::confirmSignUp) {
            co_await resumeVerification(event.email, event.password, emit);
            co_return;
        }
        const std::optional<UserModel> current = co_await repository_.getCurrentUser();
        ensureOpen(emit);
        if (!current) {
            Analytics::loginFailed(emailMethod(), QStringLiteral("other"));
            emitWith(emit, {.status = AuthStatus::error, .errorMessage = kUnableToComplete});
            co_return;
        }
        const User user = *current;
        tellTermsGate(user.id);
        // Drops the password that resumeVerification may have put into the state; after a
        // completed sign-in it has no further use.
        emitWith(emit, {.status = AuthStatus::authenticated, .user = user, .clearTempPassword = true});
        Analytics::login(emailMethod());
        storeUserId(user.id);
        co_await writeProfileCopy(user);
        ensureOpen(emit);
        registerPush(user.id);
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    ensureOpen(emit);
    Analytics::loginFailed(emailMethod(), Analytics::authFailureReason(failure));
    // The ban notice does the telling, so the state returns to unauthenticated without an error
    // text; other failures carry their text in the state.
    if (const std::optional<AccountBan> ban = AccountBan::fromError(failure)) {
        AccountBanNotice::show(*ban);
        emitWith(emit, {.status = AuthStatus::unauthenticated});
    } else {
        emitWith(emit, {.status = AuthStatus::error, .errorMessage = friendlyText(failure)});
    }
}

QCoro::Task<void> AuthBloc::resumeVerification(QString email, QString password, Emitter emit) {
    // failureOf hands an exception back as a value, so a failed re-send does not end the handler.
    // The state becomes unverified either way, with the kind of failure if the code could not be
    // sent and none if it was.
    QCoro::Task<auth_bloc_steps::StepOutcome> resending =
        failureOf(repository_.resendVerificationCode(email));
    const auth_bloc_steps::StepOutcome resent = co_await std::move(resending);
    const std::exception_ptr failure = resent.failure;
    std::optional<VerificationFailure> resendFailure;
    if (failure) {
        resendFailure = verificationFailureFrom(failureText(failure));
    }
    ensureOpen(emit);
    // The e-mail and password travel in the state because this handler's copies end with it.
    emitWith(emit, {.status = AuthStatus::unverified,
                    .verificationFailure = resendFailure,
                    .verificationResumed = true,
                    .email = email,
                    .tempPassword = password});
}

// ---- Social sign-in ----

QCoro::Task<void> AuthBloc::onSocialSignInRequested(AuthSocialSignInRequested event, Emitter emit) {
    const SocialProvider provider = event.provider;
    const QString method = methodOf(provider);
    emitWith(emit, {.status = AuthStatus::socialLoading, .socialLoadingProvider = provider});
    co_await signOutFinished();
    ensureOpen(emit);
    Analytics::socialSignInStarted(method);

    // Moved on before each stage, so a report names the stage that threw: an exception out of
    // writeProfileCopy is reported with "cache_profile", not with "provider".
    QString step = QStringLiteral("provider");
    std::exception_ptr failure;
    try {
        // Without the social sign-in service (a build that wires none) the provider answers as one
        // that failed: "Unable to sign in with <provider>".
        SocialSignInResult result;
        if (social_) {
            result = co_await social_->signInWithProvider(provider);
        }
        ensureOpen(emit);
        if (result.success) {
            User user;
            user.id = result.userId.value_or(QString());
            user.email = result.email.value_or(QString());
            user.name = result.name;
            user.picture = result.picture;
            user.hasPasswordSet = result.hasPasswordSet;
            // Tokens are stored only when both the access and the id token came; the refresh token
            // is passed on even if absent. This precedes the authenticated state, so listeners
            // reacting to it find the tokens in place.
            if (result.accessToken && result.idToken) {
                step = QStringLiteral("store_tokens");
                co_await auth().storeSocialSignInTokens(*result.accessToken, user.email, user.hasPasswordSet,
                                                        *result.idToken, user.name, user.picture,
                                                        result.refreshToken, user.id);
                ensureOpen(emit);
            }
            step = QStringLiteral("cache_profile");
            // Unlike in the e-mail sign-in, the copy is written before the state changes: if
            // writing throws, the user sees an error without having been shown as signed in.
            co_await writeProfileCopy(user);
            ensureOpen(emit);
            tellTermsGate(user.id);
            emitWith(emit, {.status = AuthStatus::authenticated, .user = user});
            if (result.isNewUser) {
                Analytics::signUp(method);
            } else {
                Analytics::login(method);
            }
            step = QStringLiteral("cache_user_id");
            storeUserId(user.id);
            step = QStringLiteral("register_push");
            registerPush(user.id);
            step = QStringLiteral("linked_providers");
            QList<LinkedProvider> linked;
            try {
                if (social_) {
                    linked = co_await social_->getLinkedProviders();
                }
            } catch (const async::OwnerGone&) {
                throw;
            } catch (...) {
                const std::exception& e = caughtException();
                // The list is a nicety: the sign-in stands without it.
                qCInfo(lcAuth) << "[AuthBloc] the linked providers could not be read:" << e.what();
            }
            ensureOpen(emit);
            // A second, later emission, so the sign-in is not held up by this request. The list is
            // empty when reading it failed.
            emitWith(emit, {.linkedProviders = linked});
        } else if (result.ban) {
            // Asked before the message is looked at, so a ban is shown as one whatever text comes
            // with it.
            Analytics::loginFailed(method, QStringLiteral("account_banned"));
            AccountBanNotice::show(*result.ban);
            emitWith(emit, {.status = AuthStatus::unauthenticated});
        } else if (result.message.value_or(QString()).contains(QLatin1String("cancelled"))) {
            // Recognised by the lower-case word in the message, as the search is case-sensitive:
            // "User cancelled" matches, "Cancelled" does not. Backing out is no error, so no error
            // text is set.
            Analytics::socialSignInCancelled(method);
            emitWith(emit, {.status = AuthStatus::unauthenticated});
        } else {
            // Without a reason the kind is `other`. As the kind is set on this path, authErrorText
            // shows its localized text and not the message stored beside it.
            const SocialSignInFailure kind = result.reason.value_or(SocialSignInFailure::other);
            Analytics::loginFailed(method, snakeCase(toString(kind)));
            const QString message =
                result.message.value_or(QStringLiteral("Unable to sign in with ") + displayName(provider));
            emitWith(emit, {.status = AuthStatus::error, .errorMessage = message, .socialFailure = kind});
        }
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    ensureOpen(emit);
    Analytics::loginFailed(method, Analytics::authFailureReason(failure));
    // Each failure that gets here is counted in the analytics above; the error report is limited
    // to those this filter lets through.
    if (ErrorMessages::shouldReportToSentry(failure)) {
        auth_reports::exception(failure, {{QStringLiteral("service"), QStringLiteral("AuthBloc")},
                                          {QStringLiteral("method"), QStringLiteral("socialSignIn")},
                                          {QStringLiteral("auth_provider"), wireName(provider)},
                                          {QStringLiteral("step"), step},
                                          {QStringLiteral("platform"), QStringLiteral("windows")}});
    }
    emitWith(emit, {.status = AuthStatus::error, .errorMessage = friendlyText(failure)});
}

// ---- Sign-out and account deletion ----

QCoro::Task<void> AuthBloc::onSignOutRequested(Emitter emit) {
    // The local traces go first, so a restart during the slower clean-up does not bring the user
    // back from the copy. A failure is only logged, and the sign-out goes on.
    try {
        preferences_.remove(kCachedUserIdKey);
        co_await deleteProfileCopy();
        Analytics::signedOut();
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        const std::exception& e = caughtException();
        qCInfo(lcAuth) << "[AuthBloc] forgetting the user at sign-out failed:" << e.what();
    }
    ensureOpen(emit);
    // &push_ and &repository_ are the addresses of the injected objects, not of members, so the
    // task can outlive this holder. Those objects must outlive the task.
    const async::SharedResult<void> cleanup =
        async::shared(backgroundSignOutCleanup(&push_, social_, &repository_));
    // Set together with the serial and with no await between them, so signOutFinished cannot see
    // one without the other.
    pendingCleanup_ = cleanup;
    ++cleanupSerial_;
    // The session must be gone before the app says so; a clean-up that hangs holds the state back
    // 15 s at most and then goes on in the background.
    bool inTime = false;
    try {
        inTime = co_await async::waitAtMost(clock_, kSignOutCleanupWaitMs, cleanup);
    } catch (...) {
        // An exception also means that the clean-up is over, so it does not count as still
        // running.
        inTime = true;
    }
    ensureOpen(emit);
    if (!inTime) {
        qCInfo(lcAuth) << "[AuthBloc] the session sign-out is still running; signed out meanwhile";
    }
    // A new state instead of a copy of the present one, so the former user's fields are not
    // carried over.
    emit(AuthState::signedOut());
}

QCoro::Task<void> AuthBloc::onDeleteAccountRequested(Emitter emit) {
    emitWith(emit, {.status = AuthStatus::loading});
    std::exception_ptr failure;
    bool deleted = false;
    try {
        // Fetched first, while the session is untouched: without a token the handler stops here,
        // before the device is unregistered or anything is deleted.
        const QString token = co_await auth().getIdToken();
        ensureOpen(emit);
        // Asked before the deletion but used only after it. A failed answer counts as not linked,
        // so it cannot prevent the deletion.
        bool huaweiLinked = false;
        try {
            if (social_) {
                huaweiLinked = co_await social_->huaweiIdLinked();
            }
        } catch (const async::OwnerGone&) {
            throw;
        } catch (...) {
            huaweiLinked = false;
        }
        ensureOpen(emit);
        // Before the deletion, while the device's registration can still be withdrawn for the user.
        co_await push_.unregisterDevice();
        ensureOpen(emit);
        // Reached only if the unregistration did not throw; it is not wrapped in quietly, so its
        // failure leaves the account in place.
        co_await repository_.deleteAccount(token);
        // Set directly after the call, so a later exception in this block is not taken for a
        // failed deletion.
        deleted = true;
        ensureOpen(emit);
        if (huaweiLinked) {
            // social_ cannot be null here, because huaweiLinked becomes true only through it. The
            // revocation is detached, so its outcome does not change that of the deletion.
            async::detach(social_->revokeHuaweiId(), QStringLiteral("HUAWEI ID revocation"));
        }
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!deleted) {
        ensureOpen(emit);
        AccountDeletionFailure kind = AccountDeletionFailure::other;
        try {
            // Rethrown to sort it by type. The pointer is set whenever `deleted` is false, since
            // only an exception can leave the block above before the flag is set.
            std::rethrow_exception(failure);
        } catch (const AccountDeletionException& e) {
            kind = e.kind();
        } catch (...) {
        }
        qCInfo(lcAuth).noquote() << "[AuthBloc] the account deletion failed:" << toString(kind);
        // Takes the status from loading back to authenticated, because the account still exists
        // and its user stays signed in.
        emitWith(emit, {.status = AuthStatus::authenticated, .deletionFailure = kind});
        co_return;
    }
    // The account is gone: whatever the local tidying below meets, the user is signed out.
    preferences_.remove(kCachedUserIdKey);
    co_await auth_bloc_steps::quietly(deleteProfileCopy(), "deleting the profile copy");
    ensureOpen(emit);
    Analytics::accountDeleted();
    emitWith(emit, {.status = AuthStatus::unauthenticated, .clearUser = true});
}

// Runs without a loading state, and a failure leaves the shown user as it was.
QCoro::Task<void> AuthBloc::onUserRefreshRequested(Emitter emit) {
    std::optional<UserModel> current;
    try {
        current = co_await repository_.getCurrentUser();
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        const std::exception& e = caughtException();
        qCInfo(lcAuth) << "[AuthBloc] the user refresh failed:" << e.what();
        co_return;
    }
    ensureOpen(emit);
    // No answer keeps the present user instead of clearing it. Only the state is updated; the
    // profile copy and the stored id are left alone.
    if (current) {
        emitWith(emit, {.user = User(*current)});
    }
}

}  // namespace zt
