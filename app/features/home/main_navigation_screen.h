#pragma once
// The signed-in home: the five main tabs (chats, world, friends, characters, profile) in the
// adaptive frame (bottom bar, rail or sidebar by window width), the unread count on the chats
// tab, the new-feature dot on the profile tab, and, after the first frame, the signed-in start-up
// conversation in a fixed order: terms, tracking consent, AI and content choices, the username
// step, the first-run tour and the notification prompt.
//
// All five tab screens stay built while the screen exists; switching tabs keeps their state,
// except that `switchToTab` to the friends tab re-creates the friends screen on the asked sub-tab.
// Other code reaches the live screen through `globalKey()`.
//
//     MainNavigationScreen::globalKey()->switchToTab(2, 1);   // friends, requests

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <optional>

#include "core/navigation/app_tab.h"
#include "features/onboarding/tour_action.h"

class QStackedWidget;

namespace zt::async {
class Clock;
}

namespace zt {

class AdaptiveNavigation;
class MainScreenServices;
struct AdaptiveDestination;

// A process-wide integer value that tells its listeners when it changes.
class TabIndexNotifier : public QObject {
    Q_OBJECT

public:
    int value() const { return value_; }
    void setValue(int value);

Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

class MainNavigationScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr char kWorldGuidelinesShownKey[] = "world_browse_guidelines_shown";
    static constexpr char kThemesTabFeature[] = "themes.tab";
    static constexpr qint64 kTrackingWaitMs = 180'000;

    // `services` must outlive the screen.
    explicit MainNavigationScreen(MainScreenServices& services, QWidget* parent = nullptr);
    MainNavigationScreen(MainScreenServices& services, async::Clock& clock, QWidget* parent = nullptr);
    // Sets `currentTab` back to 0, unless a newer screen is the live one.
    ~MainNavigationScreen() override;

    // The live screen; null while none exists.
    static MainNavigationScreen* globalKey();
    // The visible tab's index while a screen exists, else 0.
    static TabIndexNotifier& currentTab();

    // Switches tabs from code; for the friends tab (2) it re-creates the friends screen on
    // `friendsSubTab` (0 friends, 1 requests, 2 blocked), also when it is already shown.
    void switchToTab(int index, int friendsSubTab = 0);
    // Carries out the first-run tour's final choice.
    void runTourAction(TourAction action);

    int currentIndex() const { return index_; }
    int friendsSubTab() const { return friendsSubTab_; }
    int friendsGeneration() const { return friendsGeneration_; }
    AdaptiveNavigation* frame() const { return frame_; }
    // The screen of a tab as it stands now (built first if the screen is shown and it is not yet).
    QWidget* tabBody(AppTab tab);
    // Whether the start-up conversation has run to its end.
    bool firstFrameDone() const { return firstFrameDone_; }

Q_SIGNALS:
    // The start-up conversation has ended (finished, or stopped because a step failed).
    void firstFrameEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tap handler of the frame.
    void select(int index);
    void selectTab(int index, bool fromCode, int friendsSubTab);
    void markSeen(int index);
    QCoro::Task<> worldGuidelinesPrompt();
    QCoro::Task<> firstFrame();
    QCoro::Task<> beforeTour(QWidget* context, std::shared_ptr<bool> ran);
    QList<AdaptiveDestination> destinations() const;
    void rebuildDestinations();
    QWidget* buildBody(AppTab tab);
    void replaceBody(AppTab tab);
    // Builds the tab's screen unless it is built already or the screen has not been shown yet.
    void ensureBody(AppTab tab);
    // Builds the screens of the tabs not on view, after the first frame with the selected one.
    void buildRemainingBodies();
    void tellSelection();

    MainScreenServices& services_;
    async::Clock& clock_;
    AdaptiveNavigation* frame_;
    QStackedWidget* stack_;
    int index_ = 0;
    int friendsSubTab_ = 0;
    int friendsGeneration_ = 0;
    bool published_ = false;
    bool destinationsDue_ = false;  // a rebuild of the buttons waits for the end of the turn
    bool firstFrameStarted_ = false;
    bool firstFrameDone_ = false;
    // Which tabs have their screen; the others hold an empty placeholder.
    std::array<bool, kAppTabCount> built_{};
    // The window whose first exposure is awaited before the other tabs are built.
    QPointer<QWindow> shownWindow_;
};

}  // namespace zt
