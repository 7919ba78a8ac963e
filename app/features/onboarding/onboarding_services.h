#pragma once
// Onboarding and app-lifecycle services the shell builds and calls: age signals, the first-run
// tour, attribution, code-push updates and system shortcuts. On the desktop there are no age
// signals, no attribution and no code-push patches, and the system shortcuts send nothing.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/analytics/install_funnel.h"
#include "core/code_push/code_push_controller.h"
#include "core/code_push/code_push_prompt.h"
#include "core/services/shortcuts/system_shortcuts.h"
#include "features/onboarding/apple_ads_attribution.h"
#include "features/onboarding/data/tour_service.h"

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

}  // namespace zt
