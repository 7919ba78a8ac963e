#pragma once
// What the chat screens use of World listings: saving an edit of a chat that may be listed, the
// dialog of a refused character join, and (through discovery_settings_section.h) the chat's listing
// settings section.
//
//     std::optional<Chat> saved = co_await saveListedEdit(this, offerMature, [=](auto settings) {
//         return repository.updateChat(chatId, updateWith(settings));
//     });
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"
#include "features/world/presentation/discovery_settings_section.h"

namespace zt {

// Calls `save` without settings and answers its chat. When the service refuses the text and the
// context is still shown, explains the refusal in the listing refusal dialog's edit form, offering to
// list the chat as 18+ when `offerMature` holds (the chat is listed and not mature) and the refusal
// needs 18+; when the user accepts that, calls `save` once more with {"mature": true}. A second
// refusal is explained without the offer. Declined, dismissed, refused twice or gone: none. Other
// failures reach the caller unchanged.
using ListedSave = std::function<QCoro::Task<Chat>(std::optional<QJsonObject> settings)>;
QCoro::Task<std::optional<Chat>> saveListedEdit(QWidget* context, bool offerMature, ListedSave save);

// Why a character may not join this chat (characterRefusalText), for one or several characters, worded
// for the chat's owner (who may make the chat 18+) or someone else. One button closes it.
QCoro::Task<> showCharacterRefusalDialog(QWidget* context, ContentRefusal refusal, bool createdChat,
                                         bool several);

}  // namespace zt
