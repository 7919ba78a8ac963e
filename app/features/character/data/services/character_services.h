#pragma once
// The characters' service and repository and the character folders, as the composition root registers
// them. The service and the repository live in their own headers.

#include <memory>

#include "features/character/data/services/character_repository.h"
#include "features/character/data/services/character_service.h"
#include "features/chat/data/services/chat_services.h"

namespace zt {

// The folders of characters: the folder service of chats over the character-folder interface,
// registered as a type of its own.
class CharacterFoldersService final : public ChatFoldersService {
    Q_OBJECT
public:
    CharacterFoldersService(std::unique_ptr<ChatFoldersApi> api, prefs::Preferences& preferences,
                            QObject* parent = nullptr)
        : ChatFoldersService(Kind::characters, std::move(api), preferences, parent) {}
};

}  // namespace zt
