#pragma once
// Picking several items at once to put into one folder: a searchable sheet of the items the folder
// does not hold yet, each with a tick box, answering the ticked ids in the order they were ticked.
// Generic over pick items (the characters list fills it with characters); `chatPickItems` makes the
// items of chats, newest activity first, and the create-chat screen's copy-from sheet uses them too.
//
//     const std::optional<QStringList> ids = co_await showAddChatsToFolderSheet(this, allChats, folder, set);
//     if (ids && !ids->isEmpty()) co_await folders.addChats(folder.id, *ids, u"sheet"_s);
//
// Ticks survive any search: a ticked item hidden by the query stays ticked and counted. The sheet
// changes nothing itself. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/theme/zt_tokens.h"
#include "core/widgets/folders/folder_pick_item.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_folders.h"

class QPushButton;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class SearchField;

class AddToFolderSheet : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString searchHint;
        QString nothingLeft;  // every item is already in the folder
        QString noMatch;
    };
    AddToFolderSheet(ChatFolder folder, QList<FolderPickItem> items, ChatFolderSet set, Texts texts,
                     QWidget* context);

    // The items offered (made once: those the folder does not hold, in item order).
    const QList<FolderPickItem>& candidates() const { return candidates_; }
    // Those the search shows now.
    QList<FolderPickItem> shown() const;
    const QStringList& selected() const { return selected_; }
    void setQuery(const QString& query);
    // Ticks or unticks `id` (appended at the end when ticked).
    void toggle(const QString& id);
    QPushButton* confirmButton() const { return confirm_; }
    SearchField* searchField() const { return search_; }

private:
    void rebuild();

    ChatFolder folder_;
    ChatFolderSet set_;
    Texts texts_;
    QList<FolderPickItem> candidates_;
    QStringList selected_;
    QString query_;
    SearchField* search_;
    QWidget* list_;
    QVBoxLayout* rows_;
    QPushButton* confirm_;
    const AppLocalizations* l10n_ = nullptr;
    ZtTokens tokens_;
};

QCoro::Task<std::optional<QStringList>> showAddToFolderSheet(QWidget* context, ChatFolder folder,
                                                             ChatFolderSet set, QList<FolderPickItem> items,
                                                             AddToFolderSheet::Texts texts);
QCoro::Task<std::optional<QStringList>> showAddChatsToFolderSheet(QWidget* context, QList<Chat> chats,
                                                                  ChatFolder folder, ChatFolderSet set);

// The pick items of chats, newest activity (last message, else last change) first; an item matches
// a query found in the title, else the owner's name, else the description.
QList<FolderPickItem> chatPickItems(const QList<Chat>& chats);

}  // namespace zt
