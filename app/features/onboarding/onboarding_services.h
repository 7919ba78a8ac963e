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

#include "core/age_signals/age_signals_service.h"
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
