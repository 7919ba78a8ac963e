#pragma once
// The folder commands of the chat list: a new folder (at most 50), the four entries of a folder's
// menu, deleting a folder alone or with its chats (owned chats deleted, joined ones left, one after
// another, 30 s each at most), adding chats to a folder from its sheet, and the two folder entries
// of a chat's hold menu. Every command ends quietly when the screen went away before a dialog
// answered; edits go to the folders service, which applies them at once and syncs them later.
//
//     ChatFolderActions actions(screen, folders, context);
//     co_await actions.createFolder();            // the app bar's "New folder"
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/folders/folder_dialogs.h"
#include "features/chat/domain/shared_chat.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat_list/presentation/chat_list_context.h"

namespace zt {

class AppLocalizations;
class ChatFoldersService;

class ChatFolderActions {
public:
    static constexpr qint64 kRemovalTimeoutMs = 30'000;

    ChatFolderActions(QWidget* screen, ChatFoldersService* folders, ChatListContext context);

    // The new folder's id, or nothing (limit reached, cancelled, screen gone).
    QCoro::Task<std::optional<QString>> createFolder();
    QCoro::Task<> onFolderAction(ChatFolder folder, FolderAction action, QList<Chat> all, QString userId);
    QCoro::Task<> deleteFolder(ChatFolder folder, QList<Chat> all, QString userId);
    QCoro::Task<> addChatsTo(ChatFolder folder, QList<Chat> all);
    // "Add to folder" always, "Remove from folder" when a folder lists the chat.
    QList<ChatRowAction> folderActionsFor(const Chat& chat, const ChatFolderSet& set);
    // The same for a chat whose folder (`current`, none when unfiled) the caller has looked up, in the
    // texts it has read once (a list of thousands of chats makes them at every rebuild, and finding
    // the texts walks the widget tree). The actions hold the chat's shared object, not a copy.
    QList<ChatRowAction> folderActionsFor(const SharedChat& chat, const std::optional<ChatFolder>& current,
                                          const AppLocalizations& texts);
    QCoro::Task<> chooseFolderFor(Chat chat, std::optional<ChatFolder> current);
    // Leaves or deletes one chat through the chats state holder: none when done, else why not.
    static QCoro::Task<std::optional<QString>> removeOne(ChatListContext context, Chat chat, QString userId);

    // Tests: the ids of new folders (default: random UUIDs).
    void setIdMaker(std::function<QString()> make) { newId_ = std::move(make); }

private:
    QPointer<QWidget> screen_;
    QPointer<ChatFoldersService> folders_;
    ChatListContext context_;
    std::function<QString()> newId_;
};

}  // namespace zt
