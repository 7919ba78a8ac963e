#pragma once
// The join requests of other people to the chats the user manages, as cards at the top of the chats
// tab: who asks, for what (a channel and its chat while channels are on), when, the message they
// wrote, and Decline and Approve. The first three cards, then "Show all <n>".
//
//     auto* incoming = new IncomingJoinRequestsSection(service, [this] { refreshChats(); });
//
// - Follows the service: it shows the service's pending requests (newest first) and nothing at all,
//   taking no space, without any.
// - One answer per request at a time (a second tap while one runs is ignored); its card shows a
//   progress circle meanwhile. Approving runs the approval flow (the place, a free chat slot, the
//   confirmation); declining says "Request declined"; a full chat says "That chat is now full", any
//   other failure "Something went wrong. Please try again.".
// Names, titles and messages are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/chat/domain/chat_records.h"
#include "features/chat/presentation/settings/approve_join_request.h"

class QPushButton;
class QVBoxLayout;

namespace zt {

class IncomingJoinRequestsService;

// When a request was made, by whole days before `now` (cut toward zero): "HH:mm" the same day, the
// weekday up to six days, else "MMM d".
QString incomingRequestWhen(const QDateTime& createdAt, const QDateTime& now, const QString& localeName);

struct IncomingRequestsServices {
    std::function<QDateTime()> now;  // default: the current time
    ApprovalServices approval;
    // Opens a person's profile (default: the user profile card).
    std::function<void(QWidget* context, QString name, std::optional<QString> picture, QString userId)>
        openProfile;
};

class IncomingJoinRequestCard : public QWidget {
    Q_OBJECT

public:
    IncomingJoinRequestCard(JoinRequest request, bool busy, std::function<void()> onApprove,
                            std::function<void()> onDecline, IncomingRequestsServices services,
                            QWidget* parent = nullptr);

    const JoinRequest& request() const { return request_; }
    bool busy() const { return busy_; }
    QString whatText() const;
    QString whenText() const;
    QPushButton* approveButton() const { return approve_; }
    QPushButton* declineButton() const { return decline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JoinRequest request_;
    bool busy_;
    QString what_;
    QString when_;
    QPushButton* approve_ = nullptr;
    QPushButton* decline_ = nullptr;
};

class IncomingJoinRequestsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShownFirst = 3;

    IncomingJoinRequestsSection(IncomingJoinRequestsService& service, std::function<void()> onApproved,
                                IncomingRequestsServices services = {}, QWidget* parent = nullptr);

    QList<IncomingJoinRequestCard*> cards() const;
    bool showsAll() const { return showAll_; }
    QPushButton* showAllButton() const { return showAllButton_; }
    const QSet<QString>& answering() const { return answering_; }

    QCoro::Task<> answer(JoinRequest request, bool approve);

private:
    void rebuild();

    QPointer<IncomingJoinRequestsService> service_;
    std::function<void()> onApproved_;
    IncomingRequestsServices services_;
    bool showAll_ = false;
    QSet<QString> answering_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QPushButton* showAllButton_ = nullptr;
};

}  // namespace zt
