/*
 * Runs the folder commands of the chat list as coroutines that ask through a dialog or sheet,
 * check after the wait that what they need still exists, and then pass the edit to the folders
 * service. Creating a folder is awaited because a caller uses the new id next, while renames,
 * moves, deletions and filings are detached. Deleting a folder with its chats goes through
 * removeOne, which sends one request per chat and waits for its callback. The hold-menu entry for
 * filing leads to chooseFolderFor, which may itself call createFolder.
 */
#include "features/chat_list/presentation/chat_folder_actions.h"

#include <QUuid>
#include <memory>

#include "core/services/chat_folders_service.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/folders/add_to_folder_sheet.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ChatFolderActions::ChatFolderActions(QWidget* screen, ChatFoldersService* folders, ChatListContext context)
    : screen_(screen), folders_(folders), context_(std::move(context)) {
    // The id is made here and not by the service, so createFolder can return it without reading
    // anything back.
    newId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

QCoro::Task<std::optional<QString>> ChatFolderActions::createFolder() {
    if (!screen_ || !folders_) {
        co_return std::nullopt;
    }
    // This copy lives in the coroutine frame and turns null when the widget is destroyed. The
    // check after the dialog tests it before it reads folders_ through this object.
    const QPointer<QWidget> screen = screen_;
    // Checked before the dialog, so nobody types a name that cannot be used. With a limit of 50,
    // 49 folders still pass and 50 stop here.
    if (folders_->folders().folders.size() >= ChatFolderEdits::kMaxFolders) {
        showTopErrorSnackBar(
            screen, AppLocalizations::of(screen.data()).folderLimitReached(ChatFolderEdits::kMaxFolders));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> asking = showFolderNameDialog(screen);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || !screen || !folders_) {
        co_return std::nullopt;
    }
    const QString id = newId_();
    QCoro::Task<bool> creating = folders_->create(id, *name);
    // Awaited, not detached: chooseFolderFor files a chat under the returned id straight away, so
    // the creation has to be through first.
    co_await std::move(creating);
    co_return id;
}

// The arguments are taken by value because the coroutine frame must own them across the dialogs,
// long after the caller's own variables may be gone.
QCoro::Task<> ChatFolderActions::onFolderAction(ChatFolder folder, FolderAction action, QList<Chat> all,
                                                QString userId) {
    if (!screen_ || !folders_) {
        co_return;
    }
    // Stays -1 when the service no longer lists the folder. The list reference below is used up
    // before the first co_await, since the service may change its folders during a wait.
    int position = -1;
    const QList<ChatFolder>& folders = folders_->folders().folders;
    for (int i = 0; i < folders.size(); ++i) {
        if (folders.at(i).id == folder.id) {
            position = i;
        }
    }
    switch (action) {
        case FolderAction::rename: {
            QCoro::Task<std::optional<QString>> asking = showFolderNameDialog(screen_, folder.name);
            const std::optional<QString> name = co_await std::move(asking);
            if (name && screen_ && folders_) {
                async::detach(folders_->rename(folder.id, *name), u"ChatFolderRename"_s);
            }
            co_return;
        }
        case FolderAction::moveUp:
            // Stops both the first folder (0) and one that was not found (-1). A folder at
            // position 2 is moved to 1.
            if (position > 0) {
                async::detach(folders_->move(folder.id, position - 1), u"ChatFolderMove"_s);
            }
            co_return;
        case FolderAction::moveDown:
            // The service clamps: the last folder stays last.
            async::detach(folders_->move(folder.id, position + 1), u"ChatFolderMove"_s);
            co_return;
        case FolderAction::delete_: {
            QCoro::Task<> deleting = deleteFolder(folder, all, userId);
            co_await std::move(deleting);
            co_return;
        }
    }
}

// Asks up to two questions: first whether the folder goes alone or with its chats, then a
// confirmation for the chats. The chats are removed before the folder, so the folder's deletion
// can carry the number that really went.
QCoro::Task<> ChatFolderActions::deleteFolder(ChatFolder folder, QList<Chat> all, QString userId) {
    if (!screen_) {
        co_return;
    }
    const QPointer<QWidget> screen = screen_;
    const QSet<QString> ids(folder.chatIds.cbegin(), folder.chatIds.cend());
    QList<Chat> chats;
    int owned = 0;
    for (const Chat& chat : std::as_const(all)) {
        if (ids.contains(chat.id)) {
            chats.append(chat);
            // An empty user id owns nothing. This is the same test removeOne applies, so the
            // numbers in the dialogs match what is done: of 5 chats, 2 created by the user give
            // owned 2 and joined 3.
            owned += (!userId.isEmpty() && chat.createdBy == userId) ? 1 : 0;
        }
    }
    const int joined = int(chats.size()) - owned;
    QCoro::Task<std::optional<DeleteFolderChoice>> asking =
        showDeleteFolderDialog(screen, folder, joined, owned);
    const std::optional<DeleteFolderChoice> choice = co_await std::move(asking);
    if (!choice || !screen || !folders_) {
        co_return;
    }
    // The chats are not touched on this path, so the second confirmation is skipped.
    if (*choice == DeleteFolderChoice::folderOnly) {
        async::detach(folders_->delete_(folder.id), u"ChatFolderDelete"_s);
        co_return;
    }
    QCoro::Task<bool> confirming = confirmDeleteFolderChats(screen, joined, owned);
    const bool yes = co_await std::move(confirming);
    if (!yes || !screen) {
        co_return;
    }
    // The callback gets its own copy of the context, and removeOne is static, so the removals do
    // not reach into this object while they run.
    const ChatListContext context = context_;
    QCoro::Task<QList<Chat>> removing = runFolderChatRemoval(
        screen, chats, [context, userId](Chat chat) { return removeOne(context, std::move(chat), userId); });
    const QList<Chat> failed = co_await std::move(removing);
    if (folders_) {
        // The folder goes even when some chats could not be removed. The second argument counts
        // the removed ones: 5 chats with 1 failure pass 4.
        async::detach(folders_->delete_(folder.id, int(chats.size() - failed.size())), u"ChatFolderDelete"_s);
    }
    if (!failed.isEmpty() && screen) {
        showTopErrorSnackBar(screen,
                             AppLocalizations::of(screen.data()).folderChatsNotRemoved(failed.size()));
    }
}

// Turns a callback-style request into an awaitable result with three outcomes: nothing on success,
// "failed" when the callback reports an error, and "removing" plus the chat id when no answer came
// within kRemovalTimeoutMs.
QCoro::Task<std::optional<QString>> ChatFolderActions::removeOne(ChatListContext context, Chat chat,
                                                                 QString userId) {
    // Shared with the callback, which may still fire after the wait has timed out and this
    // coroutine has ended; the completer must be alive then.
    auto completer = std::make_shared<async::Completer<bool>>();
    async::SharedResult<bool> outcome = completer->result();
    // A null exception pointer means success, hence the negation.
    ChatDone done = [completer](std::exception_ptr failure) { completer->complete(!failure); };
    if (!userId.isEmpty() && chat.createdBy == userId) {
        context.send(ChatDeleteRequested{chat.id, done});
    } else {
        context.send(ChatLeaveRequested{chat.id, done});
    }
    // Closes the chat's pane as soon as the request is sent, without waiting for the outcome.
    ChatPaneController::instance().closeIf(chat.id);
    QCoro::Task<std::optional<bool>> waiting =
        async::waitAtMost(context.clockOrDefault(), kRemovalTimeoutMs, outcome);
    const std::optional<bool> ok = co_await std::move(waiting);
    // An empty optional is the timeout; a present false is a reported failure. The two must be
    // told apart before the value is read.
    if (!ok) {
        co_return u"removing "_s + chat.id;
    }
    if (!*ok) {
        co_return u"failed"_s;
    }
    co_return std::nullopt;
}

QCoro::Task<> ChatFolderActions::addChatsTo(ChatFolder folder, QList<Chat> all) {
    if (!screen_ || !folders_) {
        co_return;
    }
    const QPointer<QWidget> screen = screen_;
    QCoro::Task<std::optional<QStringList>> picking =
        showAddChatsToFolderSheet(screen, all, folder, folders_->folders());
    const std::optional<QStringList> ids = co_await std::move(picking);
    if (!ids || ids->isEmpty() || !screen || !folders_) {
        co_return;
    }
    async::detach(folders_->addChats(folder.id, *ids, u"sheet"_s), u"ChatFolderAdd"_s);
    // The guard matters because the call is a toggle: on a folder that is already open it would
    // hide the chats just added.
    if (folders_->isCollapsed(folder.id)) {
        folders_->toggleCollapsed(folder.id);
    }
}

// Looks up the chat's folder and the texts, then leaves the work to the overload below.
QList<ChatRowAction> ChatFolderActions::folderActionsFor(const Chat& chat, const ChatFolderSet& set) {
    if (!screen_ || !folders_) {
        return {};
    }
    return folderActionsFor(chat, set.folderOf(chat.id), AppLocalizations::of(screen_.data()));
}

QList<ChatRowAction> ChatFolderActions::folderActionsFor(const SharedChat& chat,
                                                         const std::optional<ChatFolder>& current,
                                                         const AppLocalizations& texts) {
    QList<ChatRowAction> actions;
    if (!screen_ || !folders_) {
        return actions;
    }
    // A raw pointer whose use is guarded by the screen alone, so this object must live at least as
    // long as the screen does.
    ChatFolderActions* self = this;
    const QPointer<QWidget> screen = screen_;
    actions.append(ChatRowAction{Glyph::driveFileMove, texts.addToFolder(),
                                 [self, screen, chat, current] {
                                     if (screen) {
                                         async::detach(self->chooseFolderFor(chat, current),
                                                       u"ChooseFolder"_s);
                                     }
                                 },
                                 u"folder"_s, &AppLocalizations::addToFolder});
    if (current) {
        // Unfiling needs no dialog, so the action holds just the service and the chat id, and
        // works without this object or the screen.
        const QPointer<ChatFoldersService> folders = folders_;
        const QString id = chat->id;
        actions.append(ChatRowAction{Glyph::folderOff, texts.removeFromFolder(),
                                     [folders, id] {
                                         if (folders) {
                                             async::detach(folders->removeChat(id), u"ChatFolderUnfile"_s);
                                         }
                                     },
                                     u"unfile"_s, &AppLocalizations::removeFromFolder});
    }
    return actions;
}

QCoro::Task<> ChatFolderActions::chooseFolderFor(Chat chat, std::optional<ChatFolder> current) {
    if (!screen_ || !folders_) {
        co_return;
    }
    const QPointer<QWidget> screen = screen_;
    QCoro::Task<std::optional<QString>> choosing = showChooseFolderSheet(
        screen, current ? std::optional<QString>(current->id) : std::nullopt, folders_->folders());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !screen || !folders_) {
        co_return;
    }
    QString target = *chosen;
    // The sheet answers with a folder id or with this marker for a new folder, which has to be
    // swapped for a real id before filing.
    if (target == QString::fromLatin1(kNewFolderChoice)) {
        QCoro::Task<std::optional<QString>> creating = createFolder();
        const std::optional<QString> made = co_await std::move(creating);
        // createFolder gives nothing when the limit is reached or the name dialog is cancelled;
        // the chat then stays where it was.
        if (!made || !folders_) {
            co_return;
        }
        target = *made;
    }
    async::detach(folders_->addChats(target, {chat.id}, u"sheet"_s), u"ChatFolderAdd"_s);
}

}  // namespace zt
