#include "core/onboarding/new_items.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include "core/content/content_assets.h"

namespace zt {

Q_LOGGING_CATEGORY(lcNewItems, "zt.onboarding.new_items")

NewItems NewItems::fromJson(const QJsonObject& json) {
    QHash<QString, QStringList> byKind;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1Char('_')) || !it.value().isArray()) {
            continue;
        }
        QStringList ids;
        for (const QJsonValue& id : it.value().toArray()) {
            if (id.isString()) {
                ids.append(id.toString());
            }
        }
        byKind.insert(it.key(), ids);
    }
    return NewItems(std::move(byKind));
}

QCoro::Task<NewItems> NewItems::load(AssetSource* source) {
    AssetSource& from = source ? *source : ContentAssets::startup();
    try {
        const QString text = co_await from.loadString(kPath);
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject()) {
            qCDebug(lcNewItems) << "the new-items list is not a JSON object";
            co_return NewItems();
        }
        co_return fromJson(document.object());
    } catch (const std::exception&) {
        // No list in this build or its published content: nothing is new.
    }
    co_return NewItems();
}

}  // namespace zt
