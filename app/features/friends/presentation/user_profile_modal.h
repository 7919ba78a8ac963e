#pragma once
// The one profile popup of the client, and the friend action of another person's profile.
//
//     co_await showUserProfile(this, username, picture, userId);
//
// showUserProfile opens one modal per user id at a time (a second tap while one opens does nothing),
// warms the person's pictures for at most 450 ms first (a failed warm-up counts like the time-out:
// the modal opens anyway), then shows the card: banner, avatar, name, member-since and bio, and for
// someone else the friend button, Report and Block; for the user, "Customize profile".
//
// SendFriendInviteButton finds once how the user stands with the other person (friends; a request
// received, checked first; a request sent; none) and offers the matching step: message a friend,
// send a request, or explain why messaging needs a friendship first. With the overlay flag (on the
// picture viewer) it shows its friend action alone while loading or already friends. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/cosmetics/appearance.h"
#include "core/widgets/profile_card.h"
#include "features/friends/presentation/people_services.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class ProfileBanner;

QCoro::Task<void> showUserProfile(QWidget* context, QString username, std::optional<QString> picture,
                                  QString userId);
// The same with the services given (tests, previews).
QCoro::Task<void> showUserProfile(QWidget* context, QString username, std::optional<QString> picture,
                                  QString userId, PeopleServices services);

class SendFriendInviteButton : public QWidget {
    Q_OBJECT
public:
    enum class Status { loading, alreadyFriends, requestReceived, requestPending, sent, error, canSend };

    SendFriendInviteButton(QString userId, QString name, bool overlay, PeopleServices services,
                           QWidget* parent = nullptr);

    Status status() const { return status_; }
    const std::optional<QString>& errorMessage() const { return error_; }
    // The message button beside the friend action (null when it is not shown).
    QPushButton* messageButton() const { return message_; }
    // The friend action: a button, or null while it is a pill or the spinner.
    QPushButton* actionButton() const { return action_; }
    QLabel* pill() const { return pill_; }
    // The pill's icon beside its text (null while there is no pill).
    QLabel* pillIcon() const { return pillIcon_; }

    QCoro::Task<void> checkFriendStatus();
    QCoro::Task<void> sendRequest();
    QCoro::Task<void> explainMessaging();
    QCoro::Task<void> acceptAndOpen();

Q_SIGNALS:
    void statusChanged(zt::SendFriendInviteButton::Status status);

private:
    void setStatus(Status status, std::optional<QString> error = std::nullopt);
    void rebuild();
    // The explanation dialog; true for its action, false for cancel or close, none when dismissed.
    QCoro::Task<std::optional<bool>> ask(QString text, std::optional<QString> action);

    QString userId_;
    QString name_;
    bool overlay_;
    PeopleServices services_;
    Status status_ = Status::loading;
    std::optional<QString> error_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* message_ = nullptr;
    QPushButton* action_ = nullptr;
    QLabel* pill_ = nullptr;
    QLabel* pillIcon_ = nullptr;
};

// The profile card in its dialog frame; a new look or a reloaded profile swaps in a new card.
class UserProfileModal : public ProfileDialogShell {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 340;

    UserProfileModal(QString userId, QString username, std::optional<QString> picture,
                     PeopleServices services, QWidget* parent = nullptr);

    const std::optional<PublicProfile>& profile() const { return profile_; }
    bool loaded() const { return loaded_; }
    bool isMe() const;
    QString name() const;
    std::optional<QString> picture() const;
    QLabel* nameLabel() const { return name_; }
    SendFriendInviteButton* inviteButton() const { return invite_; }
    // The cosmetic ids the card wears after the catalogue check: border, avatar effect, profile effect,
    // card frame.
    QList<std::optional<QString>> cosmetics() const;
    QCoro::Task<void> load();
    QCoro::Task<void> block();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QString userId_;
    QString username_;
    std::optional<QString> givenPicture_;
    PeopleServices services_;
    std::optional<PublicProfile> profile_;
    bool loaded_ = false;
    QVBoxLayout* body_ = nullptr;
    ProfileBanner* banner_ = nullptr;
    QLabel* name_ = nullptr;
    SendFriendInviteButton* invite_ = nullptr;
};

// The user ids whose modal is opening now.
const QSet<QString>& openingProfiles();

}  // namespace zt
