#pragma once
// What the main screen asks of the application, answered from the root's state holders and the
// registered services. Steps whose services this build does not have keep the screen's defaults.

#include <functional>

#include "features/home/main_screen_services.h"

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class LocaleCubit;
class MainNavigationScreen;

class RootMainScreenServices final : public MainScreenServices {
    Q_OBJECT
public:
    RootMainScreenServices(locator::Locator& registry, AuthBloc& auth, QObject* parent = nullptr);

    std::optional<SignedInUser> currentUser() const override;
    void requestUserRefresh() override;
    prefs::Preferences* preferences() const override;
    FeatureDiscoveryService* featureDiscovery() const override;
    int chatsTabCount() const override;
    QWidget* buildTabBody(const TabBodyRequest& request) override;
    // The browse variant of the World guidelines.
    QCoro::Task<> showWorldGuidelines(QWidget* context) override;
    // What the chats tab shows.
    void setChatsTab(std::function<QWidget*()> build) { chatsTab_ = std::move(build); }
    // The language holder the profile tab's language row follows and sets.
    void setLocale(LocaleCubit* locale) { locale_ = locale; }
    bool hasNotificationPrompts() const override;
    void setNotificationPromptsReady(bool ready) override;
    QCoro::Task<> showNotificationsOffPromptIfDue(QWidget* context, QString userId) override;
    bool hasTermsGate() const override;
    QCoro::Task<> checkTerms(QString userId) override;
    QCoro::Task<> untilTermsSettled() override;
    bool hasUsernameStep() const override;
    void warmUpUsernameStep(const QString& userId) override;
    // The tour once per account (TourService), with the AI page while AI features are on.
    QCoro::Task<std::optional<TourAction>> showFirstRunTourIfDue(QWidget* context, BeforeTour beforeTour,
                                                                 QString userId) override;
    // The one-time username step, saving through ProfileService.updateUsername.
    QCoro::Task<> showUsernameStepIfDue(QWidget* context, QString suggestedName,
                                        std::optional<QString> picture, QString userId,
                                        std::function<void()> onSaved) override;
    QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget* context) override;
    QCoro::Task<> askContentFilterChoiceIfNeeded(QWidget* context) override;
    void reachSignedInStep() override;
    bool hasTrackingConsent() const override;
    QCoro::Task<> askTrackingAfterSignIn() override;
    bool hasAdMeasurement() const override;
    QCoro::Task<> refreshAdMeasurement() override;
    // The tour's requests: the chats tab's section, and a new chat from a shown chat list.
    void showChatSection(int section) override;
    void requestNewChat() override;
    // Raises the characters list's new-character requests (the tour switched to its tab).
    void requestNewCharacter() override;

private:
    locator::Locator& registry_;
    AuthBloc& auth_;
    std::function<QWidget*()> chatsTab_;
    LocaleCubit* locale_ = nullptr;
};

// The main screen's start-up conversation holds the permission prompts back while it runs; however
// it ends (also with a failing step) they are allowed again, so one failure cannot silence every
// later prompt. Only a screen that went away mid-way leaves them held.
void releasePromptsWhenFirstFrameEnds(MainNavigationScreen& screen, MainScreenServices& services);

}  // namespace zt
