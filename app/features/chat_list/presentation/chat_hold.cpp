/*
 * Links a controller to the row whose menu it should open, and runs that menu once at a time. A
 * target finds its controller by walking up the parent widgets and registers itself there, so the
 * controller's open() ends up in the target's open(). The target reports back through setOpen(),
 * which keeps the controller's flag in step with the menu. Both sides hold each other by QPointer,
 * so either may be destroyed first.
 */
#include "features/chat_list/presentation/chat_hold.h"

#include <QVariant>
#include <QWidget>

namespace zt {

namespace {
constexpr const char* kScopeProperty = "zt.chatHoldController";
}  // namespace

QCoro::Task<> ChatHoldController::open() {
    if (ChatHoldTargetState* state = target_.data()) {
        co_await state->open();
    }
}

void ChatHoldController::setOpen(bool open) {
    if (open_ == open) {
        return;
    }
    open_ = open;
    Q_EMIT isOpenChanged(open);
}

void ChatHoldScope::attach(QWidget* widget, ChatHoldController* controller) {
    if (widget) {
        widget->setProperty(kScopeProperty, QVariant::fromValue<QObject*>(controller));
    }
}

ChatHoldController* ChatHoldScope::maybeOf(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        const QVariant value = w->property(kScopeProperty);
        if (value.isValid()) {
            // A property that holds a null pointer, as after attach() with no controller, is still
            // valid; the cast then fails and the search goes on to the parents.
            if (auto* controller = qobject_cast<ChatHoldController*>(value.value<QObject*>())) {
                return controller;
            }
        }
    }
    return nullptr;
}

ChatHoldTargetState::ChatHoldTargetState(QWidget* context, ChatHoldTarget target, QObject* parent)
    : QObject(parent), context_(context), target_(std::move(target)) {
    refreshScope();
}

ChatHoldTargetState::~ChatHoldTargetState() {
    detach();
}

void ChatHoldTargetState::detach() {
    // refreshScope() overwrites target_, so another target may have taken over this controller
    // since; its registration must survive this one leaving.
    if (controller_ && controller_->target_ == this) {
        controller_->target_.clear();
    }
    controller_.clear();
}

void ChatHoldTargetState::refreshScope() {
    ChatHoldController* now = ChatHoldScope::maybeOf(context_.data());
    if (now == controller_.data()) {
        return;
    }
    detach();
    controller_ = now;
    if (now) {
        now->target_ = this;
    }
}

void ChatHoldTargetState::setHidden(bool hidden) {
    if (hidden_ == hidden) {
        return;
    }
    hidden_ = hidden;
    Q_EMIT hiddenChanged(hidden);
}

QCoro::Task<> ChatHoldTargetState::open() {
    if (isOpen() || !context_) {
        co_return;
    }
    const QPointer<ChatHoldTargetState> self(this);
    // Set before the menu exists, so a second open() returns at once even while handle_ reports
    // nothing open.
    opening_ = true;
    if (controller_) {
        controller_->setOpen(true);
    }
    const QList<HoldMenuAction> entries =
        target_.actionsBuilder ? target_.actionsBuilder() : QList<HoldMenuAction>();
    const HoldPreviewBoundary boundary = target_.preview ? target_.preview() : HoldPreviewBoundary{};
    std::exception_ptr failure;
    const double outset = target_.previewOutset;
    QWidget* context = context_.data();
    const std::shared_ptr<HoldMenuHandle> handle = handle_;
    const std::function<void(bool)> onHidden = [self](bool hidden) {
        if (self) {
            self->setHidden(hidden);
        }
    };
    try {
        QCoro::Task<> menu = showMessageHoldMenu(context, entries, false, onHidden, boundary, outset, handle);
        co_await std::move(menu);
    } catch (...) {
        // Kept so that opening_ and the controller are reset before the rethrow; if the target has
        // gone, the failure is dropped.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    opening_ = false;
    if (controller_) {
        controller_->setOpen(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace zt
