#pragma once
// What the sign-in form holds: the first field (an e-mail address or a user name, as typed) and the
// password. The form is judged only when the user submits it; the screen sends the sign-in to
// AuthBloc and shows the outcome from AuthBloc's states.

#include <QString>
#include <optional>

#include "libs/bloc/cubit.h"

namespace zt {

enum class SignInStatus { initial };

struct SignInState {
    SignInStatus status = SignInStatus::initial;
    QString email;
    QString password;

    bool operator==(const SignInState&) const = default;

    // Every copy returns to `initial`.
    SignInState copyWith(std::optional<QString> email = std::nullopt,
                         std::optional<QString> password = std::nullopt) const;
};

class SignInCubit : public bloc::Cubit<SignInState> {
    Q_OBJECT
public:
    static constexpr int kMinPasswordLength = 8;

    explicit SignInCubit(QObject* parent = nullptr) : Cubit(SignInState{}, parent) {}

    void emailChanged(const QString& email) { emit(state().copyWith(email)); }
    void passwordChanged(const QString& password) { emit(state().copyWith(std::nullopt, password)); }

    // The first field is not empty (a text of blanks counts as filled: user names are looked up as typed).
    bool validateEmailOrUsername() const { return !state().email.isEmpty(); }
    // At least 8 characters.
    bool validatePassword() const { return state().password.size() >= kMinPasswordLength; }
    bool validateForm() const { return validateEmailOrUsername() && validatePassword(); }
};

}  // namespace zt
