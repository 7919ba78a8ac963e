#pragma once
// Custom emojis and GIF search as the shell builds, loads and resets them: the emoji service, its
// repository and state holder, and the GIF service with its repository.

#include "core/services/emoji_service.h"
#include "core/services/gif_service.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/data/gif_repository.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
