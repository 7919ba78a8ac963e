#pragma once
// One tab of the World screen: the listings of its own feed for one order, as cards in up to three
// columns of the one painted list, and what the cards do (open, join, withdraw, I'm in, the detail
// sheet with block and report).
//
//     auto* hot = new WorldFeedTab(DiscoverSort::hot, 0, filters, WorldFeedServices::fromLocator());
//     hot->setShowing(true);      // the screen is active and this is its current tab
//
// Loading: the first page is asked for when the tab is made, shown or not. Shown again after 60 s
// (never for Random) it refreshes; a filter change reloads a showing tab at once and marks a hidden
// one to reload when it is next shown. Paging: the next page when the reader comes within 400 px of
// the end, and after a loaded page while the list cannot scroll yet (a tall window fills page by page)
// — but not again after a failed page until the reader scrolls, the window resizes, or the feed is
// refreshed or filtered anew, so a connection that keeps failing is not asked for ever. One action at
// a time marks its card busy. Times come from the injectable clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/world/presentation/world_chat_actions.h"
#include "features/world/presentation/world_feed_bloc.h"
#include "features/world/presentation/world_threads_line.h"

class QLabel;
class QStackedWidget;

namespace zt {

class DiscoveryFilterCubit;
class DressedRowTicker;
class PaintedList;
class PaintedListModel;
class ProgressSpinner;
namespace async {
class Clock;
}

struct WorldFeedServices {
    WorldService* world = nullptr;
    WorldActionServices actions;
    WorldThreadsLine::Loader threads;
    // Opens a member's chat (openChat: the pane, else the chat page).
    std::function<void(QWidget* context, const Chat& chat)> openChat;
    // Opens a thread of a listing.
    std::function<void(QWidget* context, QString chatId)> openThread;
    // The signed-in user's id, if any.
    std::function<std::optional<QString>()> currentUserId;
    async::Clock* clock = nullptr;

    static WorldFeedServices fromLocator();
};

class WorldFeedTab : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kStaleMs = 60'000;
    static constexpr double kLoadMoreWithin = 400;
    static constexpr double kMinColumnWidth = 400;
    static constexpr int kMaxColumns = 3;

    WorldFeedTab(DiscoverSort sort, int index, DiscoveryFilterCubit& filters, WorldFeedServices services,
                 QWidget* parent = nullptr);
    ~WorldFeedTab() override;

    DiscoverSort sort() const { return sort_; }
    int index() const { return index_; }
    WorldFeedBloc& feed() { return *feed_; }
    PaintedList* list() const { return list_; }
    int columns() const { return columns_; }
    bool showing() const { return showing_; }
    bool reloadPending() const { return reloadPending_; }
    const std::optional<QString>& busyChatId() const { return busy_; }
    std::optional<QDateTime> lastLoad() const { return lastLoad_; }

    // The screen tells whether the tab is on screen (the screen active and this tab current).
    void setShowing(bool showing);
    // The app came back to the foreground.
    void resumed();
    // Pull-to-refresh (F5).
    void pullToRefresh();
    bool refreshing() const { return refreshing_; }

    // A click on a card's part, as a pointer would.
    void activate(const QString& chatId, int part);
    // The card actions (also the detail sheet's).
    QCoro::Task<bool> requestToJoin(DiscoverChat chat);
    QCoro::Task<void> cancelRequest(DiscoverChat chat);
    QCoro::Task<void> toggleRsvp(DiscoverChat chat);
    QCoro::Task<void> openChat(DiscoverChat chat);
    void showDetail(const DiscoverChat& chat);
    // The request the detail sheet of a listing is shown with.
    ChatDetailRequest detailRequestFor(const DiscoverChat& chat);

Q_SIGNALS:
    void rowsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onState(const WorldFeedState& state);
    void rebuild();
    void becameVisible();
    void refreshWhenStale();
    void load(const DiscoveryFilter& filter);
    void maybeFillWindow();
    void maybeLoadMore();
    void setBusy(std::optional<QString> chatId);
    QDateTime now() const;
    std::optional<DiscoverChat> listing(const QString& chatId) const;
    WorldThreadsLine* threadsOf(const DiscoverChat& chat);
    bool requested(const QString& chatId) const;
    // The moving backdrops of the cards on screen: their frames, list viewport coordinates.
    QList<QRect> movingFrames() const;

    DiscoverSort sort_;
    int index_;
    DiscoveryFilterCubit& filters_;
    WorldFeedServices services_;
    std::unique_ptr<WorldFeedBloc> feed_;
    WorldFeedState previous_;
    QStackedWidget* pages_ = nullptr;
    QWidget* panel_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    // Keeps the cosmetic clock running while a card on screen has a moving backdrop, and repaints
    // those cards' frames on its steps (a child of the list).
    DressedRowTicker* backdrops_ = nullptr;
    ProgressSpinner* refreshSpinner_ = nullptr;
    QHash<QString, WorldThreadsLine*> threads_;
    std::optional<QDateTime> lastLoad_;
    std::optional<QString> busy_;
    bool showing_ = false;
    bool reloadPending_ = false;
    bool refreshing_ = false;
    // A page failed: the window is not filled again until the reader or the feed moves on.
    bool fillHeld_ = false;
    int columns_ = 1;
};

}  // namespace zt
