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

class QLabel;
class QScrollArea;

namespace zt {

class MediaService;
class SearchField;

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
    // Where the sheet's character avatars resolve their pictures; none: their initials.
    MediaService* media = nullptr;
};

QCoro::Task<> jumpToLastMessageOf(QWidget* context, QString chatId, QList<JumpAuthorEntry> entries,
                                  std::function<void(const QString& messageId)> onFound,
                                  std::function<QList<Message>()> loaded, JumpToAuthorSeams seams);

// The picker as a bottom sheet; the chosen author, none when dismissed.
QCoro::Task<std::optional<ChatAuthor>> showJumpToAuthorSheet(QWidget* context, QList<JumpAuthorEntry> entries,
                                                             MediaService* media = nullptr);

// The sheet's body: a title, a search field and the people and characters that match it.
class JumpToAuthorSheet : public QWidget {
    Q_OBJECT
public:
    explicit JumpToAuthorSheet(QList<JumpAuthorEntry> entries, QWidget* parent = nullptr,
                               MediaService* media = nullptr);

    void setQuery(const QString& query);
    // The rows shown: the headers' texts and the authors' names, in order.
    QStringList shownRows() const;

    // As tall as the content, at most 80 % of the window; the rows scroll past that.
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void chosen(const zt::ChatAuthor& author);

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void refill();
    int capped(int height) const;
    static QWidget* header(const QString& text, bool characters, QWidget* parent);
    QWidget* row(const JumpAuthorEntry& entry, int index, QWidget* parent);

    QList<JumpAuthorEntry> entries_;
    MediaService* media_ = nullptr;
    QString query_;
    QStringList shown_;
    SearchField* search_ = nullptr;
    QScrollArea* area_ = nullptr;
    QLabel* none_ = nullptr;
};

}  // namespace zt
