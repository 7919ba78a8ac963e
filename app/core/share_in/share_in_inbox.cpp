/*
 * Keeps files per chat in memory until they are taken, emitting changed on each non-empty put.
 */
#include "core/share_in/share_in_inbox.h"

namespace zt {

ShareInInbox& ShareInInbox::instance() {
    // Allocated once and not deleted, so it stays usable during static destruction at exit.
    static ShareInInbox* inbox = new ShareInInbox;
    return *inbox;
}

void ShareInInbox::put(const QString& chatId, const QList<PastedFile>& files) {
    if (files.isEmpty()) {
        return;
    }
    files_[chatId].append(files);
    Q_EMIT changed();
}

std::optional<QList<PastedFile>> ShareInInbox::take(const QString& chatId) {
    const auto it = files_.find(chatId);
    if (it == files_.end() || it->isEmpty()) {
        return std::nullopt;
    }
    QList<PastedFile> taken = std::move(*it);
    files_.erase(it);
    return taken;
}

}  // namespace zt
