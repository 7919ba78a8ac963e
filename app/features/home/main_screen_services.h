#pragma once
// What the main navigation screen needs of the rest of the application, behind one interface:
// the signed-in user, the chats-tab count, the new-feature marks, the tab screens, and the steps
// of the signed-in start-up conversation (terms, tracking consent, AI and content choices, the
// username step, the first-run tour, the notification prompt). The composition root hands the
// screen an implementation wired to the registered services; tests hand it a fake.
//
// Every step has the behaviour of a service that is not registered by default: its presence test
// answers false, and its operation completes at once without showing anything. So the screen runs
// in any build, and a subsystem that arrives overrides only its own steps.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/navigation/app_tab.h"
#include "features/onboarding/tour_action.h"

class QWidget;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class FeatureDiscoveryService;

// The signed-in user as the auth state holds it.
struct SignedInUser {
    QString id;
    std::optional<QString> name;
    std::optional<QString> username;
    std::optional<QString> picture;

    bool operator==(const SignedInUser&) const = default;
};

// What a tab screen is built with.
struct TabBodyRequest {
    AppTab tab = AppTab::chats;
    // Whether its tab is the one shown (chats, world).
    bool selected = false;
    // The signed-in user's id (world).
    QString userId;
    // The sub-tab to open first: 0 friends, 1 requests, 2 blocked (friends).
    int friendsSubTab = 0;

    bool operator==(const TabBodyRequest&) const = default;
};

// A tab screen that wants to know when its tab is shown or hidden (its animations run only while
// it is shown).
class SelectableTab {
public:
    virtual ~SelectableTab();
    virtual void setTabSelected(bool selected) = 0;
};

class MainScreenServices : public QObject {
    Q_OBJECT

public:
    // Runs before the tour when the tour is due; the screen passes it to the tour.
    using BeforeTour = std::function<QCoro::Task<>(QWidget* context)>;

    explicit MainScreenServices(QObject* parent = nullptr);
    ~MainScreenServices() override;

    // The tab screen for a request; null: the tab's empty state (its screen does not exist yet).
    virtual QWidget* buildTabBody(const TabBodyRequest& request);

    // The signed-in user of the auth state; the last remembered account's id when the state has
    // none; nothing when nobody is known.
    virtual std::optional<SignedInUser> currentUser() const;
    // Asks the auth state holder to fetch the user again (after a username was saved).
    virtual void requestUserRefresh();
    // The preferences store (the world guidelines flag); null: the prompt is skipped.
    virtual prefs::Preferences* preferences() const;
    // The new-feature marks; null: no marks.
    virtual FeatureDiscoveryService* featureDiscovery() const;

    // Group chats with unread messages that count, plus unread direct messages, plus waiting
    // join requests. Emit `chatsTabCountChanged` whenever one of its sources changes.
    virtual int chatsTabCount() const;

    // Product analytics and the install funnel.
    virtual void reportScreen(AppScreen screen);
    virtual void reachSignedInStep();

    // The world guidelines dialog in its browse variant; completes when it has closed.
    virtual QCoro::Task<> showWorldGuidelines(QWidget* context);

    // The signed-in start-up steps, in the order the screen runs them.
    virtual bool hasNotificationPrompts() const;
    virtual void setNotificationPromptsReady(bool ready);
    virtual bool hasUsernameStep() const;
    virtual void warmUpUsernameStep(const QString& userId);
    virtual bool hasTermsGate() const;
    virtual QCoro::Task<> checkTerms(QString userId);
    virtual QCoro::Task<> untilTermsSettled();
    virtual bool hasTrackingConsent() const;
    virtual QCoro::Task<> askTrackingAfterSignIn();
    virtual bool hasAdMeasurement() const;
    virtual QCoro::Task<> refreshAdMeasurement();
    virtual QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget* context);
    virtual QCoro::Task<std::optional<TourAction>> showFirstRunTourIfDue(QWidget* context,
                                                                         BeforeTour beforeTour,
                                                                         QString userId);
    // `onSaved` runs when the user saved a username.
    virtual QCoro::Task<> showUsernameStepIfDue(QWidget* context, QString suggestedName,
                                                std::optional<QString> picture, QString userId,
                                                std::function<void()> onSaved);
    virtual QCoro::Task<> askContentFilterChoiceIfNeeded(QWidget* context);
    virtual QCoro::Task<> showNotificationsOffPromptIfDue(QWidget* context, QString userId);

    // What the tour's choices lead to besides a tab switch: the chat list's section (0 group
    // chats, 1 direct messages), and the requests that make the chat list start a new chat and
    // the characters list a new character.
    virtual void showChatSection(int section);
    virtual void requestNewChat();
    virtual void requestNewCharacter();

Q_SIGNALS:
    void chatsTabCountChanged();
};

}  // namespace zt
