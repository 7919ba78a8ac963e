#pragma once
// One tab of a chat's media history: the pages loaded so far (in the service's order), the cursor
// of the next older page, and the items the tab lists from them.
//
//     MediaHistoryTabState tab(MediaHistoryKind::files, loader);
//     co_await tab.load(true);              // from the newest
//     if (tab.wantsMore(remainingBelow)) co_await tab.load(false);
//     for (const MediaHistoryItem& item : tab.items()) ...
//
// - A load that starts while another runs is dropped; a fresh load replaces the messages, a further
//   one appends only messages not held yet (a repeat within the page too).
// - A failed load keeps what was loaded and marks the tab failed.
// - A page that adds no new message and names the cursor it was asked with ends the paging: a
//   service that repeats its cursor is not asked for the same page for ever.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "features/chat/data/media_history.h"

namespace zt {

// One entry of a tab: an attachment of a message (media, files) or a link of its text (links).
struct MediaHistoryItem {
    Message message;
    std::optional<Attachment> attachment;
    QString shown;  // links: the text the link was written as
    QUrl link;
    int index = 0;  // links: the row's position in the tab
    bool firstOfMessage = true;
    QString key;  // "media-<message>-<attachment>", "link-<message>-<index>", "file-<message>-<attachment>"
};

class MediaHistoryTabState : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<MediaHistoryPage>(MediaHistoryKind kind,
                                                               std::optional<qint64> before, int limit)>;
    static constexpr int kPageSize = 30;
    static constexpr double kLoadAheadPx = 600;

    MediaHistoryTabState(MediaHistoryKind kind, Loader loader, QObject* parent = nullptr);

    QCoro::Task<void> load(bool fresh);
    // Whether a further page should load with `remainingBelow` px of content under the view.
    bool wantsMore(double remainingBelow) const;

    MediaHistoryKind kind() const { return kind_; }
    const QList<Message>& messages() const { return messages_; }
    std::optional<qint64> cursor() const { return cursor_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    bool failed() const { return failed_; }
    QList<MediaHistoryItem> items() const;

Q_SIGNALS:
    void changed();

private:
    MediaHistoryKind kind_;
    Loader loader_;
    QList<Message> messages_;
    QSet<QString> ids_;
    std::optional<qint64> cursor_;
    bool loading_ = false;
    bool loaded_ = false;
    bool failed_ = false;
};

// "1023 B", "1.0 KB", "1.0 MB"; empty below 1 byte.
QString mediaHistorySizeText(qint64 bytes);
// The host of a link without a leading "www.".
QString mediaHistoryHost(const QUrl& link);

}  // namespace zt
