#pragma once
// The catalogue items that this release lists as new ("assets/cosmetics/new.json"): kind name →
// item ids in file order. Catalogues show new items first; the marks shown to the user are kept by
// feature discovery.
//
//     NewItems items = co_await NewItems::load();            // never fails
//     QString release = items.signature(items.kinds());      // "theme:forest,nebula;…"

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
    // Kinds in the order given (a QHash has none of its own).
    explicit NewItems(QList<QPair<QString, QStringList>> byKind);

    static inline const QString kPath = QStringLiteral("assets/cosmetics/new.json");

    // Keys beginning "_" and values that are not arrays are skipped; ids that are not texts are
    // dropped; order is kept (kinds come in the order of the parsed object's keys).
    static NewItems fromJson(const QJsonObject& json);

    // Reads the list through `source` (default: the start-up content source), then `plus`. Never
    // fails: a missing or broken file gives `plus` of the empty list.
    static QCoro::Task<NewItems> load(AssetSource* source = nullptr);

    QStringList of(const QString& kind) const;
    QStringList kinds() const;
    bool isEmpty() const { return kinds_.isEmpty(); }

    // The distinct kinds sorted; for each kind with ids "kind:" and its ids sorted, joined by ","; the
    // parts joined by ";". Empty when no kind has ids. Changes exactly when an id is added to or
    // removed from one of the kinds; the order in the file plays no part.
    QString signature(const QStringList& kinds) const;
    // Merged with the build's extra new items (none): for each kind the extra ids first, then the
    // list's, without duplicates.
    NewItems plus() const;

    // The elements whose id is new for `kind` first, then the others; both groups keep list order.
    template <typename T, typename IdOf>
    QList<T> newFirst(const QString& kind, const QList<T>& list, IdOf idOf) const {
        return newFirst(*this, kind, list, idOf);
    }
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
    QList<QPair<QString, QStringList>> kinds_;
};

}  // namespace zt
