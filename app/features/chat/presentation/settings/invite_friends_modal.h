#pragma once
// The dialog in which a member picks friends and invites them into a chat (for a channel, its main
// chat: the chat screen passes that id).
//
//     const bool sent = co_await showInviteFriendsModal(this, chatId);
//
// - Loads the friends and the chat's people together, then the chat's invitations; offers the friends
//   who are not active participants (an inactive participant is offered), in the friends' order; a
//   friend with a pending invitation is listed dimmed with "Already invited" and cannot be ticked. A
//   failed load shows the empty list; failed invitations mark nobody as invited. Each friend's row lies
//   on their nameplate with their dressed avatar; the dialog has its own 30 fps cosmetic clock.
// - Sending: one call with the ticked ids in tick order; the sent count, then the count that did not
//   fit, and the dialog closes with true. A full chat (409) shows the service's text, or "This chat is
//   full — add seats or revoke an invitation first." for an empty one, and keeps the selection; any
//   other failure says "Something went wrong. Please try again.".
// Answers that arrive after the dialog closed are dropped. Names are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/widgets/dressed_views.h"
#include "features/friends/data/friends_models.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class ChatService;
class FriendsService;
class ProgressSpinner;

struct InviteFriendsServices {
    ChatService* chats = nullptr;
    FriendsService* friends = nullptr;
    // What the friends wear (nothing without it).
    DressedLooks looks;

    // The registered services (none where one is missing).
    static InviteFriendsServices fromLocator();
};

class InviteFriendsModal : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFramesPerSecond = 30;

    InviteFriendsModal(QString chatId, InviteFriendsServices services, QWidget* parent = nullptr);

    const QList<Friend>& friends() const { return friends_; }
    const QSet<QString>& pendingIds() const { return pending_; }
    const QStringList& selectedIds() const { return selected_; }
    bool loading() const { return loading_; }
    bool sending() const { return sending_; }
    QPushButton* sendButton() const { return send_; }
    // Ticks or unticks a friend who may be invited.
    void toggle(const QString& userId);

    QCoro::Task<> loadData();
    QCoro::Task<> sendInvitations();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString chatId_;
    InviteFriendsServices services_;
    QList<Friend> friends_;
    QSet<QString> pending_;
    QStringList selected_;
    bool loading_ = true;
    bool sending_ = false;
    bool closed_ = false;
    QVBoxLayout* list_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* buttons_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    ProgressSpinner* sendSpinner_ = nullptr;
};

QCoro::Task<bool> showInviteFriendsModal(
    QWidget* context, QString chatId, InviteFriendsServices services = InviteFriendsServices::fromLocator());

}  // namespace zt
