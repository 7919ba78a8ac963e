// The sign-in and sign-up form holders: what the form accepts on submit and what the sign-up hands to
// AuthBloc.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "features/auth/presentation/cubit/sign_in_cubit.h"
#include "features/auth/presentation/cubit/sign_up_cubit.h"

namespace zt {
namespace {

// Neither the shape of the address nor the characters of the password matter: 8 blanks pass as a
// password, while the 7 digits "1234567" fail. The validators only read the state, so they can be
// asked in turn on one cubit.
TEST(SignInCubit, JudgesTheFormOnlyByEmptinessAndPasswordLength) {
    struct Case {
        QString email;
        QString password;
        bool emailOk;
        bool passwordOk;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("ann@example.com"), QStringLiteral("12345678"), true, true},
        {QStringLiteral("ann@example.com"), QStringLiteral("1234567"), true, false},
        {QString(), QString(), false, false},
        {QStringLiteral("   "), QStringLiteral("        "), true, true},  // blanks count as filled
        {QStringLiteral("ann"), QString(), true, false},
    };
    for (const Case& c : cases) {
        SignInCubit cubit;
        cubit.emailChanged(c.email);
        cubit.passwordChanged(c.password);
        EXPECT_EQ(cubit.validateEmailOrUsername(), c.emailOk) << c.email.toStdString();
        EXPECT_EQ(cubit.validatePassword(), c.passwordOk) << c.password.toStdString();
        // The expected verdict is derived from the other two columns, so a rule added to
        // validateForm alone fails here as soon as a row meets it.
        EXPECT_EQ(cubit.validateForm(), c.emailOk && c.passwordOk);
        // The text must come back exactly as given; the row with three blanks would catch a trim.
        EXPECT_EQ(cubit.state().email, c.email);
        EXPECT_EQ(cubit.state().status, SignInStatus::initial);
    }
}

struct SignUpInput {
    QString username;
    QString email;
    QString password;
    QString confirm;
};

// Fills in all four fields and submits once. The callback appends to the caller's `sent`, so a
// test sees both the final state and whether a request left the cubit. The state is returned by
// value because the cubit ends with this function.
SignUpState signUpWith(const SignUpInput& input, std::vector<SignUpRequest>& sent) {
    SignUpCubit cubit([&](const SignUpRequest& request) { sent.push_back(request); });
    cubit.usernameChanged(input.username);
    cubit.emailChanged(input.email);
    cubit.passwordChanged(input.password);
    cubit.confirmPasswordChanged(input.confirm);
    cubit.signUp();
    return cubit.state();
}

// The rows follow the order of the checks in problemWith, and some break several rules at once.
// The first one has no usable name, address or password, yet must report the name alone.
// "password1\t" against "password1 " is also a mismatch, but the blank end is found first.
TEST(SignUpCubit, StopsAtTheFirstProblemInOrderAndSendsNothing) {
    struct Case {
        SignUpInput input;
        QString message;
    };
    const QString ok = QStringLiteral("password1");
    const std::vector<Case> cases = {
        {{QStringLiteral("   "), QString(), QString(), QString()}, QStringLiteral("Please enter a username")},
        {{QStringLiteral("ann"), QStringLiteral("ann.example.com"), ok, ok},
         QStringLiteral("Please enter a valid email")},
        {{QStringLiteral("ann"), QString(), QString(), QString()},
         QStringLiteral("Please enter a valid email")},
        {{QStringLiteral("ann"), QStringLiteral("a@b.c"), QString(), QString()},
         QStringLiteral("Please enter a password")},
        {{QStringLiteral("ann"), QStringLiteral("a@b.c"), QStringLiteral("1234567"),
          QStringLiteral("1234567")},
         QStringLiteral("Password must be at least 8 characters")},
        // The user pool refuses blank ends as a malformed request; the message is about the password.
        // It is flagged, not worded: the page says it in the user's language.
        {{QStringLiteral("ann"), QStringLiteral("a@b.c"), QStringLiteral(" password1"),
          QStringLiteral(" password1")},
         QString()},
        {{QStringLiteral("ann"), QStringLiteral("a@b.c"), QStringLiteral("password1\t"),
          QStringLiteral("password1 ")},
         QString()},
        {{QStringLiteral("ann"), QStringLiteral("a@b.c"), ok, QStringLiteral("password1 ")},
         QStringLiteral("Passwords do not match")},
    };
    for (const Case& c : cases) {
        std::vector<SignUpRequest> sent;
        const SignUpState state = signUpWith(c.input, sent);
        EXPECT_EQ(state.status, SignUpStatus::error) << c.message.toStdString();
        // An empty message in the table marks the flagged case: errorMessage must then be absent,
        // not an empty string, and passwordBlankEnds set. In the other rows the flag must stay
        // false.
        EXPECT_EQ(state.errorMessage, c.message.isEmpty() ? std::nullopt : std::optional(c.message));
        EXPECT_EQ(state.passwordBlankEnds, c.message.isEmpty()) << c.message.toStdString();
        EXPECT_TRUE(sent.empty());
    }
}

// Tidying drops the outer blanks of the name and turns each inner run, the tab included, into one
// space. The address keeps its leading blank, and the blank inside "pass word1" is allowed because
// only the ends are checked.
TEST(SignUpCubit, HandsOverTheTidiedNameAndTheRestAsTyped) {
    std::vector<SignUpRequest> sent;
    const SignUpState state =
        signUpWith({QStringLiteral("  Ann   the\tGreat "), QStringLiteral(" ann@example.com"),
                    QStringLiteral("pass word1"), QStringLiteral("pass word1")},
                   sent);
    // ASSERT ends the test here if nothing was sent, so that sent[0] is never read from an empty
    // vector.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (SignUpRequest{QStringLiteral(" ann@example.com"), QStringLiteral("Ann the Great"),
                                      QStringLiteral("pass word1")}));
    EXPECT_EQ(state.status, SignUpStatus::success);
    EXPECT_FALSE(state.errorMessage);
}

TEST(SignUpCubit, AFailedHandOverBecomesAUserSentenceAndAnEditClearsIt) {
    // The callback stands in for a hand-over that fails: signUp catches the exception and has its
    // text turned into the sentence expected below.
    SignUpCubit cubit([](const SignUpRequest&) { throw std::runtime_error("network unreachable"); });
    cubit.usernameChanged(QStringLiteral("ann"));
    cubit.emailChanged(QStringLiteral("a@b.c"));
    cubit.passwordChanged(QStringLiteral("password1"));
    cubit.confirmPasswordChanged(QStringLiteral("password1"));
    cubit.signUp();
    EXPECT_EQ(cubit.state().status, SignUpStatus::error);
    EXPECT_EQ(cubit.state().errorMessage, QStringLiteral("Network error. Please check your connection."));
    // emailChanged gives copyWith no errorMessage, and copyWith overwrites that field every time,
    // so an edit removes the old sentence while the other fields stay.
    cubit.emailChanged(QStringLiteral("b@b.c"));
    EXPECT_FALSE(cubit.state().errorMessage);
    EXPECT_EQ(cubit.state().email, QStringLiteral("b@b.c"));
    EXPECT_EQ(cubit.state().username, QStringLiteral("ann"));
}

}  // namespace
}  // namespace zt
