#pragma once
// The games service and the service's games offer, as the shell registers them.

#include "features/games/data/games_offered.h"
#include "features/games/data/games_service.h"
