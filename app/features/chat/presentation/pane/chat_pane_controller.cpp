/*
 * Holds the pane's chat and visibility, tells listeners when either changes, and routes an opened
 * chat to the pane or to a full-window page. openChat and openChatFrom branch on the visibility
 * that the chats tab reports. When the pane shows, show() stores the chat and `changed` makes
 * ChatPane swap its page; when it is hidden, the chat is kept as pending and goes on a navigator
 * as a route. pushChatOver touches neither state. ChatPaneScope tells a widget, by walking up its
 * parents, whether it sits in a pane.
 */
#include "features/chat/presentation/pane/chat_pane_controller.h"

#include <QPointer>
#include <QTimer>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"

namespace zt {

namespace {
// Counted rather than flagged, so that an inner scope ending leaves the outer one in force:
// through 1, 2, 1 the frame is still open, and only 0 ends it.
int frameDepth = 0;
}  // namespace

ChatPaneController::ChatBuilder ChatPaneController::chatBuilder = [](const Chat&) -> QWidget* {
    return nullptr;
};

ChatPaneController& ChatPaneController::instance() {
    static ChatPaneController controller;
    return controller;
}

ChatPaneController::FrameScope::FrameScope() {
    ++frameDepth;
}

ChatPaneController::FrameScope::~FrameScope() {
    --frameDepth;
}

bool ChatPaneController::inFrame() {
    return frameDepth > 0;
}

std::optional<QString> ChatPaneController::currentChatId() const {
    if (!current_) {
        return std::nullopt;
    }
    return current_->id;
}

void ChatPaneController::setVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    notify();
}

// There is no check for the same chat: showing it again still tells `changed`, and ChatPane::sync
// then keeps the page it already has.
void ChatPaneController::show(const Chat& chat) {
    current_ = chat;
    notify();
}

void ChatPaneController::closeIf(const QString& chatId) {
    if (!current_ || current_->id != chatId) {
        return;
    }
    current_.reset();
    notify();
}

void ChatPaneController::signedOut() {
    // Pending goes even when the pane has no chat, and without a signal; only clearing a pane chat
    // is told.
    pending_.reset();
    if (!current_) {
        return;
    }
    current_.reset();
    notify();
}

// Tells `changed` even when no chat was set, so callers check first: ChatPane::pageRemoved
// compares the key and ChatsTab::handOver looks for a chat.
void ChatPaneController::removed() {
    current_.reset();
    notify();
}

Navigator* ChatPaneController::paneNavigator() const {
    return paneNavigator_;
}

void ChatPaneController::setPaneNavigator(Navigator* navigator) {
    paneNavigator_ = navigator;
}

// Must keep the same form as ChatPane::pageKey: id 42 gives "chat:42" in both.
std::optional<QString> ChatPaneController::chatPageKey() const {
    if (!current_) {
        return std::nullopt;
    }
    return QStringLiteral("chat:") + current_->id;
}

void ChatPaneController::notify() {
    // Outside a frame the signal goes out at once, even while a queued one is waiting, so
    // listeners must cope with being told twice about one state.
    if (!inFrame()) {
        Q_EMIT changed();
        return;
    }
    // One told change covers every change made during the frame.
    if (notifyQueued_) {
        return;
    }
    notifyQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Dropped before the signal, so that a listener changing the pane inside a new frame can
        // queue another turn instead of being taken as already covered.
        notifyQueued_ = false;
        Q_EMIT changed();
    });
}

ChatPaneScope::ChatPaneScope(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-pane-scope"));
}

void ChatPaneScope::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    Q_EMIT activeChanged(active);
}

ChatPaneScope* ChatPaneScope::of(const QWidget* context) {
    // The walk starts at the parent, so a scope asked about itself finds an outer scope or null.
    for (QWidget* w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<ChatPaneScope*>(w)) {
            return scope;
        }
    }
    return nullptr;
}

bool ChatPaneScope::isPaneChat(const QWidget* context) {
    ChatPaneScope* scope = of(context);
    if (!scope) {
        return false;
    }
    Route* route = Route::of(context);
    Navigator* navigator = route ? route->navigator() : nullptr;
    // Only the pane's own navigator counts: a navigator outside the scope holds full-window routes.
    if (!navigator || !scope->isAncestorOf(navigator)) {
        return false;
    }
    // In ChatPane the first route is the placeholder and the chat page lies second, so that page
    // is recognised by the first entry of its arguments.
    const QList<Route*> routes = navigator->routes();
    // The pane's own pages carry their mark; a bare pane navigator's first route is its chat.
    return (!routes.isEmpty() && routes.front() == route) ||
           route->settings().arguments.toStringList().value(0) == QLatin1String("pane-page");
}

bool ChatPaneScope::isActive(const QWidget* context) {
    ChatPaneScope* scope = of(context);
    return !scope || scope->active();
}

Navigator* rootNavigatorOf(const QWidget* context) {
    Navigator* root = Navigator::of(context);
    // Each round looks from the parent of the navigator found last, so a widget in the pane climbs
    // past the pane's navigator to the outer one.
    while (root) {
        Navigator* outer = Navigator::of(root->parentWidget());
        if (!outer) {
            break;
        }
        root = outer;
    }
    return root;
}

namespace {

Route::Builder builderFor(const Chat& chat) {
    // The chat is captured by value because the route may build after the caller's chat is gone;
    // chatBuilder is read at build time, not here.
    return [chat] { return ChatPaneController::chatBuilder(chat); };
}

}  // namespace

void openChat(QWidget* context, const Chat& chat, bool replacingCurrentRoute) {
    ChatPaneController& pane = ChatPaneController::instance();
    if (pane.isShowingPane()) {
        // The pop comes before show(): if the caller is on the pane's own navigator, a later pop
        // would take the new chat's page and clear the chat just set.
        if (replacingCurrentRoute) {
            if (Navigator* navigator = Navigator::of(context)) {
                navigator->pop();
            }
        }
        pane.show(chat);
        return;
    }
    // ChatsTab reads the pending chat when the window widens, to move this route's chat into the
    // pane.
    pane.setPendingChat(chat);
    if (replacingCurrentRoute) {
        Navigator* navigator = Navigator::of(context);
        Route* current = Route::of(context);
        // Without both a navigator and a route there is nothing to replace, and the chat goes to
        // the root navigator below.
        if (navigator && current) {
            navigator->replace(current,
                               std::make_unique<PageRoute>(RouteSettings{ChatPaneController::routeName(), {}},
                                                           builderFor(chat)));
            return;
        }
    }
    NavigatorUtils::pushReplacingSame(rootNavigatorOf(context), ChatPaneController::routeName(),
                                      builderFor(chat));
}

void openChatFrom(Navigator* navigator, const Chat& chat, const std::function<void()>& beforeShow,
                  bool instant) {
    ChatPaneController& pane = ChatPaneController::instance();
    if (pane.isShowingPane()) {
        if (navigator) {
            // The first route is looked up once, before anything is popped, and serves as the stop
            // mark.
            navigator->popUntil(
                [first = navigator->routes().value(0)](const Route* r) { return r == first; });
        }
        if (beforeShow) {
            beforeShow();
        }
        pane.show(chat);
        return;
    }
    pane.setPendingChat(chat);
    NavigatorUtils::pushReplacingSame(navigator, ChatPaneController::routeName(), builderFor(chat), instant);
}

void pushChatOver(Navigator* navigator, const Chat& chat) {
    if (!navigator) {
        return;
    }
    navigator->push(
        std::make_unique<PageRoute>(RouteSettings{ChatPaneController::routeName(), {}}, builderFor(chat)));
}

}  // namespace zt
