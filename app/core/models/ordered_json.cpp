/*
 * Stores a JSON object as a list of key and value pairs, so position in the list is the key order.
 * Lookups and inserts scan that list, which suits the small frames built with it. Text is
 * assembled by hand from the pairs, with compactJson supplying each escaped key and value.
 */
#include "core/models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zt {

// Appends directly, without the duplicate search in insert, because a QJsonObject cannot hold a
// key twice.
OrderedJsonObject::OrderedJsonObject(const QJsonObject& object) {
    entries_.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        entries_.append({it.key(), it.value()});
    }
}

// Replacing keeps the key's first position: inserting a, b and then a again gives a, b with the
// new value for a.
void OrderedJsonObject::insert(const QString& key, const QJsonValue& value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.append({key, value});
}

bool OrderedJsonObject::contains(const QString& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) {
            return true;
        }
    }
    return false;
}

QJsonValue OrderedJsonObject::value(const QString& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    // Undefined tells a missing key apart from one stored with null.
    return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedJsonObject::keys() const {
    QStringList names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        names.append(entry.first);
    }
    return names;
}

QJsonObject OrderedJsonObject::toObject() const {
    QJsonObject object;
    for (const Entry& entry : entries_) {
        // QJsonObject treats inserting an undefined value as removing the key, so such an entry
        // vanishes here, while toJson writes it as null.
        object.insert(entry.first, entry.second);
    }
    return object;
}

QByteArray OrderedJsonObject::toJson() const {
    QByteArray text;
    text.reserve(64);
    text.append('{');
    bool first = true;
    for (const Entry& entry : entries_) {
        if (!first) {
            text.append(',');
        }
        first = false;
        // Keys take the same path as values, so quotes and control characters in them are escaped
        // too.
        text.append(compactJson(entry.first));
        text.append(':');
        text.append(compactJson(entry.second));
    }
    text.append('}');
    return text;
}

QByteArray compactJson(const QJsonValue& value) {
    if (value.isObject()) {
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    // A one-element array, written and unwrapped: the same escaping and number forms as elsewhere.
    QByteArray wrapped =
        QJsonDocument(QJsonArray{value.isUndefined() ? QJsonValue() : value}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the wrapper: [5] becomes 5 and ["a"] becomes "a". An undefined value
    // was wrapped as null.
    return wrapped.mid(1, wrapped.size() - 2);
}

}  // namespace zt
