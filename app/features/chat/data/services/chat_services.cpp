#include "features/chat/data/services/chat_services.h"

#include "features/chat/data/services/chat_repositories.h"
