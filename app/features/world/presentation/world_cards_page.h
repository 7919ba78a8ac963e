#pragma once
// A page of World cards over one feed state: the listings as cards of the one painted list, the
// pending join requests marking their cards, and the cards' actions carried out (ask to join,
// withdraw, open, I'm in, threads). The World tab's screen takes the list from here.
//
//     co_await WorldCardsPage::open(this, DiscoverSort::hot);   // pushed on the window's route stack
//
// Least form of the feed tab's host: a request to join is sent without a message (the join request
// sheet comes with the World screen) and a tap on a card opens nothing yet (the detail sheet comes
// with it too). F5 refreshes; the next page loads when the end comes near. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/world/presentation/world_feed_bloc.h"
#include "features/world/presentation/world_threads_line.h"

namespace zt {

class ContentFilterService;
class JoinRequestsCubit;
class PaintedList;
class PaintedListModel;
class WorldThreadsLine;
namespace async {
class Clock;
}

struct WorldCardsServices {
    WorldService* world = nullptr;
    JoinRequestsCubit* joinRequests = nullptr;  // none: no card shows a pending request
    ContentFilterService* contentFilter = nullptr;
    WorldThreadsLine::Loader threads;
    std::function<QCoro::Task<void>(QWidget* context, QString chatId)> openChat;  // members' Open, threads
    async::Clock* clock = nullptr;

    static WorldCardsServices fromLocator();
};

class WorldCardsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "world-cards";

    WorldCardsPage(DiscoverSort sort, WorldCardsServices services, QWidget* parent = nullptr);
    ~WorldCardsPage() override;

    static QCoro::Task<void> open(QWidget* context, DiscoverSort sort);
    static QCoro::Task<void> open(QWidget* context, DiscoverSort sort, WorldCardsServices services);

    WorldFeedBloc& feed() { return *feed_; }
    PaintedList* list() const { return list_; }
    // Clicks a card's part as a pointer would (tests, keyboard).
    void activate(const QString& chatId, int part);
    bool busy(const QString& chatId) const { return busy_.contains(chatId); }

    // Taps on a card (the detail sheet's opener).
    std::function<void(const DiscoverChat&)> onTap;

Q_SIGNALS:
    void rowsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QCoro::Task<void> join(DiscoverChat chat);
    QCoro::Task<void> cancel(DiscoverChat chat);
    QCoro::Task<void> toggleRsvp(DiscoverChat chat);
    QCoro::Task<void> openChat(QString chatId);
    void setBusy(const QString& chatId, bool busy);
    WorldThreadsLine* threadsOf(const DiscoverChat& chat);
    std::optional<DiscoverChat> listing(const QString& chatId) const;

    WorldCardsServices services_;
    std::unique_ptr<WorldFeedBloc> feed_;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    QSet<QString> busy_;
    QHash<QString, WorldThreadsLine*> threads_;
};

}  // namespace zt
