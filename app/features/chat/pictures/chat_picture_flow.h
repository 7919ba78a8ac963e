#pragma once
// The two ways to order an AI picture: "Picture this" (a picture of one of the user's own messages,
// attached under it for everyone) and "Create a picture" (a described scene the composer sends).
//
//     if (canPictureMessage(message, me) && !ChatPictureJobs::instance().isPainting(message.messageId))
//         menu.add(l10n.chatPicturePictureThis(), [=] { detach(pictureThis(this, bloc, message)); });
//     std::optional<Attachment> made = co_await showCreatePictureSheet(this, chatId);
//
// Contract:
// - Both start with the AI consent gate; a request runs through `runChatPicture`: one request id for
//   at most three sends (one more after the not-enough-credits dialog bought credits, one more after
//   a confirmed new price); a second shortage or price change of the same run is passed on, and a
//   declined dialog ends the run with none.
// - A successful answer's balance is applied to the credits service; an answer without a balance
//   makes the balance unknown (the next read asks the service) instead of 0.
// - "Picture this" keeps a painting job under the message until the messages state holder reveals
//   the picture or the flow stops it (declined, failed, or the conversation no longer open); the
//   cached message gets the picture in every case the picture arrived. Failures show one top banner.
// - The dialogs and the sheet are replaceable (`ChatPictureDialogs`) for tests. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/message.h"
#include "features/chat/pictures/chat_picture_client.h"

class QWidget;

namespace zt {

class MessagesBloc;

bool canPictureMessage(const Message& message, const std::optional<QString>& userId);
bool hasGeneratedPicture(const Message& message);
// Every attachment whose id differs from the new one, in order, then the new one.
QList<Attachment> withAttachment(const QList<Attachment>& attachments, const Attachment& fresh);

// What the flow shows; each defaults to the real dialog.
struct ChatPictureDialogs {
    std::function<QCoro::Task<bool>(QWidget*)> consent;
    std::function<QCoro::Task<bool>(QWidget*, int needed)> insufficientCredits;
    std::function<QCoro::Task<bool>(QWidget*, int price)> confirmNewPrice;
    // The sheet for a message: the request to run, or none when closed.
    std::function<QCoro::Task<std::optional<ChatPictureRequest>>(QWidget*, QString chatId,
                                                                 std::shared_ptr<ChatPictureClient>, Message)>
        sheetForMessage;
    // The picture client of a "Picture this" (ChatPictureClient::instance by default).
    std::function<std::shared_ptr<ChatPictureClient>()> client;

    static ChatPictureDialogs& current();
    static ChatPictureDialogs defaults();
};

QCoro::Task<bool> confirmChatPicturePrice(QWidget* context, int price);

QCoro::Task<std::optional<ChatPictureResult>> runChatPicture(
    QWidget* context, ChatPictureClient& client, ChatPictureRequest request,
    std::function<void(ChatPictureTier, int)> onNewPrice = {});

QCoro::Task<void> pictureThis(QWidget* context, MessagesBloc* bloc, Message message);
QCoro::Task<std::optional<Attachment>> showCreatePictureSheet(QWidget* context, QString chatId);

}  // namespace zt
