#include "features/onboarding/onboarding_services.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zt {

AgeSignalsSource::~AgeSignalsSource() = default;

AgeSignalsService::AgeSignalsService(prefs::Preferences&, ContentFilterService&,
                                     std::unique_ptr<AgeSignalsSource> source, async::Clock&, Test promptGate)
    : source_(std::move(source)), promptGate_(std::move(promptGate)) {}

AgeSignalsService::~AgeSignalsService() = default;

}  // namespace zt
