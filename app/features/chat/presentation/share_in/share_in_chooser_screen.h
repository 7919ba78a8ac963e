#pragma once
// The page on which the user picks the chat that shared-in pictures go to: the pictures, a search
// field and the chats that can receive them. Closing it without a tap gives no chat.
//
//     std::optional<Chat> chat = co_await showShareInChooser(rootNavigator, &pending, sources);
//
// The page follows its inputs while it is open: a second share replaces the pictures at once, and
// the chat list, the direct chats and the archive marks rebuild the list.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"

class QLabel;
class QToolButton;

namespace zt {

class AppLocalizations;
class ChatRowPictures;
class Navigator;
class PaintedList;
class PaintedListModel;
class ProgressSpinner;
class SearchField;
class ShareInPending;

// Which chats are offered, newest activity first: the group chats (archived ones only while
// searching), the direct chats that are not hidden and whose facts do not forbid messaging, and,
// with a query, those whose shown title matches it.
QList<Chat> shareInDestinations(const QSet<QString>& archived, const QList<Chat>& chats,
                                const QList<Chat>& directChats, const QString& query,
                                const std::function<QString(const Chat&)>& titleOf);

// What the chooser reads, as the shell gives it.
struct ShareInChooserSources {
    std::function<QString()> userId;  // "" when none
    std::function<QList<Chat>()> chats;
    std::function<bool()> loading;  // the chat list holds nothing and is still loading
    std::function<QList<Chat>()> directChats;
    std::function<QSet<QString>()> archived;
    // The thread title of a chat shown as a thread of another listed chat.
    std::function<std::optional<QString>(const Chat&, const AppLocalizations&)> threadTitle;
    // Connects `onChange` to every change of the inputs above.
    std::function<QList<QMetaObject::Connection>(std::function<void()> onChange)> changes;
};

class ShareInChooserScreen final : public QWidget {
    Q_OBJECT

public:
    ShareInChooserScreen(ShareInPending* files, ShareInChooserSources sources, QWidget* parent = nullptr);
    ~ShareInChooserScreen() override;

    // The shown title: a direct chat's other member (cleaned, "Unknown User" for an id or nothing),
    // a thread's title, else the chat's title.
    QString titleOf(const Chat& chat) const;
    // The picture its row shows: the chat's thumbnail, a direct chat's other member's picture, or "".
    QString pictureOf(const Chat& chat) const;
    const QList<Chat>& offered() const { return offered_; }
    SearchField* search() const { return search_; }
    PaintedList* list() const { return list_; }
    QWidget* preview() const { return preview_; }
    QLabel* emptyText() const { return empty_; }
    ProgressSpinner* spinner() const { return spinner_; }
    void setQuery(const QString& query);
    void choose(const Chat& chat);

Q_SIGNALS:
    void chosen(const zt::Chat& chat);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    void rebuild();
    void rebuildPreview();

    ShareInPending* files_;
    ShareInChooserSources sources_;
    QString query_;
    QList<Chat> offered_;
    QWidget* preview_ = nullptr;
    SearchField* search_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QToolButton* close_ = nullptr;
    ChatRowPictures* pictures_ = nullptr;
    QList<QMetaObject::Connection> listening_;
};

// Pushes the chooser as the full-window page "share_in_chooser"; the chat tapped, or none.
QCoro::Task<std::optional<Chat>> showShareInChooser(Navigator* navigator, ShareInPending* files,
                                                    ShareInChooserSources sources);

}  // namespace zt
