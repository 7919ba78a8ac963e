#pragma once
// Which chat screen is on top. Chat screens register when they open and unregister when they close;
// whatever behaves differently for the chat the user is reading (sounds, unread counts, desktop
// notifications) asks `isViewingChat`. It also carries two requests from notification routing to the
// chat on top: refresh, and show a given message.
//
// One instance for the process (`instance()`), emptied by `reset` at sign-out. A screen is known by
// its identity (any pointer the screen gives); a screen that enters again moves to the top and is
// never listed twice. UI thread only; callbacks run synchronously.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace zt {

class CurrentChatService : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    using Screen = const void*;

    static CurrentChatService& instance();

    struct Callbacks {
        Callback onPaused;   // another chat screen came on top of it
        Callback onRefresh;  // asked to reload its messages
        Callback onResumed;  // it is on top again
    };

    void enterChat(const QString& chatId, Callbacks callbacks, Screen screen);
    void leaveChat(Screen screen);

    const std::optional<QString>& currentChatId() const { return current_; }
    bool isViewingChat(const QString& chatId) const { return current_ == chatId; }
    // The screen on top; null when no chat is open.
    Screen currentScreen() const { return open_.isEmpty() ? nullptr : open_.last().screen; }

    // Calls the top entry's on refresh; nothing when no chat is open.
    void requestRefresh();
    // Asks the chat to show one message (listeners are told).
    void showMessage(const QString& chatId, const QString& messageId);
    // The asked message's id when it is for this chat (the request is then cleared); otherwise none.
    std::optional<QString> takeMessageToShow(const QString& chatId);
    const std::optional<std::pair<QString, QString>>& askedMessage() const { return asked_; }

    // Sign-out: no chat is open and nothing is asked.
    void reset();

    int openCount() const { return int(open_.size()); }

Q_SIGNALS:
    // Every change of the open chats (the top may be the same).
    void currentChatChanged(const std::optional<QString>& chatId);
    void askedMessageChanged();

private:
    CurrentChatService() = default;

    struct OpenChat {
        QString chatId;
        Screen screen = nullptr;
        Callbacks callbacks;
    };

    void publish();

    QList<OpenChat> open_;
    std::optional<QString> current_;
    std::optional<std::pair<QString, QString>> asked_;
};

}  // namespace zt
