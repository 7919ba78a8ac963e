#pragma once
// The World tab: the title bar with the filters button and the tab bar, the search field, and one
// feed tab per order (Hot, Upcoming while sessions are on, Recents, Random) over the user's filter.
//
//     auto* world = new WorldScreen(/*active=*/false, userId, WorldScreenServices::fromLocator());
//     world->setTabSelected(true);   // the main navigation shows the World tab
//
// The screen owns the signed-in user's DiscoveryFilterCubit (another user gets a fresh one with that
// user's stored filter). Typing in the search field sets the query 400 ms after the last change;
// clearing it sets "" at once. Turning the sessions feature on or off builds the tabs anew. F5
// refreshes the tab shown. Times come from the injectable clock. UI thread only.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/home/main_screen_services.h"
#include "features/world/presentation/discovery_filter_sheet.h"
#include "features/world/presentation/world_feed_tab.h"

class QStackedWidget;
class QHBoxLayout;
class QTabBar;
class QToolButton;

namespace zt {

class SearchField;
namespace prefs {
class Preferences;
}
namespace async {
class Timer;
}

struct WorldScreenServices {
    WorldFeedServices feed;
    ContentFilterService* contentFilter = nullptr;
    prefs::Preferences* preferences = nullptr;
    DiscoveryFilterSheetServices filterSheet;

    static WorldScreenServices fromLocator();
};

class WorldScreen : public QWidget, public SelectableTab {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 400;

    WorldScreen(bool active, std::optional<QString> userId, WorldScreenServices services,
                QWidget* parent = nullptr);
    ~WorldScreen() override;

    // Hot, then Upcoming while sessions are on, then Recents and Random.
    static QList<DiscoverSort> tabs(bool sessionsOn);

    void setTabSelected(bool selected) override;
    bool active() const { return active_; }

    DiscoveryFilterCubit& filters() { return *filters_; }
    QList<WorldFeedTab*> feedTabs() const { return tabs_; }
    WorldFeedTab* currentFeedTab() const;
    QTabBar* tabBar() const { return tabBar_; }
    SearchField* search() const { return search_; }
    QToolButton* filtersButton() const { return filtersButton_; }
    void selectTab(int index);
    // A change of the search text as typed.
    void searchChanged(const QString& text);
    // The filters button's press.
    void openFilters();
    // Whether the mature switch may be kept on for this screen's user.
    bool canShowMature() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The screen's widgets read the catalogue and the theme from above: they are made once it has a
    // parent that gives them (the main screen makes its tabs before putting them in place).
    void buildWhenPlaced();
    void build();
    void buildTabs();
    void tellShowing();
    void syncFiltersButton();

    bool active_;
    std::optional<QString> userId_;
    WorldScreenServices services_;
    std::unique_ptr<DiscoveryFilterCubit> filters_;
    std::unique_ptr<async::Timer> debounce_;
    QString pendingQuery_;
    QTabBar* tabBar_ = nullptr;
    QHBoxLayout* tabRow_ = nullptr;  // the stretches either side of the tabs
    QStackedWidget* pages_ = nullptr;
    SearchField* search_ = nullptr;
    QToolButton* filtersButton_ = nullptr;
    QWidget* content_ = nullptr;
    QList<WorldFeedTab*> tabs_;
    bool activeFilters_ = false;
    bool built_ = false;
};

}  // namespace zt
