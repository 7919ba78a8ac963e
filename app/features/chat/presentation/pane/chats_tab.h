#pragma once
// The chats tab: the chat list alone on a narrow window, the list (380 wide), a 1 px line and the
// open chat's pane on a wide one (840 and more). Crossing the width moves the open chat between the
// pane and a full-window "ChatDetailScreen" route, after the layout that decided it; the first
// layout only tells the controller whether the pane shows.
//
//     auto* tab = new ChatsTab(chatListWidget);      // the main navigation selects it or not
//
// ChatPane: its own navigator with the placeholder page ("ChatPanePlaceholder", "Pick a chat to open
// it here.") and, over it, the pane's chat page ("ChatDetailScreen", "chat:" + id), switched without
// a transition; popping the chat page clears the pane's chat. While the tab is not selected the pane
// reports itself inactive. Leaving the tree makes the pane invisible, so chats open full-window.
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/home/main_screen_services.h"

namespace zt {

class Navigator;

class ChatPane : public ChatPaneScope {
    Q_OBJECT
public:
    static QString placeholderName() { return QStringLiteral("ChatPanePlaceholder"); }
    // The key of the pane's chat page for a chat id.
    static QString pageKey(const QString& chatId) { return QStringLiteral("chat:") + chatId; }

    explicit ChatPane(bool active, QWidget* parent = nullptr);
    ~ChatPane() override;

    Navigator* navigator() const { return navigator_; }
    // The key of the chat page now on top; none while the placeholder shows.
    std::optional<QString> shownKey() const;

private:
    void sync();
    void pageRemoved(const QString& key);

    Navigator* navigator_ = nullptr;
    QMetaObject::Connection changed_;
};

class ChatsTab : public QWidget, public SelectableTab {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 840;
    static constexpr int kListWidth = 380;

    explicit ChatsTab(QWidget* list, QWidget* parent = nullptr);
    ~ChatsTab() override;

    void setTabSelected(bool selected) override;
    // The decision of the last layout; none before the first.
    std::optional<bool> wide() const { return wide_; }
    ChatPane* pane() const { return pane_; }
    QWidget* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutFor(int width);
    void handOverLater(bool toPane);
    void handOver(bool toPane);

    QWidget* list_;
    ChatPane* pane_ = nullptr;
    std::optional<bool> wide_;
};

}  // namespace zt
