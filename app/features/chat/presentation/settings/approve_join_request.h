#pragma once
// Letting a person who asked to join into a place: the chat itself, a new thread for the two of
// them, or one of the chat's threads. Shared by the join requests of the chat settings and the
// incoming requests of the chat list.
//
//     const bool approved = co_await approveJoinRequestFlow(this, [=](std::optional<ApproveInto> into) {
//         return service.approveJoinRequest(chatId, requesterId, into); }, chatId, name);
//
// - The place is asked only while the service's features have threads on; "This chat" is sent as no
//   target. Without threads the approval goes out at once with no target.
// - A missing free chat slot (SlotLimitReachedException) runs the chat-slot gate; once it answers yes
//   the approval is sent exactly once more, and whatever that second call throws reaches the caller.
// - Answers false when the user stopped it (no place chosen, no slot bought) or the calling screen went
//   away before the approval; every other failure of the approval reaches the caller.
// - Tells the user where the person went: "Request approved", or (another chat) the started or joined
//   text with an "Open" action that opens that chat.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/services/chat_service_types.h"
#include "features/chat/domain/chat.h"

class QLabel;
class QVBoxLayout;

namespace zt {

using ApproveCall = std::function<QCoro::Task<std::optional<QString>>(std::optional<ApproveInto> into)>;

// What the flow reads of the application; `fromLocator` fills every unset member from the registered
// services and the reachable chat list.
struct ApprovalServices {
    // Whether threads are offered (default: the chat service's features, false without one).
    std::function<QCoro::Task<bool>()> threadsOffered;
    std::function<QString()> userId;                              // "" when nobody is signed in
    std::function<QList<Chat>(const QString& chatId)> threadsOf;  // from the chat list state
    // The chat-slot gate (default: ensureFreeSlot with the chat-slot texts and the chat repository).
    std::function<QCoro::Task<bool>(QWidget* context)> freeSlot;
    // Where to open the chat the person was put into (default: openThread).
    std::function<void(QWidget* context, const QString& chatId)> openChat;
    // The place chooser (default: showApproveIntoSheet).
    std::function<QCoro::Task<std::optional<ApproveInto>>(QWidget* context, QString userId, QString username,
                                                          QList<Chat> threads)>
        chooseInto;

    ApprovalServices withDefaults(QWidget* context) const;
};

QCoro::Task<bool> approveJoinRequestFlow(QWidget* context, ApproveCall approve, QString chatId,
                                         QString username, ApprovalServices services = {});

// The place chooser as a bottom sheet with a drag handle; none when dismissed.
QCoro::Task<std::optional<ApproveInto>> showApproveIntoSheet(QWidget* context, QString userId,
                                                             QString username, QList<Chat> threads);

// One choice of the sheet: the leading picture, the bold title over the muted subtitle and, when it
// can be taken, a chevron; taken choices lie on a tint, choices that cannot be taken are drawn at
// half opacity and do nothing.
class ApproveIntoChoice : public QWidget {
    Q_OBJECT

public:
    ApproveIntoChoice(QWidget* leading, const QString& title, const QString& subtitle,
                      std::function<void()> onTap, bool highlighted, QWidget* parent = nullptr);
    bool takeable() const { return static_cast<bool>(onTap_); }
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
    bool highlighted_;
    QLabel* subtitle_ = nullptr;
};

// The sheet's content: "Where should <name> join?", "This chat", "New thread" and, when there are
// threads, one choice per thread (a full thread is dimmed, shows "Full" and cannot be chosen).
class ApproveIntoSheet : public QWidget {
    Q_OBJECT

public:
    ApproveIntoSheet(QString username, QList<Chat> threads, QString userId, QWidget* parent = nullptr);
    // Answers the choice to whoever shows the sheet.
    std::function<void(const ApproveInto&)> onChosen;
    QList<ApproveIntoChoice*> choices() const;

    // The choices' own height, at most 80 % of the window's; past that the column scrolls.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void choose(const ApproveInto& into);
    int mostHeight() const;

    QWidget* body_ = nullptr;
};

}  // namespace zt
