/*
 * Makes the callbacks that a listing check runs, and may run again, to store a chat's changed
 * fields or pictures. Both capture their arguments by value, so a second run sends the same change
 * with only the settings differing.
 */
#include "features/chat/presentation/settings/listed_chat_saves.h"

#include <stdexcept>

#include "features/chat/data/repositories/chat_repository.h"

namespace zt {

ListedSave chatUpdateSave(ChatRepository* repository, QString chatId, ChatUpdate update) {
    return [repository, chatId, update](std::optional<QJsonObject> settings) -> QCoro::Task<Chat> {
        if (!repository) {
            throw std::runtime_error("no chat repository");
        }
        ChatUpdate sent = update;
        // The handed settings replace any that the update carried, even when they are nullopt; the
        // captured update itself stays as it was for the next run.
        sent.settings = settings;
        Chat chat = co_await repository->updateChat(chatId, sent);
        co_return chat;
    };
}

ListedSave chatImagesSave(ChatRepository* repository, QString chatId,
                          QList<std::optional<PickedFile>> backgrounds, QStringList existingBackgroundImages,
                          std::optional<PickedFile> thumbnail) {
    return [repository, chatId, backgrounds, existingBackgroundImages,
            thumbnail](std::optional<QJsonObject> settings) -> QCoro::Task<Chat> {
        if (!repository) {
            throw std::runtime_error("no chat repository");
        }
        QCoro::Task<void> uploading =
            repository->uploadChatImages(chatId, settings, backgrounds, existingBackgroundImages, thumbnail);
        co_await std::move(uploading);
        Chat done;
        // chatId is read from the closure after the wait, so the ListedSave must outlive the task
        // it returned.
        done.id = chatId;
        co_return done;
    };
}

}  // namespace zt
