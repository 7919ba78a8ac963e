#pragma once
// Credits, rewards, the theme shop, store purchases and advertisements as the shell builds, starts
// and resets them. On the desktop store purchases and advertisements are off: their starts complete
// at once. The balance, store purchases and advertisements live in core/services (credits_service.h,
// iap_service.h, ad_reward_service.h, ads/), the measurement in core/analytics, the rewards client in
// features/rewards, the theme shop in core/services/theme_shop_service.h.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/analytics/ad_measurement.h"
#include "core/services/ad_reward_service.h"
#include "core/services/ads/ads_availability.h"
#include "core/services/ads/petal_ads.h"
#include "core/services/credits_service.h"
#include "core/services/iap_service.h"
#include "core/services/theme_shop_service.h"
#include "core/theme/theme_catalog.h"
#include "core/utils/bool_notifier.h"
#include "features/rewards/rewards_service.h"
