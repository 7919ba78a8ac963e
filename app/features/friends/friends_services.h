#pragma once
// The friends layer's services as the shell builds, wires and resets them: the friends client with
// the blocked set, the family links and the direct chats.

#include "features/friends/data/direct_messages_service.h"
#include "features/friends/data/family_links.h"
#include "features/friends/data/friends_service.h"
