// The queue half of the outbox: entries, the per-account store, loading with the legacy merge, and
// the operations of the chat state holders. Delivery is in outbox_delivery.cpp.

#include "core/services/outbox_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <algorithm>

#include "core/services/transport_log.h"
#include "core/storage/account_prefs.h"
#include "features/chat/data/pending_actions_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Temporary ids remembered as delivered; enough for any burst of echoes.
constexpr qsizetype kDeliveredMemory = 512;

// An entry made of a legacy pending "sendMessage" action; none when its data cannot be read.
std::optional<OutboxEntry> entryOfLegacy(const PendingAction& action, QString& problem) {
    // The legacy keys are in camel case, unlike the stored form of an entry, so fromJson cannot
    // read them. Both ids must be non-empty texts; the other fields fall back to the same defaults
    // as in fromJson. `problem` is filled in whenever nothing is returned.
    const QJsonObject& d = action.data;
    const QJsonValue tempId = d.value("tempMessageId"_L1);
    const QJsonValue chatId = d.value("chatId"_L1);
    if (!tempId.isString() || !chatId.isString() || tempId.toString().isEmpty() ||
        chatId.toString().isEmpty()) {
        problem = u"no temporary id or chat id"_s;
        return std::nullopt;
    }
    OutboxEntry e;
    e.tempId = tempId.toString();
    e.chatId = chatId.toString();
    // One action with a bad field must not stop the load, so its exception becomes a problem text
    // and the caller goes on to the next action.
    try {
        e.content = wire::optText(d, "content"_L1).value_or(QString());
        e.messageType = wire::optText(d, "messageType"_L1).value_or(u"ooc"_s);
        e.characterId = wire::optText(d, "characterId"_L1);
        e.replyToMessageId = wire::optText(d, "replyToMessageId"_L1);
        const QJsonValue media = d.value("attachments"_L1);
        if (!wire::isAbsent(media)) {
            if (!media.isArray()) {
                wire::typeError("attachments"_L1, "a list");
            }
            for (const QJsonValue& item : media.toArray()) {
                if (!item.isObject()) {
                    wire::typeError("attachments"_L1, "a list of objects");
                }
                e.attachments.append(Attachment::fromJson(item.toObject()));
            }
        }
    } catch (const std::exception& failure) {
        problem = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
    // A missing or unreadable timestamp gives an invalid date, and the time recorded on the action
    // takes its place.
    const QDateTime stamp = QDateTime::fromString(d.value("timestamp"_L1).toString(), Qt::ISODateWithMs);
    e.createdAt = stamp.isValid() ? stamp.toLocalTime() : action.createdAt;
    return e;
}

}  // namespace

OutboxService::OutboxService(std::unique_ptr<OutboxBackupRoute> backupRoute,
                             PendingActionsService* pendingActions, prefs::Preferences& preferences,
                             std::unique_ptr<OutboxTransport> transport, async::Clock& clock, QObject* parent)
    : QObject(parent),
      backup_(std::move(backupRoute)),
      pendingActions_(pendingActions),
      preferences_(preferences),
      transport_(std::move(transport)),
      clock_(clock),
      store_(preferences) {
    ackTimer_ = clock_.createTimer();
    wakeTimer_ = clock_.createTimer([this] { pump(); });
    fallbackTimer_ = clock_.createTimer();
    fallbackTimer_->setCallback([this] {
        // Checked again when the timer fires, since the socket may have come back or the user
        // signed out while it ran.
        if (transport_->isConnected() || !user_) {
            return;
        }
        // The backup route is switched on before the pump, so the pump already finds it available
        // for the waiting entries.
        startBackup(u"no socket"_s);
        pump();
    });
    connect(transport_.get(), &OutboxTransport::connectedChanged, this, &OutboxService::onConnectedChanged);
    connect(transport_.get(), &OutboxTransport::responses, this, &OutboxService::onResponse);
    if (pendingActions_) {
        pinLegacyOwner(preferences_, *pendingActions_);
    }
    // A message queued in the last turn before the program ends is stored before it ends.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { preferences_.flush(); });
    }
}

OutboxService::~OutboxService() = default;

void OutboxService::pinLegacyOwner(prefs::Preferences& preferences,
                                   const PendingActionsService& pendingActions) {
    const QString key = QString::fromLatin1(kLegacyOwnerKey);
    // The first pin stays, so a second call changes nothing and a later sign-in cannot take over
    // the messages. Unreadable actions count as well, because a message may be among them.
    if (preferences.contains(key) ||
        (pendingActions.getActionsByType(PendingActionType::sendMessage).isEmpty() &&
         pendingActions.unreadableCount() == 0)) {
        return;
    }
    // With nobody signed in no owner is pinned, and mergeLegacy then leaves the messages where
    // they are.
    if (const std::optional<QString> owner = AccountPrefs::signedIn(preferences)) {
        preferences.setString(key, *owner);
    }
}

// ---- Publishing and storing ----

void OutboxService::set(QList<OutboxEntry> list) {
    entries_ = std::move(list);
    // Stored first, so whatever a listener does next is stored after this list.
    if (user_) {
        // Without a user only the list in memory changes. resetState relies on this to empty the
        // queue while the account's store keeps its messages.
        store_.write(*user_, entries_);
    }
    Q_EMIT entriesChanged(entries_);
}

void OutboxService::update(const QString& tempId,
                           const std::function<OutboxEntry(const OutboxEntry&)>& change) {
    // Works on a copy and hands it to set, so listeners see one finished list. An unknown id
    // changes no entry, yet the list is still stored and published.
    QList<OutboxEntry> next = entries_;
    for (OutboxEntry& entry : next) {
        if (entry.tempId == tempId) {
            entry = change(entry);
        }
    }
    set(std::move(next));
}

int OutboxService::indexOf(const QString& tempId) const {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].tempId == tempId) {
            return i;
        }
    }
    return -1;
}

void OutboxService::rememberDelivered(const QString& tempId) {
    // An id must stand in the deque once only. If it stood there twice, evicting the older place
    // would remove it from the set while the newer place remained.
    if (delivered_.contains(tempId)) {
        return;
    }
    delivered_.insert(tempId);
    deliveredOrder_.push_back(tempId);
    // The deque holds the age and the set answers lookups, so both drop the same id: the 513th
    // delivery forgets the first.
    while (qsizetype(deliveredOrder_.size()) > kDeliveredMemory) {
        delivered_.remove(deliveredOrder_.front());
        deliveredOrder_.pop_front();
    }
}

// ---- Loading ----

void OutboxService::load(const QString& userId) {
    // Loading the current user again must not go through the reset below, which would break off
    // the send under way.
    if (user_ == userId) {
        return;
    }
    // Must run while the new user is not set yet: it publishes an empty list, which would
    // otherwise overwrite the stored queue of the account being loaded.
    resetState();
    user_ = userId;

    const OutboxStore::Loaded loaded = store_.read(userId);
    if (loaded.unreadable > 0) {
        qCDebug(lcTransport).noquote() << u"[Outbox] unreadable store: "_s + loaded.problem +
                                              u" (%1 element(s) kept aside)"_s.arg(loaded.unreadable);
        // The raw text survives the rewrite below.
        store_.keepBackup(userId);
    }
    QList<OutboxEntry> list;
    // Also handed to mergeLegacy, so a legacy message that the store holds already is not queued a
    // second time.
    QSet<QString> known;
    for (const OutboxEntry& entry : loaded.entries) {
        // A store that somehow holds one id twice keeps the first.
        if (!known.contains(entry.tempId)) {
            known.insert(entry.tempId);
            list.append(entry);
        }
    }
    QStringList merged;
    list.append(mergeLegacy(userId, known, merged));

    // Stable: entries of one time keep their stored order (and the legacy ones come after).
    std::stable_sort(list.begin(), list.end(),
                     [](const OutboxEntry& a, const OutboxEntry& b) { return a.createdAt < b.createdAt; });
    set(std::move(list));

    // Only now that the account's store holds them do they leave the legacy store.
    if (pendingActions_) {
        for (const QString& id : merged) {
            // The removal starts with the call and its end is not awaited, so load stays
            // synchronous.
            const QCoro::Task<void> removal = pendingActions_->removeAction(id);
            Q_UNUSED(removal);
        }
        // The pin goes only when nothing is left to claim. While an unreadable action remains, its
        // owner must stay known for later loads.
        if (pendingActions_->getActionsByType(PendingActionType::sendMessage).isEmpty() &&
            pendingActions_->unreadableCount() == 0) {
            preferences_.remove(QString::fromLatin1(kLegacyOwnerKey));
        }
    }
    if (!entries_.isEmpty()) {
        qCDebug(lcTransport).noquote() << u"[Outbox] %1 message(s) to send"_s.arg(entries_.size());
    }
    pump();
}

QList<OutboxEntry> OutboxService::mergeLegacy(const QString& userId, QSet<QString>& known,
                                              QStringList& merged) {
    QList<OutboxEntry> added;
    if (!pendingActions_) {
        return added;
    }
    const QList<PendingAction> actions = pendingActions_->getActionsByType(PendingActionType::sendMessage);
    if (actions.isEmpty()) {
        return added;
    }
    const std::optional<QString> owner = preferences_.getString(QString::fromLatin1(kLegacyOwnerKey));
    // An owner that was never pinned differs from every user id too, so such messages also stay in
    // place.
    if (owner != userId) {
        // Messages another account wrote are never sent as this one; they wait for their owner.
        qCDebug(lcTransport).noquote()
            << u"[Outbox] %1 legacy message(s) belong to another account: left in place"_s.arg(
                   actions.size());
        return added;
    }
    for (const PendingAction& action : actions) {
        QString problem;
        const std::optional<OutboxEntry> entry = entryOfLegacy(action, problem);
        // Left out of `merged`, so load does not remove it from the legacy store.
        if (!entry) {
            qCDebug(lcTransport).noquote()
                << u"[Outbox] legacy message %1 unreadable (%2): left in place"_s.arg(action.id, problem);
            continue;
        }
        if (!known.contains(entry->tempId)) {
            known.insert(entry->tempId);
            added.append(*entry);
        }
        // Also done when the entry was known already. If the program ended after the queue was
        // stored but before the action was removed, the next load finds temp_1 in both stores,
        // adds nothing and only repeats the removal.
        merged.append(action.id);
    }
    return added;
}

// ---- Reset ----

void OutboxService::resetState() {
    // Taken before clearInFlight runs, so the decision to abort below rests on the state at entry.
    const bool httpUnderWay = inFlight_ && inFlightHttp_;
    // Every coroutine of the signed-in period ends at its next check.
    session_.invalidate();
    clearInFlight();
    // A send under way over HTTP is stopped, so it cannot go out with the next account's token.
    if (httpUnderWay && backup_) {
        backup_->abortSend();
    }
    wakeTimer_->cancel();
    fallbackTimer_->cancel();
    endBackup(QString(), false);
    httpNotBefore_.reset();
    httpFailures_ = 0;
    // Cleared before the empty list is set at the end; in the other order, set would write that
    // empty list over the account's stored queue.
    user_.reset();
    // Delivered ids count for one loaded period only, so enqueue does not compare ids across
    // accounts.
    delivered_.clear();
    deliveredOrder_.clear();
    // The account's stored queue stays as it is for its next sign-in.
    set({});
}

void OutboxService::reset() {
    // With the user cleared, a later load of the same account reads the store again instead of
    // returning early.
    resetState();
}

// ---- Operations ----

bool OutboxService::enqueue(OutboxEntry entry) {
    if (!user_) {
        qCWarning(lcTransport).noquote()
            << u"[Outbox] "_s + entry.tempId + u" refused: nobody is signed in"_s;
        return false;
    }
    // True tells the caller that the message is taken care of, not that it was added. Calling
    // twice with temp_1 leaves one entry, the one queued first.
    if (indexOf(entry.tempId) >= 0) {
        return true;
    }
    // Covers a repeat that comes after the entry has left the queue, which the check above can no
    // longer see.
    if (delivered_.contains(entry.tempId)) {
        qCDebug(lcTransport).noquote() << u"[Outbox] "_s + entry.tempId + u" was delivered already"_s;
        return true;
    }
    QList<OutboxEntry> next = entries_;
    next.append(std::move(entry));
    set(std::move(next));
    pump();
    return true;
}

void OutboxService::retry(const QString& tempId) {
    // attempts is left out of the changes, so a retried message does not count as a first send
    // again. Setting unanswered to 0 gives it the full three unanswered sends before "no_answer".
    update(tempId, [](const OutboxEntry& e) {
        OutboxEntry::Changes c;
        c.clearFailure = true;
        c.clearRetryAfter = true;
        c.unanswered = 0;
        return e.copyWith(OutboxState::waiting, c);
    });
    pump();
}

void OutboxService::discard(const QString& tempId) {
    // Lets go of the send before its entry disappears. Only one send is in flight at a time, so
    // the rest of the queue would otherwise be held up by a message that no longer exists.
    if (inFlight_ == tempId) {
        clearInFlight();
    }
    QList<OutboxEntry> next = entries_;
    next.removeIf([&](const OutboxEntry& e) { return e.tempId == tempId; });
    set(std::move(next));
    // The removed entry may have been blocking later ones of its chat, which can go now.
    pump();
}

QList<OutboxEntry> OutboxService::forChat(const QString& chatId) const {
    // Copies in queue order, which is the order of sending within the chat. An unknown chat gives
    // an empty list.
    QList<OutboxEntry> list;
    for (const OutboxEntry& entry : entries_) {
        if (entry.chatId == chatId) {
            list.append(entry);
        }
    }
    return list;
}

std::optional<OutboxEntry> OutboxService::byId(const QString& tempId) const {
    const int i = indexOf(tempId);
    if (i < 0) {
        return std::nullopt;
    }
    // A copy, so it does not follow later changes of the queue; ask again after entriesChanged.
    return entries_[i];
}

}  // namespace zt
