/*
 * Keeps the messages of one tab and derives the entries it lists from them. load() asks the loader
 * for a page, merges the messages whose id is new and moves the cursor; wantsMore() then decides
 * from that cursor and the flags whether the next page is due. The first load has to be a fresh
 * one, since wantsMore() stays false without a cursor. items() is rebuilt from the held messages
 * on each call, so there is no second list to keep in step.
 */
#include "features/chat/presentation/media_history/media_history_tab.h"

#include <QLoggingCategory>
#include <QPointer>

#include "core/errors/app_exception.h"

Q_LOGGING_CATEGORY(lcMediaHistory, "zt.chat.media_history")

namespace zt {

using namespace Qt::Literals::StringLiterals;

MediaHistoryTabState::MediaHistoryTabState(MediaHistoryKind kind, Loader loader, QObject* parent)
    : QObject(parent), kind_(kind), loader_(std::move(loader)) {}

QCoro::Task<void> MediaHistoryTabState::load(bool fresh) {
    if (loading_) {
        co_return;
    }
    loading_ = true;
    failed_ = false;
    Q_EMIT changed();
    const std::optional<qint64> asked = fresh ? std::nullopt : cursor_;
    // The tab can be destroyed while its page is on the way. The guard is checked right after the
    // wait, and again in the catch, before a member is touched.
    const QPointer<MediaHistoryTabState> self(this);
    try {
        QCoro::Task<MediaHistoryPage> loading = loader_(kind_, asked, kPageSize);
        const MediaHistoryPage page = co_await std::move(loading);
        if (!self) {
            co_return;
        }
        // Clearing waits until the page has arrived, so a failed refresh keeps the old messages.
        // The ids go with them, or a message that comes again would be dropped as a repeat.
        if (fresh) {
            messages_.clear();
            ids_.clear();
        }
        int added = 0;
        for (const MessageModel& m : page.messages) {
            if (!ids_.contains(m.messageId)) {
                ids_.insert(m.messageId);
                messages_.append(m);
                ++added;
            }
        }
        cursor_ = page.nextBefore;
        // A page that brings nothing new and names the cursor it was asked with would be asked for
        // again and again: the paging ends there.
        if (!fresh && added == 0 && cursor_ && cursor_ == asked) {
            qCWarning(lcMediaHistory).noquote()
                << u"⚠️ Media history (%1) repeated its cursor %2; paging stops"_s
                       .arg(mediaHistoryKindName(kind_))
                       .arg(*cursor_);
            cursor_.reset();
        }
        loaded_ = true;
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        qCWarning(lcMediaHistory).noquote()
            << u"⚠️ Media history (%1) failed: %2"_s.arg(mediaHistoryKindName(kind_), failureText(error));
        failed_ = true;
    }
    loading_ = false;
    Q_EMIT changed();
}

// A failed tab does not ask again by scrolling: the flag holds until load() is called directly and
// resets it.
bool MediaHistoryTabState::wantsMore(double remainingBelow) const {
    return cursor_.has_value() && !loading_ && !failed_ && remainingBelow < kLoadAheadPx;
}

QList<MediaHistoryItem> MediaHistoryTabState::items() const {
    QList<MediaHistoryItem> out;
    for (const Message& m : messages_) {
        if (kind_ == MediaHistoryKind::links) {
            bool first = true;
            for (const MessageLink& l : linksIn(m)) {
                MediaHistoryItem item;
                item.message = m;
                item.shown = l.shown;
                item.link = l.uri;
                // The index counts links across the whole tab, so a link written twice in one
                // message still gets two keys. With two links in each message, the second message
                // starts at index 2.
                item.index = int(out.size());
                item.firstOfMessage = first;
                item.key = u"link-"_s + m.messageId + u'-' + QString::number(item.index);
                first = false;
                out.append(item);
            }
            continue;
        }
        for (const Attachment& a : m.attachments) {
            if (!mediaHistoryHolds(kind_, a.type)) {
                continue;
            }
            MediaHistoryItem item;
            item.message = m;
            item.attachment = a;
            item.key =
                (kind_ == MediaHistoryKind::media ? u"media-"_s : u"file-"_s) + m.messageId + u'-' + a.id;
            out.append(item);
        }
    }
    return out;
}

QString mediaHistorySizeText(qint64 bytes) {
    if (bytes < 1) {
        return {};
    }
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    // The unit is chosen before rounding, so 1048575 bytes read "1024.0 KB" and not "1.0 MB".
    if (bytes >= 1048576) {
        return QString::number(double(bytes) / 1048576, 'f', 1) + u" MB"_s;
    }
    return QString::number(double(bytes) / 1024, 'f', 1) + u" KB"_s;
}

QString mediaHistoryHost(const QUrl& link) {
    QString host = link.host();
    if (host.startsWith("www."_L1)) {
        host = host.mid(4);
    }
    return host;
}

}  // namespace zt
