#pragma once
// The page that sends a friend request to a person named by exact username or e-mail: look them up,
// send the request, show the outcome in place (the error under the field, or the success card), and
// ask the friends screen's state holder to load the requests again. At most 560 wide. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zt {

class FloatingLabelField;
class FriendsBloc;
class FriendsService;
class ProgressSpinner;

class AddFriendScreen : public QWidget {
    Q_OBJECT
public:
    // `bloc` may be null (the friends screen went away).
    AddFriendScreen(FriendsService* friends, FriendsBloc* bloc, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* sendButton() const { return send_; }
    // The failure shown under the field; empty when there is none.
    QString errorText() const;
    FloatingLabelField* fieldBox() const { return box_; }
    QWidget* spinner() const;
    QWidget* successCard() const { return success_; }
    QLabel* successText() const { return successText_; }
    bool busy() const { return busy_; }
    QCoro::Task<void> sendRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);
    void placeSpinner();

    FriendsService* friends_;
    QPointer<QObject> blocGuard_;
    FriendsBloc* bloc_;
    QLineEdit* field_ = nullptr;
    QPushButton* send_ = nullptr;
    FloatingLabelField* box_ = nullptr;
    QWidget* success_ = nullptr;
    QLabel* successText_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    bool busy_ = false;
};

}  // namespace zt
