#pragma once
// The jump to an author's last message: the reader picks a person or a character of the chat in a
// sheet, and the conversation moves to that author's newest message, the loaded ones first, else the
// one the service names.
//
//     co_await jumpToLastMessageOf(screen, chatId, entries, [&](const QString& id) { scrollTo(id); },
//                                  [&] { return messages.state().messages; }, JumpToAuthorSeams{...});

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/activity/chat_author.h"
#include "features/chat/domain/message.h"

class QLineEdit;
class QListWidget;
class QLabel;

namespace zt {

struct JumpAuthorEntry {
    ChatAuthor author;
    std::optional<QString> picture;        // a person's profile picture
    std::optional<QString> avatarImageId;  // a character's avatar image
};

// The newest loaded message of the author (messages oldest first) that is neither deleted nor a
// system line: by character id for a character, by user id for a person (so a person's lines as one
// of their characters count too).
std::optional<Message> latestLoadedBy(const QList<Message>& messages, const ChatAuthor& author);

// Who is asked and what is shown; the defaults are the sheet, and the top info notice.
struct JumpToAuthorSeams {
    std::function<QCoro::Task<std::optional<ChatAuthor>>(QWidget*, QList<JumpAuthorEntry>)> choose;
    // The author's newest message id in the chat per the service; none when they never wrote. Unset:
    // the jump cannot ask and says something went wrong.
    std::function<QCoro::Task<std::optional<QString>>(QString chatId, ChatAuthor author)> lastMessageId;
    std::function<void(QWidget*, const QString&)> notice;
};

QCoro::Task<> jumpToLastMessageOf(QWidget* context, QString chatId, QList<JumpAuthorEntry> entries,
                                  std::function<void(const QString& messageId)> onFound,
                                  std::function<QList<Message>()> loaded, JumpToAuthorSeams seams);

// The picker as a bottom sheet; the chosen author, none when dismissed.
QCoro::Task<std::optional<ChatAuthor>> showJumpToAuthorSheet(QWidget* context,
                                                             QList<JumpAuthorEntry> entries);

// The sheet's body: a title, a search field and the people and characters that match it.
class JumpToAuthorSheet : public QWidget {
    Q_OBJECT
public:
    explicit JumpToAuthorSheet(QList<JumpAuthorEntry> entries, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    // The rows shown: the headers' texts and the authors' names, in order.
    QStringList shownRows() const;

Q_SIGNALS:
    void chosen(const zt::ChatAuthor& author);

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void refill();

    QList<JumpAuthorEntry> entries_;
    QString query_;
    QLineEdit* search_ = nullptr;
    QListWidget* rows_ = nullptr;
    QLabel* none_ = nullptr;
};

}  // namespace zt
