// Help & Feedback and About in a window: the report button only with text, the 2000-character cap,
// a sent report clearing the field, a refused one keeping it (also for a failure that is no standard
// exception, which must not leave the button busy), leaving while it is sent, the mail
// address and the missing mail program; the version line once known, the privacy row after six
// refusals or on the first yes, and the legal addresses in the interface language.

#include "features/profile/presentation/help_about_screens.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

#include "core/widgets/controls_test_support.h"
#include "l10n/app_localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class HelpFeedbackTest : public ::testing::Test {
protected:
    HelpFeedbackServices services() {
        HelpFeedbackServices s;
        // A coroutine lambda reaches its captures through the function object, which can be
        // destroyed together with the screen while the report is pending. So everything that needs
        // the captured this comes before the co_await; keep it that way.
        s.submitReport = [this](QString description, QString language) -> QCoro::Task<void> {
            sent_.append(description + u" | "_s + language);
            // Taken at the time of the call, so a test that wants a second report to wait must
            // replace pending_ before it calls submit() again.
            async::SharedResult<void> answer = pending_.result();
            co_await answer;
        };
        s.openMail = [this](const QUrl& url) {
            mails_.append(url);
            return mailOpens_;
        };
        return s;
    }
    HelpFeedbackScreen* open() {
        auto* screen = new HelpFeedbackScreen(services(), window_.home());
        window_.add(screen);
        return screen;
    }

    testing::ControlsWindow window_;
    QStringList sent_;
    QList<QUrl> mails_;
    bool mailOpens_ = true;
    async::Completer<void> pending_;
};

TEST_F(HelpFeedbackTest, TheReportButtonWantsTextAndTheFieldStopsAtItsLimit) {
    HelpFeedbackScreen* screen = open();
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    // Six characters, but nothing is left after trimming, so the text counts as empty.
    screen->reportField()->setPlainText(u"   \n  "_s);
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    // Called directly, past the disabled button: submit() itself must refuse an empty report.
    screen->submit();
    EXPECT_TRUE(sent_.isEmpty());
    screen->reportField()->setPlainText(u"Messages vanish"_s);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    // 100 characters over the limit; the field has to cut them off even when the text is set by
    // code and not typed.
    screen->reportField()->setPlainText(QString(2100, u'x'));
    EXPECT_EQ(screen->reportField()->toPlainText().size(), HelpFeedbackScreen::kMaxReportLength);
}

TEST_F(HelpFeedbackTest, ASentReportClearsTheFieldAndARefusedOneKeepsIt) {
    HelpFeedbackScreen* screen = open();
    screen->reportField()->setPlainText(u"  Messages don't load \n"_s);
    screen->submit();
    // The surrounding spaces and the line break are gone from what is sent, and the language tag
    // follows the separator.
    EXPECT_EQ(sent_, QStringList{u"Messages don't load | en"_s});
    EXPECT_TRUE(screen->isSubmitting());
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    EXPECT_EQ(screen->submitButton()->text(), u"Submitting..."_s);
    pending_.complete();
    EXPECT_FALSE(screen->isSubmitting());
    EXPECT_TRUE(screen->reportField()->toPlainText().isEmpty());
    EXPECT_EQ(window_.said().last(), u"Bug report submitted. Thank you!"_s);

    // The first Completer has already been answered; the next report needs a new one to wait on.
    pending_ = async::Completer<void>();
    screen->reportField()->setPlainText(u"Still broken"_s);
    screen->submit();
    pending_.fail(std::make_exception_ptr(std::runtime_error("Failed to submit bug report: 500")));
    EXPECT_FALSE(screen->isSubmitting());
    EXPECT_EQ(screen->reportField()->toPlainText(), u"Still broken"_s);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    EXPECT_EQ(window_.said().last(), u"Failed to submit report"_s);

    pending_ = async::Completer<void>();
    // The text is not set again: the refused report is still in the field and can be sent as it
    // stands.
    screen->submit();
    // An int is not caught by a handler for std::exception, so this passes only if the screen also
    // ends its busy state for exceptions of other types.
    pending_.fail(std::make_exception_ptr(42));  // thrown by code that is not ours
    EXPECT_FALSE(screen->isSubmitting());
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    EXPECT_EQ(window_.said().last(), u"Failed to submit report"_s);
}

TEST_F(HelpFeedbackTest, LeavingWhileAReportIsSentShowsNothing) {
    HelpFeedbackScreen* screen = open();
    screen->reportField()->setPlainText(u"Crash on open"_s);
    screen->submit();
    delete screen;
    // Counted after the deletion, so that any difference comes from the late answer alone.
    const qsizetype said = window_.said().size();
    pending_.complete();
    EXPECT_EQ(window_.said().size(), said);
}

TEST_F(HelpFeedbackTest, TheMailGoesToSupportAndAMissingMailProgramSaysTheAddress) {
    HelpFeedbackScreen* screen = open();
    const QString address = AppLocalizations::of(screen).supportAddress();
    screen->sendEmail();
    ASSERT_EQ(mails_.size(), 1);
    EXPECT_EQ(mails_[0], feedbackMailUrl(address));
    EXPECT_EQ(mails_[0].scheme(), u"mailto"_s);
    EXPECT_EQ(mails_[0].path(), address);
    // The space in the subject may be percent-encoded in the address, hence the fully decoded
    // comparison.
    EXPECT_EQ(QUrlQuery(mails_[0]).queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"Zantux Feedback"_s);
    EXPECT_TRUE(window_.said().isEmpty());

    mailOpens_ = false;
    screen->sendEmail();
    EXPECT_EQ(window_.said().last(), u"No email app found. Email us at "_s + address);
}

class AboutTest : public ::testing::Test {
protected:
    AboutServices services() {
        AboutServices s;
        s.clock = &clock_;
        s.webBase = QUrl(u"https://web.example"_s);
        s.companyName = u"Maker Ltd"_s;
        s.packageInfo = [this]() -> QCoro::Task<AppVersion> {
            async::SharedResult<AppVersion> answer = package_.result();
            co_return co_await answer;
        };
        s.privacyOptionsRequired = [this]() -> QCoro::Task<bool> {
            ++queries_;
            // The count is raised before it is compared, so it starts at 1 and a yesOn_ of 0 means
            // never; with 3 the answers are no, no, yes.
            co_return queries_ == yesOn_;
        };
        s.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            opened_.append(url);
            co_return true;
        };
        return s;
    }
    // Takes the services by value so that a test can alter a field first, such as an unset web
    // address.
    AboutScreen* open(AboutServices s) {
        auto* screen = new AboutScreen(std::move(s), window_.home());
        window_.add(screen);
        return screen;
    }

    testing::ControlsWindow window_;
    async::FakeClock clock_;
    async::Completer<AppVersion> package_;
    int queries_ = 0;
    int yesOn_ = 0;
    QList<QUrl> opened_;
};

TEST_F(AboutTest, TheVersionLineWaitsForThePackageInformation) {
    AboutScreen* screen = open(services());
    EXPECT_TRUE(screen->versionText().isEmpty());
    AppVersion version;
    version.version = u"2.4.1"_s;
    version.build = 87;
    package_.complete(version);
    EXPECT_EQ(screen->versionText(), u"Version 2.4.1 (87)"_s);
}

TEST_F(AboutTest, ThePrivacyRowAppearsOnlyWhenAdvertisingAsksWithinSixQueries) {
    AboutScreen* never = open(services());
    // The first query is made on opening and five more follow at seconds 1 to 5, which makes six;
    // the last three seconds show that no seventh comes.
    for (int second = 0; second < 8; ++second) {
        clock_.advance(AboutScreen::kPrivacyQueryGapMs);
    }
    EXPECT_EQ(queries_, AboutScreen::kPrivacyQueries);
    EXPECT_FALSE(never->privacyRowShown());
    delete never;

    queries_ = 0;
    yesOn_ = 3;
    AboutScreen* later = open(services());
    clock_.advance(AboutScreen::kPrivacyQueryGapMs);
    EXPECT_FALSE(later->privacyRowShown());
    // Two seconds after opening this is the third query, the one answered with yes.
    clock_.advance(AboutScreen::kPrivacyQueryGapMs);
    EXPECT_TRUE(later->privacyRowShown());
    // Time enough for the three queries left of the six, yet the count stays at 3 because a yes
    // ends the asking.
    clock_.advance(5 * AboutScreen::kPrivacyQueryGapMs);
    EXPECT_EQ(queries_, 3);

    // Left before advertising answered: no more queries.
    delete later;
    queries_ = 0;
    yesOn_ = 0;
    AboutScreen* left = open(services());
    // Deleted during the pause after the first query; the clock then passes all the remaining
    // query times and the count must stay at 1.
    delete left;
    clock_.advance(10 * AboutScreen::kPrivacyQueryGapMs);
    EXPECT_EQ(queries_, 1);
}

TEST_F(AboutTest, TheLegalRowsOpenTheWebSiteInTheInterfaceLanguage) {
    AboutScreen* screen = open(services());
    screen->openLegal(u"terms"_s);
    screen->openLegal(u"privacy"_s);
    EXPECT_EQ(opened_, (QList<QUrl>{QUrl(u"https://web.example/terms?lang=en"_s),
                                    QUrl(u"https://web.example/privacy?lang=en"_s)}));

    AboutServices none = services();
    // Without a web address there is no page to open, so openLegal() must not reach the launcher.
    none.webBase = QUrl();
    AboutScreen* unset = open(none);
    opened_.clear();
    unset->openLegal(u"terms"_s);
    EXPECT_TRUE(opened_.isEmpty());
}

}  // namespace
}  // namespace zt
