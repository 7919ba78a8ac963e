/*
 * Keeps a stored JSON list of offline actions in two forms, both filled once by the constructor:
 * the parsed actions that lookups read, and the raw array that is written back. Removal edits both
 * and then saves, so elements that failed to parse go through a save unchanged.
 */
#include "features/chat/data/pending_actions_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include "core/models/ordered_json.h"
#include "features/chat/domain/chat_model_log.h"
#include "features/chat/domain/json_values.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

PendingActionsService::PendingActionsService(prefs::Preferences& preferences) : preferences_(preferences) {
    load();
}

// An absent key leaves both lists empty and saving allowed; a present value that is not a JSON
// list turns saving off for the life of the object.
void PendingActionsService::load() {
    const std::optional<QString> text = preferences_.getString(QString::fromLatin1(kStorageKey));
    if (!text) {
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (!document.isArray()) {
        // Left as it is: rewriting would drop whatever it still holds.
        writable_ = false;
        qCWarning(lcChatModel).noquote()
            << u"❌ Error loading pending actions: "_s + (error.error != QJsonParseError::NoError
                                                             ? error.errorString()
                                                             : u"the stored value is not a list"_s);
        return;
    }
    stored_ = document.array();
    for (const QJsonValue& item : stored_) {
        // The try sits inside the loop, so one bad element is counted and logged while those after
        // it still load.
        try {
            if (!item.isObject()) {
                throw JsonTypeError(u"a pending action is not an object"_s);
            }
            actions_.append(PendingAction::fromJson(item.toObject()));
        } catch (const std::exception& e) {
            ++unreadable_;
            qCWarning(lcChatModel).noquote()
                << u"❌ Error loading pending actions: "_s + QString::fromUtf8(e.what());
        }
    }
    qCDebug(lcChatModel).noquote() << u"📥 Loaded %1 pending actions from storage"_s.arg(actions_.size());
}

QList<PendingAction> PendingActionsService::getActionsByType(PendingActionType type) const {
    QList<PendingAction> result;
    for (const PendingAction& action : actions_) {
        if (action.type == type) {
            result.append(action);
        }
    }
    return result;
}

// Ids are compared as JSON strings, so a raw element with no "id", or with a number there, matches
// nothing and is kept.
QCoro::Task<void> PendingActionsService::removeAction(QString id) {
    actions_.removeIf([&](const PendingAction& a) { return a.id == id; });
    QJsonArray kept;
    for (const QJsonValue& item : stored_) {
        if (!(item.isObject() && item.toObject().value("id"_L1) == QJsonValue(id))) {
            kept.append(item);
        }
    }
    stored_ = kept;
    save();
    co_return;
}

void PendingActionsService::save() {
    // Without this check, removeAction after a failed load would find stored_ empty and delete the
    // very text that load left alone.
    if (!writable_) {
        return;
    }
    const QString key = QString::fromLatin1(kStorageKey);
    if (stored_.isEmpty()) {
        preferences_.remove(key);
    } else {
        preferences_.setString(key, QString::fromUtf8(compactJson(stored_)));
    }
    qCDebug(lcChatModel).noquote() << u"💾 Saved %1 pending actions to storage"_s.arg(stored_.size());
}

}  // namespace zt
