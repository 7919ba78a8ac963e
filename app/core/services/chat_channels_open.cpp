/*
 * Holds one user's expanded row ids in memory; load switches the user and toggle flips one id,
 * each signalling when the set changes.
 */
#include "core/services/chat_channels_open.h"

#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

ChatChannelsOpen::ChatChannelsOpen(prefs::Preferences* prefs, QObject* parent)
    : QObject(parent), prefs_(prefs) {}

QString ChatChannelsOpen::legacyKey(const QString& userId) {
    return prefs::key(u"chat_threads_open.", userId);
}

void ChatChannelsOpen::load(const QString& userId) {
    // A repeat load for the same user keeps the open rows.
    if (userId_ == userId) {
        return;
    }
    userId_ = userId;
    if (!openIds_.isEmpty()) {
        openIds_.clear();
        Q_EMIT openIdsChanged();
    }
    if (prefs_) {
        prefs_->remove(legacyKey(userId));
    }
}

void ChatChannelsOpen::toggle(const QString& rowId) {
    QSet<QString> next = openIds_;
    // remove returns false for an absent id, which is then inserted.
    if (!next.remove(rowId)) {
        next.insert(rowId);
    }
    openIds_ = next;
    Q_EMIT openIdsChanged();
}

}  // namespace zt
