#pragma once
// The folder menu and the dialogs and sheets that name, delete and choose folders. Each shows one
// surface over the screen of `context` and answers what the user chose; none changes folders or
// chats itself, except that the removal progress calls the removal it is given once per chat. The
// chat list drives them for chat folders, the characters list for character folders.
//
//     const std::optional<QString> name = co_await showFolderNameDialog(this, folder.name);
//     if (name) co_await folders.rename(folder.id, *name);
//
// Closing or cancelling answers nothing (false for the yes-or-no question). UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/alert_dialog.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_folders.h"

class QLineEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace zt {

class AppLocalizations;

// The entries of a folder's menu, in menu order.
enum class FolderAction { rename, moveUp, moveDown, delete_ };
enum class DeleteFolderChoice { folderOnly, withChats };

// What the choose-folder sheet answers when the user asked for a new folder.
inline constexpr const char* kNewFolderChoice = "__new_folder__";

// Fills `menu` with the four entries (all enabled, "Delete folder" in the error colour); each
// action's data is its FolderAction.
void folderMenuItems(QMenu* menu, const QWidget* context);

// The name dialog: "New folder"/"Create", or "Rename folder"/"Save" with an initial name. The
// confirm button is enabled only while the cleaned name (ChatFolderEdits::cleanName) is not empty.
class FolderNameDialog : public AppAlertDialog {
    Q_OBJECT
public:
    FolderNameDialog(const QString& initial, std::function<void(QString)> onConfirm, QWidget* context);
    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QString cleanedName() const;
    void confirm();

private:
    QLineEdit* field_;
    QPushButton* confirm_;
    std::function<void(QString)> onConfirm_;
};

QCoro::Task<std::optional<QString>> showFolderNameDialog(QWidget* context, QString initial = {});
// `joined` and `owned`: the folder's chats the user joined and owns.
QCoro::Task<std::optional<DeleteFolderChoice>> showDeleteFolderDialog(QWidget* context, ChatFolder folder,
                                                                      int joined, int owned);
QCoro::Task<bool> confirmDeleteFolderChats(QWidget* context, int joined, int owned);
// The label of the confirmation's button for these counts.
QString deleteFolderChatsAction(const AppLocalizations& texts, int joined, int owned);

// Removes one chat: nothing when it went, else a text saying why not.
using FolderChatRemoval = std::function<QCoro::Task<std::optional<QString>>(Chat)>;

// The progress dialog: cannot be dismissed; works through the chats one after another and closes
// itself at the end, answering the chats that were not removed (a thrown failure counts as one).
class FolderRemovalProgress : public AppAlertDialog {
    Q_OBJECT
public:
    FolderRemovalProgress(QList<Chat> chats, FolderChatRemoval remove,
                          std::function<void(QList<Chat>)> onDone, QWidget* context);
    int done() const { return done_; }
    QLabel* label() const { return label_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> work();
    void refresh();

    QList<Chat> chats_;
    FolderChatRemoval remove_;
    std::function<void(QList<Chat>)> onDone_;
    int done_ = 0;
    QList<Chat> failed_;
    bool started_ = false;
    QLabel* label_;
    QProgressBar* bar_;
};

QCoro::Task<QList<Chat>> runFolderChatRemoval(QWidget* context, QList<Chat> chats, FolderChatRemoval remove);

// Every folder but the current one, with its count (`countLabel`, by default "N chats") and, below
// 50 folders, a "New folder" entry answering kNewFolderChoice.
QCoro::Task<std::optional<QString>> showChooseFolderSheet(QWidget* context,
                                                          std::optional<QString> currentFolderId,
                                                          ChatFolderSet set,
                                                          std::function<QString(int)> countLabel = {});

}  // namespace zt
