#pragma once
// What the sign-up form holds, and the last check before the sign-up is handed to AuthBloc. The
// page's own field messages judge the input first; these checks repeat them so that nothing that
// the user pool would refuse for a reason we can see here is ever sent. The texts are fixed English
// on purpose, like the failure sentences of the account service; the one check of our own, a password
// with blank ends, is a flag the page turns into its catalogue text.

#include <QString>
#include <functional>
#include <optional>

#include "libs/bloc/cubit.h"

namespace zt {

enum class SignUpStatus { initial, loading, success, error };

struct SignUpState {
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QString> confirmPassword;
    std::optional<QString> username;
    SignUpStatus status = SignUpStatus::initial;
    std::optional<QString> errorMessage;
    // Refused because the password begins or ends with white space (no errorMessage then).
    bool passwordBlankEnds = false;

    bool operator==(const SignUpState&) const = default;

    struct Changes {
        std::optional<QString> email = {};
        std::optional<QString> password = {};
        std::optional<QString> confirmPassword = {};
        std::optional<QString> username = {};
        std::optional<SignUpStatus> status = {};
        std::optional<QString> errorMessage = {};  // cleared unless given
        bool passwordBlankEnds = false;            // cleared unless given
    };
    SignUpState copyWith(const Changes& changes) const;
};

// The request handed to AuthBloc: the e-mail as typed, the tidied user name and the password.
struct SignUpRequest {
    QString email;
    QString username;
    QString password;

    bool operator==(const SignUpRequest&) const = default;
};

class SignUpCubit : public bloc::Cubit<SignUpState> {
    Q_OBJECT
public:
    static constexpr int kMinPasswordLength = 8;

    // `submit` hands the request over (the page passes one that adds AuthSignUpRequested to its
    // AuthBloc); a failure it throws becomes the error state.
    explicit SignUpCubit(std::function<void(const SignUpRequest&)> submit, QObject* parent = nullptr);

    void usernameChanged(const QString& text);
    void emailChanged(const QString& text);
    void passwordChanged(const QString& text);
    void confirmPasswordChanged(const QString& text);

    // Checks the input in order and stops at the first problem (status `error`); otherwise hands the
    // request over and ends in `success`, which only means it was handed over: the outcome arrives
    // as AuthBloc states. Does nothing while `loading`.
    void signUp();

    // The first problem the checks find, or none: its sentence, or for a password with blank ends
    // the flag alone.
    struct Problem {
        std::optional<QString> message;
        bool passwordBlankEnds = false;
        bool operator==(const Problem&) const = default;
    };
    static std::optional<Problem> problemWith(const QString& username, const QString& email,
                                              const QString& password, const QString& confirmPassword);

private:
    std::function<void(const SignUpRequest&)> submit_;
};

// True when the password begins or ends with white space. The user pool refuses such a password with
// a generic parameter failure that would otherwise be shown as a problem with the e-mail address.
bool passwordHasBlankEnds(const QString& password);

}  // namespace zt
