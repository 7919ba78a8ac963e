#pragma once
// Where an opened chat goes. On a wide window the chats tab shows the chat list with the open chat in
// a pane beside it; on a narrow one a chat is a full-window route named "ChatDetailScreen". Every
// place that opens a chat goes through `openChat`, `openChatFrom` or `pushChatOver`, which pick one.
//
//     openChat(this, chat);                          // from a widget inside the app
//     openChatFrom(rootNavigator, chat, [] { MyApp::showChatsTab(); }, /*instant=*/true);
//     ChatPaneController::instance().closeIf(chatId);  // after leaving, deleting or blocking it
//
// The controller is one per process and tells `changed` on every change of the pane's chat. A change
// made while a widget paints or lays out (inside a `FrameScope`) is told on the next event-loop turn,
// so the pane never rebuilds in the middle of a frame. The chats tab owns the pane: it sets the
// visibility and moves a pending chat into the pane when the pane appears. UI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt {

class Navigator;

class ChatPaneController : public QObject {
    Q_OBJECT
public:
    // Builds the screen of a chat (a fresh screen per chat); the composition root sets it. Until then
    // it builds nothing and no chat opens.
    using ChatBuilder = std::function<QWidget*(const Chat&)>;
    static ChatBuilder chatBuilder;
    // The name of every chat screen route.
    static QString routeName() { return QStringLiteral("ChatDetailScreen"); }

    static ChatPaneController& instance();

    // The two-pane layout is on screen (the chats tab's).
    bool isShowingPane() const { return visible_; }
    void setVisible(bool visible);
    const std::optional<Chat>& currentChat() const { return current_; }
    std::optional<QString> currentChatId() const;
    // Whether the pane is shown with a chat in it.
    bool showsChat() const { return visible_ && current_.has_value(); }
    // A chat opened as a full-window route while the pane was hidden.
    const std::optional<Chat>& pendingChat() const { return pending_; }
    void setPendingChat(std::optional<Chat> chat) { pending_ = std::move(chat); }

    // Makes the chat the pane's chat.
    void show(const Chat& chat);
    // Clears the pane's chat when it is that chat; otherwise changes and tells nothing.
    void closeIf(const QString& chatId);
    // Sign-out: no current and no pending chat.
    void signedOut();
    // The pane's chat page went away (popped, removed, or the chat moved to a full-window route).
    void removed();
    // "chat:" + the pane chat's id; none without a pane chat.
    std::optional<QString> chatPageKey() const;
    // The pane's own navigator while the chats tab has a pane (null otherwise); the pane sets it.
    Navigator* paneNavigator() const;
    void setPaneNavigator(Navigator* navigator);

    // Marks a paint or layout in progress (nestable); `changed` waits for the next turn meanwhile.
    class FrameScope {
    public:
        FrameScope();
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;
    };
    static bool inFrame();

Q_SIGNALS:
    void changed();

private:
    ChatPaneController() = default;
    void notify();

    bool visible_ = false;
    std::optional<Chat> current_;
    std::optional<Chat> pending_;
    QPointer<Navigator> paneNavigator_;
    bool notifyQueued_ = false;
};

// The scope the chats tab places around its pane's navigator; `active` follows whether the chats tab
// is the selected tab.
class ChatPaneScope : public QWidget {
    Q_OBJECT
public:
    explicit ChatPaneScope(QWidget* parent = nullptr);

    bool active() const { return active_; }
    void setActive(bool active);

    // The nearest scope above the widget; null outside a pane.
    static ChatPaneScope* of(const QWidget* context);
    static bool isInPane(const QWidget* context) { return of(context) != nullptr; }
    // Inside a pane and on the pane's own chat page (the first route of the pane's navigator), not on
    // a route pushed inside the pane.
    static bool isPaneChat(const QWidget* context);
    // Whether the chat is the visible one: true outside a pane.
    static bool isActive(const QWidget* context);

Q_SIGNALS:
    void activeChanged(bool active);

private:
    bool active_ = true;
};

// The outermost navigator above the widget; null when there is none.
Navigator* rootNavigatorOf(const QWidget* context);

// Opens a chat from a widget: in the pane when it is visible (popping the caller's route first when
// `replacingCurrentRoute`), else as the chat route of the root navigator, replacing an open chat route
// (or the caller's route when `replacingCurrentRoute`).
void openChat(QWidget* context, const Chat& chat, bool replacingCurrentRoute = false);
// Opens a chat on a given navigator: with the pane visible, pops it to its first route, calls
// `beforeShow` and shows the chat in the pane; else replaces an open chat route of that navigator.
void openChatFrom(Navigator* navigator, const Chat& chat, const std::function<void()>& beforeShow,
                  bool instant = false);
// Stacks a chat screen on the navigator whatever the pane shows (also when that chat is open).
void pushChatOver(Navigator* navigator, const Chat& chat);

}  // namespace zt
