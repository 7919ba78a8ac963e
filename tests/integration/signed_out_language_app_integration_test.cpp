// The pages before a sign-in in the language the person chose, through the whole application against
// the stand-in: an account picks a language other than the system's, signs out and the application
// starts again. The sign-in page (with the update banner over it), the sign-up page, the password
// reset, the code page, the first-run questions and the update-required page show only texts of the
// catalogue in that language, from their first paint; a switch of the language while they are open
// takes every one of their texts along. What a page shows is collected the way the language walk
// collects it (ShownTexts): each drawn text must be one of the catalogue's texts in that language or
// a piece of one (a wrapped line, a link in a sentence), or a value that is no text of the catalogue.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "core/ai_consent/ai_features_views.h"
#include "core/app_update/app_version.h"
#include "core/app_update/update_gate_overlay.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/locale/locale_cubit.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/verify_email_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/home/main_navigation_screen.h"
#include "host/shown_texts.h"
#include "l10n/app_localizations_index.h"
#include "l10n/localizations.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/fake_service/user_pool_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// The texts of one language's catalogue, and those its pages make from values.
QStringList catalogueTexts(const AppLocalizations& t) {
    QStringList texts;
    for (const l10n::PlainKey& key : l10n::plainKeys()) {
        texts.append((t.*key.get)().simplified());
    }
    for (const char* provider : {"Google", "Apple"}) {
        texts.append(t.continueWithProvider(QString::fromLatin1(provider)).simplified());
    }
    // The code page names the address the code went to.
    texts.append(t.verifyEmailLinkSent(u"una@example.com"_s).simplified());
    texts.append(t.verifyEmailLinkResumed(u"una@example.com"_s).simplified());
    return texts;
}

// What a page shows that is a value, not a text of any catalogue: the brand, the example values of
// the fields' hints and the addresses typed.
const QSet<QString> kValues{u"Zantux"_s, u"••••••••"_s, u"your_username"_s, u"una@example.com"_s,
                            u"ann@example.com"_s};

class SignedOutLanguageAppTest : public zt::testing::WholeAppTest,
                                 public ::testing::WithParamInterface<const char*> {
protected:
    static void settle(int ms = 400) {
        spinUntil([] { return false; }, ms);
    }
    Navigator* root() { return app() ? app()->navigator() : nullptr; }
    SignInScreen* signIn() { return app() ? qobject_cast<SignInScreen*>(app()->home()) : nullptr; }
    template <typename T>
    T* top() {
        return root() && root()->top() ? root()->top()->content()->findChild<T*>() : nullptr;
    }
    template <typename T>
    T* topOrSelf() {
        if (!root() || !root()->top()) {
            return nullptr;
        }
        QWidget* content = root()->top()->content();
        if (auto* self = qobject_cast<T*>(content)) {
            return self;
        }
        return content->findChild<T*>();
    }
    void show() {
        view().resize(1300, 900);
        view().show();
        QApplication::setActiveWindow(&view());
    }
    void startWith(const QByteArray& configuration) {
        service_.state<fake::AppConfigState>().body = configuration;
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        show();
    }
    static QByteArray buildAbove(const char* key, int offset) {
        return QStringLiteral(R"({"%1": {"windows": %2}})")
            .arg(QLatin1String(key))
            .arg(AppVersion::ofThisBuild().build + offset)
            .toUtf8();
    }
    void pop() {
        const int depth = root()->depth();
        root()->pop();
        spinUntil([&] { return root()->depth() < depth; });
        settle(300);
    }

    // Every text the window shows now that is neither a text of `language` nor a piece of one.
    void expectOnly(const QString& language, const char* page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(AppLocalizations::of(app()).localeName(), language);
        const QStringList allowed = catalogueTexts(*lookupAppLocalizations(language));
        const QSet<QString> whole(allowed.cbegin(), allowed.cend());
        QStringList strays;
        const QStringList shown = zt::host::ShownTexts::in(&view());
        for (const QString& raw : shown) {
            const QString text = raw.simplified();
            // A typed password is drawn as a row of one mask character.
            const bool masked =
                !text.isEmpty() && (text[0] == QChar(0x25CF) || text[0] == QChar(0x2022)) &&
                std::all_of(text.cbegin(), text.cend(), [&](QChar c) { return c == text[0]; });
            if (text.isEmpty() || masked || kValues.contains(text) || whole.contains(text)) {
                continue;
            }
            const bool piece = std::any_of(allowed.cbegin(), allowed.cend(),
                                           [&](const QString& t) { return t.contains(text); });
            if (!piece) {
                strays.append(u'"' + text + u'"');
            }
        }
        EXPECT_GT(shown.size(), 3) << page << " shows next to nothing";
        EXPECT_TRUE(strays.isEmpty())
            << page << " in " << language.toStdString() << " shows " << strays.join(u", "_s).toStdString();
    }

    // The first run: the account picks the language as the language page does, and signs out.
    void pickLanguageAndSignOut(const QString& language) {
        answeredFirstRunQuestionsEarlier();
        signInEarlier();
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        show();
        ASSERT_TRUE(spinUntil([] { return MainNavigationScreen::globalKey() != nullptr; }, 20000));
        app()->localeCubit().setLocale(language);
        settle();
        app()->authBloc().add(AuthSignOutRequested{});
        ASSERT_TRUE(spinUntil([&] { return signIn() != nullptr; }, 20000));
        settle();
        expectOnly(language, "the sign-in page after the sign-out");
        stopApp();
    }
};

TEST_P(SignedOutLanguageAppTest, ThePagesBeforeSignInShowTheChosenLanguageAfterARestart) {
    const QString language = QString::fromLatin1(GetParam());
    const QString other = language == u"ja" ? u"zh"_s : u"ja"_s;
    ASSERT_NE(lookupAppLocalizations(u"en")->signIn(), lookupAppLocalizations(language)->signIn());
    pickLanguageAndSignOut(language);
    if (HasFatalFailure()) {
        return;
    }

    // Started again, signed out, with a newer build recommended: the banner stands over the page.
    startWith(buildAbove("recommended_build", 5));
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return signIn() != nullptr; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return app()->updateOverlay()->banner() != nullptr; }, 10000));
    settle();
    expectOnly(language, "the sign-in page with the update banner");

    QTest::mouseClick(signIn()->findChild<QAbstractButton*>(u"sign-in-create"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return topOrSelf<SignUpScreen>() != nullptr; }));
    settle();
    expectOnly(language, "the sign-up page");
    pop();

    signIn()->emailField()->edit()->setText(u"ann@example.com"_s);
    QTest::mouseClick(signIn()->findChild<QAbstractButton*>(u"sign-in-forgot"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return topOrSelf<ForgotPasswordScreen>() != nullptr; }));
    settle();
    expectOnly(language, "the password reset");
    pop();

    // An account never verified: the code page.
    service_.state<fake::UserPoolState>().addUser(u"una@example.com"_s, password(), false);
    signIn()->emailField()->edit()->setText(u"una@example.com"_s);
    signIn()->passwordField()->edit()->setText(password());
    signIn()->terms()->setChecked(true);
    signIn()->handleSignIn();
    ASSERT_TRUE(spinUntil([&] { return topOrSelf<VerifyEmailScreen>() != nullptr; }, 20000));
    settle();
    expectOnly(language, "the code page");
    pop();

    // The first-run questions, as they rise over the page of the moment.
    showAppDialog(signIn(), [this] { return new AiFeaturesChoiceDialog(signIn()); });
    ASSERT_TRUE(spinUntil([&] { return topOrSelf<AiFeaturesChoiceDialog>() != nullptr; }));
    settle();
    expectOnly(language, "the AI features question");
    pop();
    ContentFilterService* filter = locator::find<ContentFilterService>();
    ASSERT_NE(filter, nullptr);
    showAppDialog(signIn(), [this, filter] { return new ContentFilterChoiceDialog(*filter, signIn()); });
    ASSERT_TRUE(spinUntil([&] { return topOrSelf<ContentFilterChoiceDialog>() != nullptr; }));
    settle();
    expectOnly(language, "the content filter question");

    // Switched while open: the question and the page below it take the other language along.
    app()->localeCubit().setLocale(other);
    settle();
    expectOnly(other, "the content filter question after a switch");
    pop();
    expectOnly(other, "the sign-in page after a switch");
    app()->localeCubit().setLocale(language);
    settle();
    expectOnly(language, "the sign-in page switched back");
    stopApp();

    // A build below the minimum: the update-required page covers everything.
    startWith(buildAbove("min_build", 1));
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return app()->updateOverlay()->requiredScreen() != nullptr; }, 10000));
    settle();
    expectOnly(language, "the update-required page");
}

INSTANTIATE_TEST_SUITE_P(Languages, SignedOutLanguageAppTest, ::testing::Values("ja", "zh"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zt
