#pragma once
// The catalogue items that this release lists as new ("assets/cosmetics/new.json"): kind name →
// item ids in file order. Catalogues show new items first; the marks shown to the user are kept by
// feature discovery.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zt {

class AssetSource;

class NewItems {
public:
    NewItems() = default;
    explicit NewItems(QHash<QString, QStringList> byKind) : byKind_(std::move(byKind)) {}

    static inline const QString kPath = QStringLiteral("assets/cosmetics/new.json");

    // Keys beginning "_" and values that are not arrays are skipped; ids that are not texts are
    // dropped.
    static NewItems fromJson(const QJsonObject& json);

    // Reads the list through `source` (default: the start-up content source). Never fails: a
    // missing or broken file gives the empty list.
    static QCoro::Task<NewItems> load(AssetSource* source = nullptr);

    QStringList of(const QString& kind) const { return byKind_.value(kind); }
    QStringList kinds() const { return byKind_.keys(); }
    bool isEmpty() const { return byKind_.isEmpty(); }

    // The elements whose id is new for `kind` first, then the others; both groups keep list order.
    template <typename T, typename IdOf>
    static QList<T> newFirst(const NewItems& items, const QString& kind, const QList<T>& list, IdOf idOf) {
        const QStringList fresh = items.of(kind);
        if (fresh.isEmpty()) {
            return list;
        }
        QList<T> first;
        QList<T> rest;
        for (const T& element : list) {
            (fresh.contains(idOf(element)) ? first : rest).append(element);
        }
        return first + rest;
    }

    bool operator==(const NewItems&) const = default;

private:
    QHash<QString, QStringList> byKind_;
};

}  // namespace zt
