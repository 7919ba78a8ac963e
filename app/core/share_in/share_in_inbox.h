#pragma once
// Files shared into the app from outside, waiting for the chat they were shared to. The chat's
// composer takes them (and so removes them) after its first frame and whenever the inbox changes.
//
//     ShareInInbox::instance().put(chatId, files);      // the share-in entry point
//     std::optional<QList<PastedFile>> mine = ShareInInbox::instance().take(chatId);

#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

#include "core/share_in/pasted_file.h"

namespace zt {

class ShareInInbox : public QObject {
    Q_OBJECT
public:
    static ShareInInbox& instance();

    // Adds files for a chat, after any already waiting there.
    void put(const QString& chatId, const QList<PastedFile>& files);
    // Removes and returns the chat's files; none when there are none.
    std::optional<QList<PastedFile>> take(const QString& chatId);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QList<PastedFile>> files_;
};

}  // namespace zt
