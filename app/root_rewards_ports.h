#pragma once
// The routing ports of invitations and earning credits, answered by RewardsService: keeping and
// claiming an invite code, its refusal texts, the invite sign-up page with the code's offer, the
// "invite-only-new" dialog, the earn page and the rewards refresh.

#include <functional>

#include "features/auth/presentation/auth_screens.h"
#include "root_routing.h"

namespace zt {

class CreditsService;
class LocalizationScope;
class Navigator;
class RewardsService;

struct RewardsPortsContext {
    RewardsService* rewards = nullptr;
    CreditsService* credits = nullptr;
    LocalizationScope* localization = nullptr;
    std::function<Navigator*()> navigator;  // the root navigator; null while there is none
    std::function<bool()> signedIn;
    std::function<AuthScreenServices()> authServices;
};

// Fills the invite and earn ports; without a rewards service they stay empty.
void fillRewardsPorts(RoutingPorts& ports, RewardsPortsContext context);

}  // namespace zt
