/*
 * Holds the defaults that stand in until a subclass overrides them. The coroutines reach co_return
 * without awaiting anything, so a caller that awaits one goes on without a trip through the event
 * loop. One default has an effect: the screen report goes to the analytics.
 */
#include "features/home/main_screen_services.h"

#include "core/analytics/analytics.h"

namespace zt {

// Defined out of line, which gives compilers that use a key function a single file in which to
// emit the vtable.
SelectableTab::~SelectableTab() = default;

MainScreenServices::MainScreenServices(QObject* parent) : QObject(parent) {}
MainScreenServices::~MainScreenServices() = default;

QWidget* MainScreenServices::buildTabBody(const TabBodyRequest&) {
    return nullptr;
}
std::optional<SignedInUser> MainScreenServices::currentUser() const {
    return std::nullopt;
}
void MainScreenServices::requestUserRefresh() {}
prefs::Preferences* MainScreenServices::preferences() const {
    return nullptr;
}
FeatureDiscoveryService* MainScreenServices::featureDiscovery() const {
    return nullptr;
}
// The base count is constant, so nothing here emits chatsTabCountChanged.
int MainScreenServices::chatsTabCount() const {
    return 0;
}
// An override replaces this call, so it has to call the base or report the screen itself to keep
// the analytics.
void MainScreenServices::reportScreen(AppScreen screen) {
    Analytics::screen(screen);
}
void MainScreenServices::reachSignedInStep() {}
// The bare co_return makes the function a coroutine; without it the body would return no Task.
QCoro::Task<> MainScreenServices::showWorldGuidelines(QWidget*) {
    co_return;
}
bool MainScreenServices::hasNotificationPrompts() const {
    return false;
}
void MainScreenServices::setNotificationPromptsReady(bool) {}
bool MainScreenServices::hasUsernameStep() const {
    return false;
}
void MainScreenServices::warmUpUsernameStep(const QString&) {}
bool MainScreenServices::hasTermsGate() const {
    return false;
}
QCoro::Task<> MainScreenServices::checkTerms(QString) {
    co_return;
}
QCoro::Task<> MainScreenServices::untilTermsSettled() {
    co_return;
}
bool MainScreenServices::hasTrackingConsent() const {
    return false;
}
QCoro::Task<> MainScreenServices::askTrackingAfterSignIn() {
    co_return;
}
bool MainScreenServices::hasAdMeasurement() const {
    return false;
}
QCoro::Task<> MainScreenServices::refreshAdMeasurement() {
    co_return;
}
QCoro::Task<> MainScreenServices::askAiFeaturesChoiceIfNeeded(QWidget*) {
    co_return;
}
// The BeforeTour callback is dropped uncalled, since it belongs to a tour that is due.
QCoro::Task<std::optional<TourAction>> MainScreenServices::showFirstRunTourIfDue(QWidget*, BeforeTour,
                                                                                 QString) {
    co_return std::nullopt;
}
// Nothing is saved here, so onSaved does not run.
QCoro::Task<> MainScreenServices::showUsernameStepIfDue(QWidget*, QString, std::optional<QString>, QString,
                                                        std::function<void()>) {
    co_return;
}
QCoro::Task<> MainScreenServices::askContentFilterChoiceIfNeeded(QWidget*) {
    co_return;
}
QCoro::Task<> MainScreenServices::showNotificationsOffPromptIfDue(QWidget*, QString) {
    co_return;
}
void MainScreenServices::showChatSection(int) {}
void MainScreenServices::requestNewChat() {}
void MainScreenServices::requestNewCharacter() {}

}  // namespace zt
