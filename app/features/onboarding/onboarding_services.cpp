#include "features/onboarding/onboarding_services.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zt {}  // namespace zt
