#pragma once
// The group chats of the chats tab: a search field over the user's chats in their folders (flat
// while searching), pinned first, channels and threads folded into their main chat's block, in the
// order of the sort menu; above them the archive's entry, the join requests to the user's chats, the
// user's invitations and own pending join requests. The app bar's new-folder and sort buttons and the
// "New Chat" button belong to this section (the sections widget shows them only while it is chosen).
//
//     auto* list = new ChatListScreen(chats, context);
//     ChatListScreen::newChatRequests().increment();   // a shown list starts the create-chat flow
//
// States: a spinner while the first load runs, the failure with Retry when there is nothing to show,
// the empty view ("No chats yet", or "No chats found" for a search), else the list. F5 refreshes
// (the indicator ends after 500 ms without waiting for the loads). Invitations and join requests
// follow the socket's participant changes and the app's returns; a failed background load keeps
// what was shown. Every asynchronous step checks the screen is still there. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat_list/presentation/chat_list_context.h"
#include "features/chat_list/presentation/chat_list_pipeline.h"
#include "libs/async/clock.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zt {

class ChatFolderActions;
class GlyphIcon;
class ChatFolderListView;
class ChatListRows;
class ChatsBloc;
class IncomingJoinRequestsSection;
class JoinRequestWithdrawals;
class PaintedList;
class ProgressSpinner;
class SearchField;
struct ChatParticipantChangedResponse;
struct ChatsState;

// A counter for the process: every change asks a shown chat list to start creating a chat.
class NewChatRequests : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void increment() { Q_EMIT valueChanged(++value_); }
Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

class ChatListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIndicatorMs = 500;

    ChatListScreen(ChatsBloc& chats, ChatListContext context, QWidget* parent = nullptr);
    ~ChatListScreen() override;

    static NewChatRequests& newChatRequests();

    PaintedList* list() const { return list_; }
    ChatListRows* rows() const { return rows_.get(); }
    ChatFolderListView* folderView() const { return folderView_.get(); }
    ChatFolderActions* folderActions() const { return actions_.get(); }
    const ChatListContext& context() const { return context_; }
    const QList<ChatInvitation>& invitations() const { return invitations_; }
    const QList<JoinRequest>& joinRequests() const { return joinRequests_; }
    // The requests of others to the user's chats; null without the incoming requests service.
    IncomingJoinRequestsSection* incomingSection() const { return incoming_; }
    ChatSortBy sortOrder() const { return sort_; }
    void setSortOrder(ChatSortBy order);
    const QString& searchText() const { return search_; }
    void setSearchText(const QString& text);
    // The section's app bar buttons (placed by the sections widget) and the floating button.
    QToolButton* newFolderButton() const { return newFolder_; }
    QToolButton* sortButton() const { return sortButton_; }
    QPushButton* newChatButton() const { return fab_; }
    // Which page shows: "loading", "failure", "empty" or "list".
    QString shownPage() const;
    QWidget* emptyView() const { return empty_; }
    const ChatListSettling& settling() const { return settling_; }
    const ChatChannels& shownChats() const { return shown_; }

    // Loads the invitations and the own join requests again.
    QCoro::Task<> reloadRequests();
    QCoro::Task<> loadInvitations();
    QCoro::Task<> loadJoinRequests();
    // F5: refresh everything; completes when the indicator ends.
    QCoro::Task<> refresh();
    bool isRefreshing() const { return refreshing_; }
    // The create-chat flow: the slot gate, then the create screen.
    QCoro::Task<> navigateToCreateChat();
    void onParticipantChanged(const ChatParticipantChangedResponse& change);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks the service for its features again, without waiting; a failure changes nothing.
    void refreshFeatures();
    void build();
    // The colours of the page's own parts, from the theme in effect.
    void restyle();
    void show(const ChatsState& state);
    // A change of the chats state, shown at the next turn; after a rebuild that took a while, not
    // before three times as long again, so that a busy account (whose list changes hundreds of times
    // a second) spends at most a quarter of the UI thread on rebuilding it.
    void showSoon();
    void showNow();
    void reshow();
    void rebuildList(const ChatsState& state);
    void otherRowClicked(const QString& key, int part);
    void placeFab();
    void applyTexts();
    QList<PaintedRow> headerRows(bool searching);

    ChatsBloc& chats_;
    ChatListContext context_;
    bool built_ = false;
    std::unique_ptr<async::Timer> showTimer_;
    bool showPending_ = false;
    qint64 nextShowMs_ = 0;  // the clock's monotonic time before which no rebuild follows
    ChatSortBy sort_ = ChatSortBy::lastActivity;
    QString search_;
    QString userAtStart_;
    ChatListSettling settling_;
    QHash<QString, qint64> settleStarts_;
    ChatChannels shown_;
    QList<ChatInvitation> invitations_;
    QList<JoinRequest> joinRequests_;
    QSet<QString> pendingJoinIds_;
    bool hasIncoming_ = false;
    IncomingJoinRequestsSection* incoming_ = nullptr;
    bool refreshing_ = false;

    QToolButton* newFolder_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QPushButton* fab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* listPage_ = nullptr;
    SearchField* searchField_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyBody_ = nullptr;
    QPushButton* browseWorld_ = nullptr;
    GlyphIcon* failureIcon_ = nullptr;
    QPushButton* retry_ = nullptr;
    GlyphIcon* emptyIcon_ = nullptr;
    ProgressSpinner* refreshSpinner_ = nullptr;
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    std::unique_ptr<ChatFolderListView> folderView_;
    std::unique_ptr<ChatFolderActions> actions_;
    std::unique_ptr<JoinRequestWithdrawals> withdrawals_;
};

}  // namespace zt
