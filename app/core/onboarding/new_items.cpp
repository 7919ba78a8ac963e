/*
 * Turns a JSON object of kind names and id arrays into an ordered list of pairs, and answers
 * lookups from it. `load` reads the text, hands it to `fromJson` and passes the result through
 * `plus`; on failure it runs `plus` on an empty list instead. `signature` reduces chosen kinds to
 * one text that two lists can be compared by.
 */
#include "core/onboarding/new_items.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include "core/content/content_assets.h"

namespace zt {

Q_LOGGING_CATEGORY(lcNewItems, "zt.onboarding.new_items")

namespace {

// The build's own additions to the list of the file: none in this build.
const QList<QPair<QString, QStringList>>& extraItems() {
    // While this stays empty, `plus` returns an unchanged copy of the list.
    static const QList<QPair<QString, QStringList>> extra;
    return extra;
}

}  // namespace

NewItems::NewItems(QList<QPair<QString, QStringList>> byKind) : kinds_(std::move(byKind)) {}

NewItems NewItems::fromJson(const QJsonObject& json) {
    QList<QPair<QString, QStringList>> byKind;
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
        // A kind whose array holds no texts is still added with an empty list, so `kinds` names it
        // and `isEmpty` is false, while `signature` leaves it out.
        byKind.append({it.key(), ids});
    }
    return NewItems(std::move(byKind));
}

QStringList NewItems::of(const QString& kind) const {
    // The first entry with the name wins. An unknown kind and a kind without ids both give an
    // empty list.
    for (const auto& [name, ids] : kinds_) {
        if (name == kind) {
            return ids;
        }
    }
    return {};
}

QStringList NewItems::kinds() const {
    QStringList names;
    for (const auto& entry : kinds_) {
        names.append(entry.first);
    }
    return names;
}

QString NewItems::signature(const QStringList& kinds) const {
    QStringList distinct = kinds;
    distinct.removeDuplicates();
    distinct.sort();
    QStringList parts;
    for (const QString& kind : distinct) {
        QStringList ids = of(kind);
        if (ids.isEmpty()) {
            continue;
        }
        // `of` returned a copy, so sorting here leaves the stored order alone. For "theme" with
        // ids b, a the part is "theme:a,b".
        ids.sort();
        parts.append(kind + QLatin1Char(':') + ids.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';'));
}

NewItems NewItems::plus() const {
    if (extraItems().isEmpty()) {
        return *this;
    }
    QList<QPair<QString, QStringList>> merged;
    // Extra kinds come first, then the list's own kinds that are not among them.
    QStringList order;
    for (const auto& entry : extraItems()) {
        order.append(entry.first);
    }
    for (const QString& kind : kinds()) {
        if (!order.contains(kind)) {
            order.append(kind);
        }
    }
    for (const QString& kind : order) {
        QStringList ids;
        // No early exit: several extra entries may carry the same kind, and their ids are joined.
        for (const auto& entry : extraItems()) {
            if (entry.first == kind) {
                ids += entry.second;
            }
        }
        ids += of(kind);
        ids.removeDuplicates();
        merged.append({kind, ids});
    }
    return NewItems(std::move(merged));
}

QCoro::Task<NewItems> NewItems::load(AssetSource* source) {
    AssetSource& from = source ? *source : ContentAssets::startup();
    try {
        const QString text = co_await from.loadString(kPath);
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        // Text that does not parse gives a null document, which is not an object either, so broken
        // JSON and a top-level array both end here.
        if (!document.isObject()) {
            qCDebug(lcNewItems) << "the new-items list is not a JSON object";
            co_return NewItems().plus();
        }
        co_return fromJson(document.object()).plus();
    } catch (const std::exception&) {
        // No list in this build or its published content: nothing is new.
    }
    co_return NewItems().plus();
}

}  // namespace zt
