#pragma once
// The sheet where the signed-in user changes the profile picture and the username (which may wear a
// chosen name font and frame). A picked picture is shown at once but uploaded only on save, before
// the name: when the name then fails, the picture is already stored and no longer picked. Every
// failure is reported once (a dialog or a top snackbar) and leaves the sheet open with the text
// kept; a refused picture is dropped, one that needs credits stays picked.
//
//     co_await showEditProfileSheet(this);   // completes when the sheet is closed

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/name_frames.h"
#include "core/utils/animated_picture.h"
#include "core/utils/name_problem.h"
#include "core/utils/picked_file.h"
#include "features/auth/domain/user.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class ProgressSpinner;
class UserProfileAvatar;

struct EditProfileServices {
    // The signed-in user, and a way to hear when it changes (the sheet then shows it anew).
    std::function<std::optional<User>()> user;
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> changed)> onUserChanged;
    // Asks the auth state to reload the signed-in user.
    std::function<void()> refreshUser;
    // One picture from the user's files (inside an app-lock trip); none when cancelled.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)> pickPicture;
    // Inspects a picked picture (animated pictures cost credits); none when declined.
    std::function<QCoro::Task<std::optional<ConfirmedPicture>>(QWidget* context, PickedFile file)>
        confirmPicture;
    // Uploads and sets the picture; answers its address.
    std::function<QCoro::Task<QString>(PickedFile file, std::optional<QString> mimeType)> uploadPicture;
    std::function<QCoro::Task<void>(QString username)> updateUsername;
    // True when the name's font and frame are owned or were just unlocked.
    std::function<QCoro::Task<bool>(QWidget* context, QString name, const NameStyling& styling)>
        ensureStyleOwned;
    // The refusal dialogs.
    std::function<QCoro::Task<void>(QWidget* context)> pictureNotAllowed;
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> insufficientCredits;
    std::function<qint64()> animatedPictureCredits;
    // Whether the name field offers the name font button.
    bool nameFontsOffered = false;

    // The shell's services over the auth state and the registered services.
    static EditProfileServices forApp(locator::Locator& registry, AuthBloc& auth);
    // What showEditProfileSheet uses; set by the shell.
    static std::shared_ptr<EditProfileServices>& installed();
};

class EditProfileSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 50;

    explicit EditProfileSheet(EditProfileServices services, QWidget* parent = nullptr);
    ~EditProfileSheet() override;

    // The user's name, else username, else "".
    QString currentName() const;

    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* pictureButton() const { return camera_; }
    const std::optional<PickedFile>& pickedPicture() const { return picked_; }
    bool isSaving() const { return saving_; }
    bool isChecking() const { return checking_; }

    // What the camera and save buttons do.
    void changePicture();
    void save();

Q_SIGNALS:
    // The sheet asks to be closed (saved, or the close button).
    void closeRequested();

private:
    QCoro::Task<void> runChangePicture();
    QCoro::Task<void> runSave();
    void refreshUser();
    void updateControls();
    void showPicture();

    EditProfileServices services_;
    UserProfileAvatar* avatar_;
    QWidget* pickedView_ = nullptr;
    QToolButton* camera_;
    QLineEdit* name_;
    QPushButton* save_;
    ProgressSpinner* spinner_;
    NameStyling styling_;
    std::optional<PickedFile> picked_;
    bool saving_ = false;
    bool checking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the sheet on the root navigator, over the whole height; completes when it is closed.
QCoro::Task<void> showEditProfileSheet(QWidget* context);

}  // namespace zt
