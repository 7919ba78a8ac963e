// The edit profile sheet with fake services: an unchanged save sends nothing and closes, the picture
// goes before the name and stays stored when the name then fails, a taken name keeps the sheet
// open, declining to unlock a name style saves nothing, a refused picture is dropped and one that
// needs credits is kept, and a cancelled pick changes nothing.

#include "features/profile/presentation/edit_profile_sheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/errors/picture_exceptions.h"
#include "core/widgets/controls_test_support.h"
#include "features/profile/data/profile_update_exception.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class EditProfileSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Each fake writes its call into calls_, so the tests can check order as well as presence.
    // None of them really waits, so a save or a pick has finished by the time the call returns and
    // the tests assert straight away. onUserChanged stays empty, which the sheet accepts.
    EditProfileServices services() {
        EditProfileServices s;
        s.user = [this] { return user_; };
        s.refreshUser = [this] { calls_.append(u"refresh"_s); };
        s.pickPicture = [this](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
            calls_.append(u"pick"_s);
            const std::optional<PickedFile> file = nextPick_;
            co_return file;
        };
        s.confirmPicture = [](QWidget*, PickedFile file) -> QCoro::Task<std::optional<ConfirmedPicture>> {
            // Reported as not animated, so the picked file takes the crop path. The credits case
            // is therefore raised by the fake upload and not by this answer.
            co_return ConfirmedPicture{false, file, u"image/png"_s};
        };
        s.uploadPicture = [this](PickedFile file, std::optional<QString>) -> QCoro::Task<QString> {
            // Recorded before the failure is thrown, so a refused upload still shows up in calls_.
            calls_.append(u"upload "_s + QFileInfo(file.path()).fileName());
            if (uploadFailure_) {
                std::rethrow_exception(uploadFailure_);
            }
            co_return u"https://cdn.example/new.png"_s;
        };
        s.updateUsername = [this](QString name) -> QCoro::Task<void> {
            calls_.append(u"name "_s + name);
            if (nameFailure_) {
                std::rethrow_exception(nameFailure_);
            }
            co_return;
        };
        s.ensureStyleOwned = [this](QWidget*, QString name, const NameStyling&) -> QCoro::Task<bool> {
            calls_.append(u"own "_s + name);
            co_return styleOwned_;
        };
        s.pictureNotAllowed = [this](QWidget*) -> QCoro::Task<void> {
            calls_.append(u"refused dialog"_s);
            co_return;
        };
        s.insufficientCredits = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            calls_.append(u"credits dialog %1"_s.arg(cost));
            co_return false;
        };
        // The price has to travel through the sheet to the dialog, where it appears as \"credits
        // dialog 25\".
        s.animatedPictureCredits = [] { return qint64(25); };
        return s;
    }

    EditProfileSheet* open() {
        auto* sheet = new EditProfileSheet(services(), window_.home());
        window_.add(sheet);
        // The signal is counted and closes nothing, since no route surrounds the sheet here. The
        // pointer can still be used after a successful save.
        QObject::connect(sheet, &EditProfileSheet::closeRequested, [this] { ++closed_; });
        return sheet;
    }

    PickedFile pictureFile() {
        const QString path = dir_.filePath(u"face.png"_s);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // These bytes do not decode, so the preview falls back to its plain fill; the tests look
        // at the file's name and not at its pixels.
        out.write("not really a png");
        return PickedFile(path);
    }

    void pick(EditProfileSheet* sheet) {
        nextPick_ = pictureFile();
        sheet->changePicture();
        // A failed ASSERT leaves this helper alone, and the calling test carries on.
        ASSERT_TRUE(sheet->pickedPicture().has_value());
    }

    testing::ControlsWindow window_;
    QTemporaryDir dir_;
    // The user has a username and no name, so currentName falls back to \"bo\".
    std::optional<User> user_ = User{u"u1"_s, u"bo@example.com"_s, std::nullopt, u"bo"_s, std::nullopt, true};
    std::optional<PickedFile> nextPick_;
    std::exception_ptr uploadFailure_;
    std::exception_ptr nameFailure_;
    bool styleOwned_ = true;
    QStringList calls_;
    int closed_ = 0;
};

TEST_F(EditProfileSheetTest, AnUnchangedOrEmptiedSaveSendsNothingAndCloses) {
    EditProfileSheet* sheet = open();
    EXPECT_EQ(sheet->nameField()->text(), u"bo"_s);
    sheet->save();
    // No \"own\" entry: an unchanged name skips the style check as well as the update.
    EXPECT_EQ(calls_, QStringList{u"refresh"_s});
    EXPECT_EQ(closed_, 1);

    calls_.clear();
    sheet = open();
    sheet->nameField()->clear();
    sheet->save();
    EXPECT_EQ(calls_, QStringList{u"refresh"_s});  // an empty field leaves the username as it is
    // The count runs on from the first sheet, so the second close makes it 2.
    EXPECT_EQ(closed_, 2);
}

TEST_F(EditProfileSheetTest, ThePictureGoesFirstAndStaysStoredWhenTheNameIsTaken) {
    EditProfileSheet* sheet = open();
    pick(sheet);
    sheet->nameField()->setText(u"  Bo   Baggins "_s);
    nameFailure_ = std::make_exception_ptr(ProfileUpdateException(ProfileUpdateError::usernameTaken));
    sheet->save();
    // The order is the point here: the style is settled before anything is sent, and the picture
    // goes before the name. The service gets the tidied name, while the field keeps the raw text.
    EXPECT_EQ(calls_,
              (QStringList{u"pick"_s, u"own Bo Baggins"_s, u"upload face.png"_s, u"name Bo Baggins"_s}));
    EXPECT_EQ(closed_, 0);
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_FALSE(sheet->pickedPicture().has_value());  // stored, so not sent again
    EXPECT_EQ(sheet->nameField()->text(), u"  Bo   Baggins "_s);
    EXPECT_EQ(window_.said().last(), u"This username is already taken. Please choose a different one."_s);

    calls_.clear();
    nameFailure_ = nullptr;
    sheet->save();
    // The style is asked about again because the fake user still has the old name, so the typed
    // one still counts as a change. The missing upload shows that the stored picture was let go.
    EXPECT_EQ(calls_, (QStringList{u"own Bo Baggins"_s, u"name Bo Baggins"_s, u"refresh"_s}));
    EXPECT_EQ(closed_, 1);
}

TEST_F(EditProfileSheetTest, DecliningToUnlockTheNameStyleSavesNothing) {
    EditProfileSheet* sheet = open();
    // The comparison is case-sensitive, so \"Bo\" is a change from \"bo\" and reaches the style
    // check.
    sheet->nameField()->setText(u"Bo"_s);
    styleOwned_ = false;
    sheet->save();
    EXPECT_EQ(calls_, QStringList{u"own Bo"_s});
    EXPECT_FALSE(sheet->isChecking());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(closed_, 0);
}

TEST_F(EditProfileSheetTest, ARefusedPictureIsDroppedAndOneThatNeedsCreditsIsKept) {
    EditProfileSheet* sheet = open();
    pick(sheet);
    uploadFailure_ = std::make_exception_ptr(PictureNotAllowedException());
    sheet->save();
    EXPECT_TRUE(calls_.contains(u"refused dialog"_s));
    EXPECT_FALSE(sheet->pickedPicture().has_value());
    EXPECT_EQ(closed_, 0);

    calls_.clear();
    // Picked anew because the refusal emptied the choice.
    pick(sheet);
    uploadFailure_ = std::make_exception_ptr(AnimatedPictureCreditsException());
    sheet->save();
    EXPECT_TRUE(calls_.contains(u"credits dialog 25"_s));
    EXPECT_TRUE(sheet->pickedPicture().has_value());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_EQ(closed_, 0);

    // Any other failure of the upload is the generic one.
    calls_.clear();
    // No new pick is needed, as the credits failure kept the picture. This type matches neither
    // picture exception, so the last handler takes it and keeps the picture too.
    uploadFailure_ = std::make_exception_ptr(std::runtime_error("PUT 500"));
    sheet->save();
    EXPECT_EQ(window_.said().last(), u"Failed to update profile. Please try again."_s);
    EXPECT_TRUE(sheet->pickedPicture().has_value());
}

TEST_F(EditProfileSheetTest, ACancelledPickChangesNothing) {
    EditProfileSheet* sheet = open();
    // An empty pick makes the sheet's coroutine return before confirming or cropping, so no
    // preview widget is ever created.
    nextPick_.reset();
    sheet->changePicture();
    EXPECT_EQ(calls_, QStringList{u"pick"_s});
    EXPECT_FALSE(sheet->pickedPicture().has_value());
    EXPECT_FALSE(sheet->findChild<QWidget*>(u"edit-profile-picked"_s));
}

}  // namespace
}  // namespace zt
