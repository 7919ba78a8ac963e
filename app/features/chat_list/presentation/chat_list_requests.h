#pragma once
// The user's open invitations and own join requests, listed above the chats as row kinds of the
// painted list:
// - InvitationListItem ("invitation-" + chat id): the chat, who invited, when; a tap opens
//   InvitationResponseModal (Reject, Accept). Accepting joins and opens a provisional chat at once,
//   before the list has reloaded; a failure keeps the row and shows the service's text.
// - JoinRequestListItem ("own-join-request-" + chat id): the chat, when, the message sent with the
//   request, "Request pending" and "Cancel Request", which withdraws it once (a second press while
//   one runs sends nothing); a failure brings the button back.
// Dates count whole 24-hour periods without "Yesterday" (formatInvitationDate).

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat_list/presentation/chat_list_context.h"

namespace zt {

class ChatRowPictures;

struct InvitationListItemData : PaintedRowData {
    ChatInvitation invitation;
    QString date;
    QString pendingLabel;  // "Pending invite"
    QString invitedBy;     // "Invited by " + name
};

struct InvitationListItem {
    static constexpr int kKind = 42;
    static QString keyFor(const QString& chatId) { return QStringLiteral("invitation-") + chatId; }
    static PaintedRow row(InvitationListItemData data);
    // Shows the modal and carries out the answer; `onResolved` runs after a settled answer.
    static QCoro::Task<> respond(QWidget* context, ChatInvitation invitation, ChatListContext env,
                                 std::function<void()> onResolved);
    // The chat shown at once after an accept: the invitation's facts and the answer's "owner_id".
    static Chat provisionalChat(const ChatInvitation& invitation, const QJsonObject& answer,
                                const QDateTime& now);
};

struct JoinRequestListItemData : PaintedRowData {
    JoinRequest request;
    QString date;
    QString pendingLabel;  // "Request pending"
    QString cancelLabel;   // "Cancel Request"
    bool cancelling = false;
};

struct JoinRequestListItem {
    static constexpr int kKind = 43;
    static constexpr int kCancelPart = 1;
    static QString keyFor(const QString& chatId) { return QStringLiteral("own-join-request-") + chatId; }
    static PaintedRow row(JoinRequestListItemData data);
};

// Withdraws own join requests; remembers which are under way so a second press does nothing.
class JoinRequestWithdrawals : public QObject {
    Q_OBJECT
public:
    explicit JoinRequestWithdrawals(QObject* parent = nullptr) : QObject(parent) {}
    bool cancelling(const QString& chatId) const { return cancelling_.contains(chatId); }
    // Nothing when one runs for the chat. On success the request stays marked (the reloaded list no
    // longer holds it) and `onChanged` runs; on failure the mark goes and the text is shown.
    QCoro::Task<> cancel(QWidget* context, QString chatId, ChatListContext env,
                         std::function<void()> onChanged);

Q_SIGNALS:
    void changed();

private:
    QSet<QString> cancelling_;
};

class InvitationListItemKind : public PaintedRowDelegate {
public:
    explicit InvitationListItemKind(ChatRowPictures* pictures) : pictures_(pictures) {}
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 96; }
    // A dark theme's shadow falls past the card's 4 px margin below it.
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override { return {2, 2, 2, 4}; }

private:
    ChatRowPictures* pictures_;
};

class JoinRequestListItemKind : public PaintedRowDelegate {
public:
    explicit JoinRequestListItemKind(ChatRowPictures* pictures) : pictures_(pictures) {}
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 96; }
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override { return {2, 2, 2, 4}; }

private:
    ChatRowPictures* pictures_;
};

// The invitation's dialog: closes with "accept" or "reject", or with nothing when dismissed.
class InvitationResponseModal : public QWidget {
    Q_OBJECT
public:
    InvitationResponseModal(const ChatInvitation& invitation, QWidget* from, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

QCoro::Task<std::optional<QString>> showInvitationResponseModal(QWidget* context, ChatInvitation invitation);

// The text a failure shows: the message alone, without the failure's type.
QString shownFailureText(const std::exception_ptr& failure);

}  // namespace zt
