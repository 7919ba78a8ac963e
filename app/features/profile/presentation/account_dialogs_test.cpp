// The set-password dialog: the exact comparison and the length rule before anything is sent, a
// refusal's text without its first "Exception: ", success closing the dialog, and an error line that
// makes the dialog taller.

#include "features/profile/presentation/account_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/alert_dialog.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class SetPasswordDialogTest : public ::testing::Test {
protected:
    SetPasswordDialogTest() {
        new LocalizationScope(u"en", &window_);
        navigator_ = new Navigator(&window_);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(navigator_);
        navigator_->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [this] {
            page_ = new QWidget;
            return page_;
        }));
        window_.resize(480, 700);
        window_.show();
    }

    AppAlertDialog* open() {
        SetPasswordActions actions;
        actions.setPassword = [this](QString password) -> QCoro::Task<void> {
            sent_.append(password);
            if (refusal_) {
                throw Exception::fromService(*refusal_);
            }
            co_return;
        };
        actions.succeeded = [this](bool) { ++successes_; };
        return showSetPasswordDialog(page_, false, actions);
    }
    void submit(AppAlertDialog* dialog, const QString& password, const QString& confirmation) {
        dialog->findChild<QLineEdit*>(u"new-password"_s)->setText(password);
        dialog->findChild<QLineEdit*>(u"confirm-password"_s)->setText(confirmation);
        dialog->findChild<QPushButton*>(u"set-password-submit"_s)->click();
    }
    QString error(AppAlertDialog* dialog) {
        QLabel* label = dialog->findChild<QLabel*>(u"set-password-error"_s);
        return label->isVisibleTo(dialog) ? label->text() : QString();
    }

    QWidget window_;
    Navigator* navigator_;
    QWidget* page_ = nullptr;
    QStringList sent_;
    std::optional<QString> refusal_;
    int successes_ = 0;
};

TEST_F(SetPasswordDialogTest, RulesComeBeforeAnyRequest) {
    AppAlertDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(u"new-password"_s)->echoMode(), QLineEdit::Password);
    submit(dialog, u" abcdefgh"_s, u"abcdefgh"_s);  // no trimming
    EXPECT_EQ(error(dialog), u"Passwords do not match"_s);
    submit(dialog, u"abcdefg"_s, u"abcdefg"_s);  // 7 units
    EXPECT_EQ(error(dialog), u"Password must be at least 8 characters"_s);
    EXPECT_TRUE(sent_.isEmpty());

    refusal_ = u"Exception: weak"_s;
    submit(dialog, u"abcdefgh"_s, u"abcdefgh"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return !error(dialog).startsWith(u"Password must"_s); }));
    EXPECT_EQ(error(dialog), u"Exception: weak"_s);  // only the first "Exception: " goes
    EXPECT_EQ(sent_, QStringList{u"abcdefgh"_s});

    refusal_.reset();
    submit(dialog, u"abcdefgh"_s, u"abcdefgh"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return successes_ == 1; }));
    EXPECT_TRUE(testing::spinUntil([&] { return navigator_->depth() == 1; }));
}

// An error line that appears under the fields makes the dialog taller: the requirements hint below it
// stays whole. The dialog used to keep the height it opened with, and the hint's second line was cut
// off under the actions.
TEST_F(SetPasswordDialogTest, AnErrorLineGrowsTheDialogSoTheHintStaysWhole) {
    window_.resize(1400, 900);
    AppAlertDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Past the entrance, with everything laid out, the dialog holds its content whole.
    testing::spinUntil([] { return false; }, 400);
    const int before = dialog->height();
    ASSERT_EQ(before, dialog->heightForWidth(dialog->width()));

    submit(dialog, u"abc"_s, u"abd"_s);
    ASSERT_EQ(error(dialog), u"Passwords do not match"_s);
    auto* hint = [&]() -> QLabel* {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith(u"Must be 8+"_s)) {
                return label;
            }
        }
        return nullptr;
    }();
    ASSERT_NE(hint, nullptr);
    auto* viewport = hint->parentWidget()->parentWidget();
    auto hintShown = [&] {
        const QRect inViewport(hint->mapTo(viewport, QPoint(0, 0)), hint->size());
        return hint->height() >= hint->heightForWidth(hint->width()) && viewport->rect().contains(inViewport);
    };
    EXPECT_TRUE(testing::spinUntil([&] { return dialog->height() > before && hintShown(); }, 1000))
        << "dialog " << before << " -> " << dialog->height() << ", wants "
        << dialog->heightForWidth(dialog->width());
    EXPECT_GE(dialog->height(), dialog->heightForWidth(dialog->width()));
}

TEST(PasswordFailureTextTest, OnlyTheFirstExceptionPrefixGoes) {
    EXPECT_EQ(passwordFailureText(u"Exception: Too short"_s), u"Too short"_s);
    EXPECT_EQ(passwordFailureText(u"Exception: Exception: x"_s), u"Exception: x"_s);
    EXPECT_EQ(passwordFailureText(u"Plain"_s), u"Plain"_s);
}

}  // namespace
}  // namespace zt
namespace zt {
namespace {

// A one-line question under a title, as the sign-out dialog asks it: the column must give the title
// its whole height. The content's scroll area has a minimum (its bar's) taller than one line, and
// the column used to take the difference from the title, whose descenders were then cut off.
TEST_F(SetPasswordDialogTest, AShortQuestionLeavesTheTitleItsWholeHeight) {
    auto* dialog = new AppAlertDialog(page_);
    dialog->setTitle(u"Sign Out"_s);
    auto* question = new QLabel(u"Are you sure you want to sign out?"_s);
    question->setWordWrap(true);
    dialog->setContent(question);
    dialog->addAction(u"Cancel"_s, AppAlertDialog::Action::text, {});
    dialog->addAction(u"Sign Out"_s, AppAlertDialog::Action::filled, {});
    dialog->resize(dialog->sizeHint());
    dialog->show();
    QCoreApplication::processEvents();

    QLabel* title = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == u"Sign Out"_s) {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_GE(question->height(), question->heightForWidth(question->width()));
}

}  // namespace
}  // namespace zt
