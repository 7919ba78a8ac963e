#pragma once
// The saves of a chat's own fields that go through the listing check (saveListedEdit). Each runs
// again with the settings it is handed, so a retry after a refusal sends the same change once more
// with {"mature": true}.
//
//     ChatUpdate update;
//     update.selectedBackgroundIndex = index;
//     const std::optional<Chat> saved =
//         co_await saveListedEdit(this, offerMature, chatUpdateSave(repository, chatId, update));
//
// Without a repository a save fails (std::runtime_error); every other failure reaches the caller as
// it is. UI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/services/chat_service.h"
#include "core/utils/picked_file.h"
#include "features/world/presentation/listed_edits.h"

namespace zt {

class ChatRepository;

// Sends `update` with the settings handed; answers the chat as the service returns it.
ListedSave chatUpdateSave(ChatRepository* repository, QString chatId, ChatUpdate update);
// Uploads the pictures with the settings handed; answers a chat with only its id, as the upload
// answers none.
ListedSave chatImagesSave(ChatRepository* repository, QString chatId,
                          QList<std::optional<PickedFile>> backgrounds, QStringList existingBackgroundImages,
                          std::optional<PickedFile> thumbnail);

}  // namespace zt
