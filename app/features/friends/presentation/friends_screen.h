#pragma once
// The Friends tab: three sub-tabs (Friends, Requests with a badge of friend plus family requests,
// Blocked) over one FriendsBloc made for the visit, and the floating "Add Friend" button.
//
//     auto* screen = new FriendsScreen(PeopleServices::current(), /*initialTab=*/1);
//
// The screen refreshes the incoming family requests and loads everything when it is built, and
// closes its state holder when it goes. Content is at most 1040 wide from 1,200 px, else 720.
// The tabs refresh on F5 (the desktop's pull-to-refresh). UI thread only.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/friends/presentation/friends_bloc.h"
#include "features/friends/presentation/people_services.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QTabBar;

namespace zt::async {
class Timer;
}

namespace zt {

class FriendsListPage;
class PeoplePictures;
class SearchField;
struct FriendCell;
struct FriendHit;

// The fill of a confirming button: the theme's own, the danger colour of a removal, or the warning
// colour a screen asks for.
enum class ConfirmTone { plain, danger, warning };

// Asks a yes-or-no question in a dialog; true for the confirming button, keyed `confirmKey`.
QCoro::Task<bool> confirmFriendsAction(QWidget* context, QString title, QString text, QString confirm,
                                       ConfirmTone tone,
                                       QString confirmKey = QStringLiteral("friends-confirm"));

class FriendsListTab : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kWarmUpMs = 2000;

    FriendsListTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                   std::function<void()> openAddFriend, QWidget* parent = nullptr);
    ~FriendsListTab() override;

    FriendsListPage* page() const { return page_; }
    SearchField* search() const { return search_; }
    void setQuery(const QString& text);
    // The friends shown now, in order (sorted, searched).
    QList<Friend> shownFriends() const;
    // What a click on a friend's row does.
    void activate(const QString& userId, const FriendHit& hit);

private:
    void rebuild();
    void warmUp();
    void openMenu(const Friend& f);

    FriendsBloc& bloc_;
    PeopleServices services_;
    std::function<void()> openAddFriend_;
    FriendsListPage* page_ = nullptr;
    SearchField* search_ = nullptr;
    QString query_;
    std::unique_ptr<async::Timer> warmTimer_;
    FriendsState last_;
    bool built_ = false;
};

class RequestsTab : public QWidget {
    Q_OBJECT
public:
    RequestsTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                QWidget* parent = nullptr);
    ~RequestsTab() override;

    FriendsListPage* page() const { return page_; }
    QCoro::Task<void> refresh();
    void activate(const QString& key, const FriendHit& hit);
    // Family requests whose decline is running.
    const QSet<QString>& busy() const { return busy_; }

private:
    void rebuild();
    QCoro::Task<void> decline(QString requestId);
    QCoro::Task<void> addBack(QString requestId);

    FriendsBloc& bloc_;
    PeopleServices services_;
    FriendsListPage* page_ = nullptr;
    QSet<QString> busy_;
    // Family requests whose notifications were taken back when their row first showed.
    QSet<QString> cleared_;
    std::optional<QString> highlighted_;
    qint64 highlightChangedMs_ = -1;
};

class BlockedListTab : public QWidget {
    Q_OBJECT
public:
    BlockedListTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                   QWidget* parent = nullptr);

    FriendsListPage* page() const { return page_; }
    void activate(const QString& userId, const FriendHit& hit);

private:
    void rebuild();

    FriendsBloc& bloc_;
    PeopleServices services_;
    FriendsListPage* page_ = nullptr;
};

class NoticeCount;

class FriendsScreen : public QWidget {
    Q_OBJECT
public:
    FriendsScreen(PeopleServices services, int initialTab = 0, QWidget* parent = nullptr);
    ~FriendsScreen() override;

    FriendsBloc& bloc() { return *bloc_; }
    QTabBar* tabs() const { return tabs_; }
    int currentTab() const;
    void setCurrentTab(int index);
    FriendsListTab* friendsTab() const { return friendsTab_; }
    RequestsTab* requestsTab() const { return requestsTab_; }
    BlockedListTab* blockedTab() const { return blockedTab_; }
    QPushButton* addFriendButton() const { return fab_; }
    // Received friend requests plus incoming family requests.
    int requestsBadge() const;
    // The count pill on the Requests tab; null while the total is 0.
    NoticeCount* requestsBadgePill() const;
    void openAddFriend();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refreshRequestsLabel();
    void placeFab();

    PeopleServices services_;
    int initialTab_ = 0;
    std::unique_ptr<FriendsBloc> bloc_;
    PeoplePictures* pictures_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QHBoxLayout* tabRow_ = nullptr;  // the stretches either side of the tabs
    QStackedWidget* pages_ = nullptr;
    QWidget* column_ = nullptr;
    FriendsListTab* friendsTab_ = nullptr;
    RequestsTab* requestsTab_ = nullptr;
    BlockedListTab* blockedTab_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace zt
