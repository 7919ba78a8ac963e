/*
 * Holds one account's reaction list in memory and writes it to the store after each use, so load
 * has to name an account before used has an effect. The picked emojis live in a list of their own
 * and are joined on only in current, so that list is not written under the account's key.
 */
#include "features/chat/domain/recent_reactions.h"

#include <exception>

#include "features/chat/domain/chat_model_log.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

RecentReactions::RecentReactions(prefs::Preferences* store, PickedReader picked)
    : store_(store), picked_(std::move(picked)) {}

RecentReactions& RecentReactions::shared() {
    static RecentReactions instance;
    return instance;
}

QString RecentReactions::keyFor(const QString& accountId) {
    return prefs::key(u"recent_reactions_", accountId);
}

void RecentReactions::load(const QString& accountId) {
    if (account_ != accountId) {
        account_ = accountId;
        // Without a store nothing overwrites the list below, so the previous account's reactions
        // would stay.
        recent_.clear();
    }
    if (accountId.isEmpty()) {
        return;
    }
    if (store_) {
        QStringList stored = store_->getStringList(keyFor(accountId)).value_or(QStringList());
        // Cleaning comes before the cut, so blanks and repeats take no places: 14 entries with one
        // blank and two repeats leave 11, all kept.
        stored.removeAll(QString());
        stored.removeDuplicates();
        if (stored.size() > kMax) {
            stored.resize(kMax);
        }
        recent_ = stored;
    }
    if (picked_) {
        try {
            // If the reader throws, the assignment does not happen and the earlier picked list
            // stays.
            pickedList_ = picked_();
        } catch (const std::exception& e) {
            qCDebug(lcChatModel) << "[RecentReactions] reading picked emojis failed:" << e.what();
        }
    }
}

void RecentReactions::used(const QString& reaction) {
    if (!account_ || account_->isEmpty() || reaction.isEmpty()) {
        return;
    }
    // Removing first turns a repeat into a move: using C on A, B, C gives C, A, B.
    recent_.removeAll(reaction);
    recent_.prepend(reaction);
    if (recent_.size() > kMax) {
        recent_.resize(kMax);
    }
    if (store_) {
        store_->setStringList(keyFor(*account_), recent_);
    }
}

void RecentReactions::forgetAccount() {
    account_.reset();
    recent_.clear();
}

QStringList RecentReactions::current() const {
    QStringList out = recent_;
    for (const QString& emoji : pickedList_) {
        if (!out.contains(emoji)) {
            out.append(emoji);
        }
    }
    return out;
}

}  // namespace zt
