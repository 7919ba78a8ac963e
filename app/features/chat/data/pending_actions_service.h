#pragma once
// The offline queue an earlier version of the application kept under "pending_actions": a JSON list
// of {"id", "type", "data", "createdAt", "retryCount"}. Nothing adds to it any more; the outbox
// drains its messages into its own per-account store.
//
// The list is read once, when the service is made. An element that cannot be read as a
// PendingAction is left out of `getActionsByType` but kept as it is in the store, so an unreadable
// message is never lost by a save; a stored value that is not a JSON list is left untouched. UI
// thread only.

#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QList>
#include <QString>

#include "features/chat/domain/chat_records.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class PendingActionsService {
public:
    static constexpr const char* kStorageKey = "pending_actions";

    explicit PendingActionsService(prefs::Preferences& preferences);

    // The readable actions of that type, in stored order.
    QList<PendingAction> getActionsByType(PendingActionType type) const;
    // Removes every action with that id (readable or not) and saves.
    QCoro::Task<void> removeAction(QString id);

    // Elements of the stored list that could not be read (they stay in the store).
    int unreadableCount() const { return unreadable_; }

private:
    void load();
    void save();

    prefs::Preferences& preferences_;
    QList<PendingAction> actions_;
    QJsonArray stored_;     // the stored list as read, unreadable elements included
    bool writable_ = true;  // false when the stored value is not a list we understood
    int unreadable_ = 0;
};

}  // namespace zt
