#pragma once
// The one-time "Choose your username" page: keep the current name or save a new one. The page
// judges the name with the username rules before anything is sent.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace zt {

class AuthButton;
class AuthField;
class UserProfileAvatar;
class UsernameStepService;

enum class UsernameStepResult { kept, saved };

class UsernameStep : public QWidget {
    Q_OBJECT
public:
    // Saves the name on the service; fails with ProfileUpdateException (or any failure).
    using UpdateUsername = std::function<QCoro::Task<void>(QString name)>;

    UsernameStep(QString suggestion, std::optional<QString> picture, UpdateUsername update,
                 QWidget* parent = nullptr);

    AuthField* field() const { return field_; }
    AuthButton* keepButton() const { return keep_; }
    AuthButton* saveButton() const { return save_; }
    bool saving() const { return saving_; }
    bool done() const { return done_; }
    UserProfileAvatar* avatar() const { return avatar_; }
    // The buttons sit at the bottom of the page (a narrow window) rather than under the text.
    bool buttonsBelow() const;

    void keep();
    void save();

Q_SIGNALS:
    // The page is finished with this result (the route pops with it).
    void finished(zt::UsernameStepResult result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> runSave(QPointer<UsernameStep> self, UpdateUsername update, QString name);
    void setSaving(bool saving);
    void placeButtons();

    QString suggestion_;
    UpdateUsername update_;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* bottom_ = nullptr;
    int buttonsAt_ = 0;
    QWidget* buttons_ = nullptr;
    UserProfileAvatar* avatar_ = nullptr;
    AuthField* field_ = nullptr;
    AuthButton* keep_ = nullptr;
    AuthButton* save_ = nullptr;
    bool saving_ = false;
    bool done_ = false;
};

// Pushes the step as a full-window page named "username_step"; gives the result it was closed with
// (none when it was left without one).
QCoro::Task<std::optional<UsernameStepResult>> showUsernameStep(QWidget* context, QString suggestion,
                                                                std::optional<QString> picture,
                                                                UsernameStep::UpdateUsername update);

// Shows the step when it is due for the user (asked for at most 4 s), marks it shown whatever the
// outcome, and calls `onSaved` after a save. None when no service is given or the step is not due.
QCoro::Task<std::optional<UsernameStepResult>> showUsernameStepIfDue(
    QWidget* context, UsernameStepService* service, QString currentName, std::function<void()> onSaved,
    std::optional<QString> picture, QString userId, UsernameStep::UpdateUsername update);

}  // namespace zt
