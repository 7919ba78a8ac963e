#pragma once
// A JSON object that keeps its keys in the order they were inserted. QJsonObject sorts its keys, but
// the realtime frames this client writes have a fixed key order ("action" first), which the service's
// logs and a few strict peers rely on.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace zt {

class OrderedJsonObject {
public:
    using Entry = std::pair<QString, QJsonValue>;

    OrderedJsonObject() = default;
    // Takes the object's keys in QJsonObject's (sorted) order.
    OrderedJsonObject(const QJsonObject& object);  // NOLINT(google-explicit-constructor)

    // Appends the key, or replaces its value in place when it is already present.
    void insert(const QString& key, const QJsonValue& value);
    bool contains(const QString& key) const;
    // The value of `key`, or an undefined value.
    QJsonValue value(const QString& key) const;

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    const QList<Entry>& entries() const { return entries_; }
    QStringList keys() const;

    // The same object without the order.
    QJsonObject toObject() const;
    // Compact JSON text with the keys in insertion order (nested objects in QJsonObject's order).
    QByteArray toJson() const;

    bool operator==(const OrderedJsonObject&) const = default;

private:
    QList<Entry> entries_;
};

// Compact JSON text of any value, scalars included (QJsonDocument only takes objects and arrays).
QByteArray compactJson(const QJsonValue& value);

}  // namespace zt
