/*
 * Turns lists of entries into the JSON text of a preferences file and back, and recovers entries
 * from text that is damaged. encode() and decode() are the normal pair: decode() checks the whole
 * document first and then skips single malformed entries. salvage() scans the raw bytes instead,
 * so it needs neither valid JSON around the list nor the format and version fields. Both readers
 * pass their entries through addEntry(), which gives them the same rules for types and repeated
 * keys. The functions work on bytes in memory and leave reading and writing files to their
 * callers.
 */
#include "libs/prefs/prefs_file.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace zt::prefs::file {

namespace {

// decode() requires exactly this format and version, so changing either constant makes files
// written before the change unreadable to it.
const QString kFormat = QStringLiteral("zt.prefs");
constexpr int kVersion = 1;

// Doubles are stored as text because JSON has no number for infinity or NaN. Finite values get the
// shortest digits that read back as the same double, so 0.1 is stored as "0.1".
QString doubleToText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    // Negative zero compares equal to zero, so the sign bit has to be tested as well.
    if (value == 0 && std::signbit(value)) {
        return QStringLiteral("-0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Must accept each special spelling that doubleToText() writes; a spelling changed in one has to
// change in the other.
std::optional<double> doubleFromText(const QString& text) {
    if (text == QLatin1String("nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == QLatin1String("inf")) {
        return std::numeric_limits<double>::infinity();
    }
    if (text == QLatin1String("-inf")) {
        return -std::numeric_limits<double>::infinity();
    }
    if (text == QLatin1String("-0")) {
        return -0.0;
    }
    bool ok = false;
    // The C locale keeps the decimal point a dot whatever the user's regional settings are.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

QJsonValue valueToJson(const Value& value) {
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v;
            } else if constexpr (std::is_same_v<T, qint64>) {
                // Text keeps the full 64-bit range. A JSON number read as a double is exact only
                // up to 2^53: 9007199254740993 would become 9007199254740992.
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return doubleToText(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else {
                // The remaining alternative is the string list. A type added to Value would land
                // here, so it needs a branch of its own above and a matching one in
                // valueFromJson().
                return QJsonArray::fromStringList(v);
            }
        },
        value);
}

// The type name and the kind of JSON value must both fit, otherwise nothing is returned. The names
// compared here have to match those encode() takes from typeName().
std::optional<Value> valueFromJson(const QString& type, const QJsonValue& json) {
    if (type == QLatin1String("bool") && json.isBool()) {
        return Value(json.toBool());
    }
    if (type == QLatin1String("int") && json.isString()) {
        bool ok = false;
        // Fails for text that is no integer and for values out of range, such as
        // 9223372036854775808, one above the maximum.
        const qint64 v = json.toString().toLongLong(&ok);
        return ok ? std::optional<Value>(Value(v)) : std::nullopt;
    }
    if (type == QLatin1String("double") && json.isString()) {
        const auto v = doubleFromText(json.toString());
        return v ? std::optional<Value>(Value(*v)) : std::nullopt;
    }
    if (type == QLatin1String("string") && json.isString()) {
        return Value(json.toString());
    }
    if (type == QLatin1String("stringList") && json.isArray()) {
        QStringList list;
        for (const QJsonValue& item : json.toArray()) {
            if (!item.isString()) {
                // One item that is no string rejects the whole list, so a shortened list is never
                // passed off as the stored one.
                return std::nullopt;
            }
            list.append(item.toString());
        }
        return Value(list);
    }
    return std::nullopt;
}

// Adds one element of the entries list; false when it is not a well-formed entry. A key given twice
// keeps its first place and takes the later value.
bool addEntry(const QJsonValue& item, std::vector<Entry>& entries, QHash<QString, std::size_t>& positions) {
    // An item that is no object gives an empty object here, so the lookups find nothing and the
    // check below rejects it.
    const QJsonObject object = item.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const auto value =
        valueFromJson(object.value(QStringLiteral("type")).toString(), object.value(QStringLiteral("value")));
    if (!item.isObject() || !key.isString() || !value) {
        return false;
    }
    const QString name = key.toString();
    const auto known = positions.constFind(name);
    if (known != positions.constEnd()) {
        entries[*known].value = *value;
        return true;
    }
    // The index is taken before the entry is appended, so it is the entry's own place. For keys a,
    // b, a the list stays a, b, and a takes the third value.
    positions.insert(name, entries.size());
    entries.push_back({name, *value});
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The end (one past the closing brace) of the object that opens at `from`; -1 when the bytes end first.
// Strings are skipped whole, escapes included, so braces inside texts do not count.
qsizetype objectEnd(const QByteArray& bytes, qsizetype from) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Braces and brackets share one counter and are not matched by kind; a mixed-up pair
            // is left for the JSON parser to reject.
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                return i + 1;
            }
        }
    }
    return -1;
}

}  // namespace

QByteArray encode(const std::vector<Entry>& entries) {
    QJsonArray list;
    for (const Entry& entry : entries) {
        list.append(QJsonObject{{QStringLiteral("key"), entry.key},
                                {QStringLiteral("type"), typeName(typeOf(entry.value))},
                                {QStringLiteral("value"), valueToJson(entry.value)}});
    }
    // QJsonObject orders its fields by name, so the entries come before the format and the
    // version. A file cut near its end therefore loses those two first, which salvage() can do
    // without.
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("entries"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Decoded decode(const QByteArray& bytes) {
    Decoded decoded;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        decoded.error = QStringLiteral("not valid JSON (%1 at offset %2)")
                            .arg(parseError.errorString())
                            .arg(parseError.offset);
        return decoded;
    }
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != kFormat) {
        decoded.error = QStringLiteral("not a preferences file");
        return decoded;
    }
    // A missing or non-integer version becomes -1 and is refused as unsupported.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version != kVersion) {
        decoded.error = QStringLiteral("unsupported version %1").arg(version);
        return decoded;
    }
    const QJsonValue entries = root.value(QStringLiteral("entries"));
    if (!entries.isArray()) {
        decoded.error = QStringLiteral("no entries list");
        return decoded;
    }
    // From here on the result counts as usable even when entries are skipped, so `error` can be
    // set while `ok` is true.
    decoded.ok = true;
    QHash<QString, std::size_t> positions;
    for (const QJsonValue& item : entries.toArray()) {
        if (!addEntry(item, decoded.entries, positions)) {
            ++decoded.skipped;
        }
    }
    if (decoded.skipped > 0) {
        decoded.error = QStringLiteral("%1 malformed entries skipped").arg(decoded.skipped);
    }
    return decoded;
}

Salvaged salvage(const QByteArray& bytes) {
    Salvaged salvaged;
    // The list's opening: "entries", blanks, a colon, blanks, a bracket.
    qsizetype at = bytes.indexOf("\"entries\"");
    const auto skipBlanks = [&] {
        while (at < bytes.size() && isBlank(bytes[at])) {
            ++at;
        }
    };
    if (at >= 0) {
        // Nine bytes: the seven letters of the name and its two quotes.
        at += 9;
        skipBlanks();
        if (at < bytes.size() && bytes[at] == ':') {
            ++at;
            skipBlanks();
        }
    }
    // Each way of not finding the list ends here: no name, no colon, a different value, or bytes
    // that stop too early.
    if (at < 0 || at >= bytes.size() || bytes[at] != '[') {
        salvaged.error = QStringLiteral("no entries list found");
        return salvaged;
    }
    ++at;
    QHash<QString, std::size_t> positions;
    for (;;) {
        while (at < bytes.size() && (isBlank(bytes[at]) || bytes[at] == ',')) {
            ++at;
        }
        if (at >= bytes.size() || bytes[at] != '{') {
            break;  // the end of the list, or bytes that are no entry
        }
        const qsizetype end = objectEnd(bytes, at);
        if (end < 0) {
            break;  // cut inside this entry
        }
        QJsonParseError error{};
        const QJsonDocument item = QJsonDocument::fromJson(bytes.mid(at, end - at), &error);
        // Stops at the first bad entry, where decode() would skip it. `at` still points to the
        // start of that entry, so it counts as lost.
        if (error.error != QJsonParseError::NoError ||
            !addEntry(item.object(), salvaged.entries, positions)) {
            break;
        }
        at = end;
    }
    if (at < bytes.size() && bytes[at] == ']') {
        // The whole list was read: what follows is the closing part with the format and the version.
        at = bytes.size();
    }
    // With 1000 bytes and the first unreadable entry starting at 900, 100 bytes are lost; after a
    // fully read list the count is 0.
    salvaged.lostBytes = bytes.size() - at;
    // Names the keys still legible in the lost part. A key cut before its closing quote does not
    // match, and escapes stay as they are written in the file.
    static const QRegularExpression keyField(QStringLiteral(R"re("key"\s*:\s*"((?:[^"\\]|\\.)*)")re"));
    const QString rest = QString::fromUtf8(bytes.mid(at));
    for (auto it = keyField.globalMatch(rest); it.hasNext();) {
        salvaged.lostKeys.append(it.next().captured(1));
    }
    // At least one entry must have been recovered; the message below is set either way.
    salvaged.ok = !salvaged.entries.empty();
    salvaged.error = QStringLiteral("%1 complete entries read, %2 bytes after them lost")
                         .arg(salvaged.entries.size())
                         .arg(salvaged.lostBytes);
    return salvaged;
}

}  // namespace zt::prefs::file
