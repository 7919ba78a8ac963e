#pragma once
// The value kinds of the preferences store.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <variant>

namespace zt::prefs {

// bool, 64-bit integer, double, text, list of texts. The alternative held is the value's type: an integer
// 1 and a double 1.0 are different values and read back as what they were written as.
using Value = std::variant<bool, qint64, double, QString, QStringList>;

enum class ValueType { boolean, integer, real, text, textList };

inline ValueType typeOf(const Value& value) {
    return static_cast<ValueType>(value.index());
}

// "bool", "int", "double", "string", "stringList": the names the file uses.
QString typeName(ValueType type);

// Equality that tells NaN from NaN as equal and -0.0 from 0.0 apart, so that a change is a change of
// what would be stored.
bool sameValue(const Value& a, const Value& b);

}  // namespace zt::prefs
