// The picture dialogs: the picture-not-allowed dialog (found by its key, closed by its button or by a
// tap beside it, the call completing either way) and the animated-picture price prompt (declined is
// false; accepted with no balance loaded, the prompt alone decides).

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/utils/animated_picture.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/picture_not_allowed_dialog.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class PictureDialogsTest : public ::testing::Test {
protected:
    AppAlertDialog* top(const QString& key) {
        AppAlertDialog* dialog = nullptr;
        testing::spinUntil([&] {
            dialog = qobject_cast<AppAlertDialog*>(window_.topContent());
            return dialog && dialog->objectName() == key;
        });
        testing::spinUntil([] { return false; }, 200);  // the way in
        return dialog;
    }
    QPushButton* button(AppAlertDialog* dialog, const QString& text) {
        for (QPushButton* b : dialog->actions()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }

    testing::ControlsWindow window_;
};

TEST_F(PictureDialogsTest, ThePictureNotAllowedDialogClosesByItsButtonOrBeside) {
    for (bool byButton : {true, false}) {
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await showPictureNotAllowedDialog(window_.home());
            done = true;
        };
        auto task = run();
        AppAlertDialog* dialog = top(u"picture-not-allowed"_s);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleLabel()->text(), u"This picture can't be used"_s);
        if (byButton) {
            ASSERT_TRUE(button(dialog, u"OK"_s));
            button(dialog, u"OK"_s)->click();
        } else {
            // On the scrim around the dialog.
            QWidget* host = dialog->parentWidget();
            QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
        }
        ASSERT_TRUE(testing::spinUntil([&] { return done; })) << byButton;
    }
}

TEST_F(PictureDialogsTest, TheAnimatedPicturePriceIsAcceptedOrDeclinedInThePrompt) {
    for (bool accept : {false, true}) {
        std::optional<bool> answer;
        auto run = [&]() -> QCoro::Task<void> { answer = co_await confirmAnimatedPicture(window_.home()); };
        auto task = run();
        AppAlertDialog* dialog = top(u"animated-picture-price"_s);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleLabel()->text(), u"Animated picture"_s);
        QPushButton* choice = button(dialog, accept ? u"Use it (15 credits)"_s : u"Cancel"_s);
        ASSERT_TRUE(choice);
        choice->click();
        ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
        // No credits service registered: the prompt alone decides.
        EXPECT_EQ(*answer, accept);
    }
}

}  // namespace
}  // namespace zt
