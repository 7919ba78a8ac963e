#pragma once
// Where the profile tab's rows and buttons lead, each opened on the navigator of `context` and
// completing when its page is closed; the tour from the profile and its choice carried out on the
// main screen.

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/onboarding/tour_action.h"

class QWidget;

namespace zt {

class AppIconService;
class LocaleCubit;
enum class ProfileDestination;

QCoro::Task<void> openProfileDestination(QWidget* context, ProfileDestination where, LocaleCubit* locale,
                                         AppIconService* icons);
// The first-run tour from the profile ("profile"), with its AI page while AI features are on.
QCoro::Task<std::optional<TourAction>> showProfileTour(QWidget* context);
// Carries the tour's choice out on the main screen while one exists.
void runTourActionOnMainScreen(TourAction action);

}  // namespace zt
