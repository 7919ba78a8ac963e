#pragma once
// What opens a hold menu for a chat row (or any row that offers chat entries): the target's
// settings (`ChatHoldTarget`), its state while a menu is opening or open (`ChatHoldTargetState`),
// and a controller through which a list that starts drags on long press still opens the menu
// (`ChatHoldController`, found through `ChatHoldScope`).
//
//     ChatHoldTargetState state(list, {.actionsBuilder = entries, .preview = picture});
//     co_await state.open();                // once at a time; entries are built now
//
// The menu is `showMessageHoldMenu`: the target hands it the row's picture and marks itself hidden
// while the picture stands in for the row. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "features/chat/presentation/widgets/message_hold_menu.h"

class QWidget;

namespace zt {

class ChatHoldTargetState;

struct ChatHoldTarget {
    // Called each time the menu opens, so the entries tell the state of that moment.
    std::function<QList<HoldMenuAction>()> actionsBuilder;
    // The row's picture and place when the menu opens.
    std::function<HoldPreviewBoundary()> preview;
    // How far the lifted picture reaches beyond the row (chat rows: 0).
    double previewOutset = 0;
};

class ChatHoldController : public QObject {
    Q_OBJECT
public:
    explicit ChatHoldController(QObject* parent = nullptr) : QObject(parent) {}
    ChatHoldTargetState* target() const { return target_.data(); }
    bool isOpen() const { return open_; }
    // Opens the attached target's menu; nothing without one.
    QCoro::Task<> open();

Q_SIGNALS:
    void isOpenChanged(bool open);

private:
    friend class ChatHoldTargetState;
    void setOpen(bool open);
    QPointer<ChatHoldTargetState> target_;
    bool open_ = false;
};

// Ties a controller to a widget and what lies inside it.
class ChatHoldScope {
public:
    ChatHoldScope() = delete;
    static void attach(QWidget* widget, ChatHoldController* controller);
    // The controller of the nearest widget at or above `context` that has one; null when none.
    static ChatHoldController* maybeOf(const QWidget* context);
};

class ChatHoldTargetState : public QObject {
    Q_OBJECT
public:
    // `context` is the widget the menu opens from; it also finds the scope.
    ChatHoldTargetState(QWidget* context, ChatHoldTarget target, QObject* parent = nullptr);
    ~ChatHoldTargetState() override;

    void setTarget(ChatHoldTarget target) { target_ = std::move(target); }
    // Looks the scope up again (the context moved); detaches from a controller it no longer has.
    void refreshScope();

    // Opens the menu unless it is open or opening; completes when the menu has closed.
    QCoro::Task<> open();
    bool isOpen() const { return opening_ || handle_->isOpen(); }
    bool opening() const { return opening_; }
    bool hidden() const { return hidden_; }
    const HoldMenuHandle& handle() const { return *handle_; }
    ChatHoldController* controller() const { return controller_.data(); }

Q_SIGNALS:
    void hiddenChanged(bool hidden);

private:
    void setHidden(bool hidden);
    void detach();

    QPointer<QWidget> context_;
    ChatHoldTarget target_;
    std::shared_ptr<HoldMenuHandle> handle_ = std::make_shared<HoldMenuHandle>();
    QPointer<ChatHoldController> controller_;
    bool hidden_ = false;
    bool opening_ = false;
};

}  // namespace zt
