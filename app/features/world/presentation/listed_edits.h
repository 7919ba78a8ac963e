#pragma once
// What the chat screens use of World listings (their least form until the World pages land): saving
// an edit of a chat that may be listed, the dialog of a refused character join, and the chat's
// listing settings section.
//
// The listing section's least form shows whether the chat is listed and its tagline, read-only.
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

class QLabel;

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

// The chat's World listing settings inside the chat settings. Least form: whether the chat is
// listed and its tagline, as plain text; the listing controls come with the World pages.
class DiscoverySettingsSection : public QWidget {
    Q_OBJECT

public:
    DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                             QWidget* parent = nullptr);
    void setChat(const Chat& chat);

private:
    Chat chat_;
    std::function<void(const Chat&)> onChanged_;
    QLabel* state_ = nullptr;
    class ZtSwitch* listed_ = nullptr;
};

}  // namespace zt
