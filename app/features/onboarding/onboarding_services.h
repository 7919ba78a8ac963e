#pragma once
// Onboarding and app-lifecycle services the shell builds and calls: age signals, the first-run
// tour, attribution, code-push updates and system shortcuts. On the desktop
// there are no age signals, no attribution, no code-push patches and no system shortcuts: their
// calls complete at once. Until the onboarding layer fills the rest in no tour is due.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/analytics/install_funnel.h"
#include "features/onboarding/apple_ads_attribution.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class ContentFilterService;
class HttpService;

// A source of the store's age signals.
class AgeSignalsSource {
public:
    virtual ~AgeSignalsSource();
};

class AgeSignalsPlatform {
public:
    AgeSignalsPlatform() = delete;
    // The age-signal source of this device: none on the desktop.
    static std::unique_ptr<AgeSignalsSource> forThisDevice() { return nullptr; }
};

class AgeSignalsService {
public:
    using Test = std::function<bool()>;

    AgeSignalsService(prefs::Preferences&, ContentFilterService&, std::unique_ptr<AgeSignalsSource> source,
                      async::Clock&, Test promptGate);
    ~AgeSignalsService();

    // With no source nothing is known, so nothing is restored.
    void init() {}
    void refresh() {}
    bool moment() const { return momentHook_ && momentHook_(); }
    void setMomentHook(Test test) { momentHook_ = std::move(test); }

private:
    std::unique_ptr<AgeSignalsSource> source_;
    Test promptGate_;
    Test momentHook_;
};

class HttpTourApi {
public:
    HttpTourApi(HttpService&, QString) {}
};

class TourService {
public:
    TourService(std::unique_ptr<HttpTourApi> api, prefs::Preferences&);
    ~TourService();

private:
    std::unique_ptr<HttpTourApi> api_;
};

// The account groups the identity token claims ("cognito:groups"); empty when it claims none or
// cannot be read.
QStringList idTokenGroups(const QString& idToken);

// Where code-push patches come from: none in the desktop build.
class CodePushUpdater {
public:
    virtual ~CodePushUpdater();
};

std::unique_ptr<CodePushUpdater> codePushUpdaterForThisBuild();

class CodePushController {
public:
    using AccountGroups = std::function<QCoro::Task<std::optional<QStringList>>()>;

    CodePushController(AccountGroups groups, prefs::Preferences&, QString versionText,
                       std::unique_ptr<CodePushUpdater> updater);
    ~CodePushController();

    const QString& versionText() const { return versionText_; }
    void started() {}
    void resumed() {}
    // Re-checks after a sign-in change.
    void accountChanged() {}
    void dispose() {}

private:
    AccountGroups groups_;
    QString versionText_;
    std::unique_ptr<CodePushUpdater> updater_;
};

class CodePushPrompt {
public:
    using CalmTest = std::function<bool()>;
    CodePushPrompt(CodePushController& controller, CalmTest calm, qint64 retryMs);

    qint64 retryMs() const { return retryMs_; }
    void start() {}
    void maybeShow() {}
    void dispose() {}

private:
    CalmTest calm_;
    qint64 retryMs_;
};

// Publishes chats and characters to the system's shortcuts; the desktop has none.
class SystemShortcutsCoordinator {
public:
    void start() {}
    void signedOut() {}
    void stop() {}
};

}  // namespace zt
