#include "libs/prefs/prefs_file.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

namespace zt::prefs::file {

namespace {

const QString kFormat = QStringLiteral("zt.prefs");
constexpr int kVersion = 1;

QString doubleToText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    if (value == 0 && std::signbit(value)) {
        return QStringLiteral("-0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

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
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return doubleToText(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else {
                return QJsonArray::fromStringList(v);
            }
        },
        value);
}

std::optional<Value> valueFromJson(const QString& type, const QJsonValue& json) {
    if (type == QLatin1String("bool") && json.isBool()) {
        return Value(json.toBool());
    }
    if (type == QLatin1String("int") && json.isString()) {
        bool ok = false;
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
                return std::nullopt;
            }
            list.append(item.toString());
        }
        return Value(list);
    }
    return std::nullopt;
}

}  // namespace

QByteArray encode(const std::vector<Entry>& entries) {
    QJsonArray list;
    for (const Entry& entry : entries) {
        list.append(QJsonObject{{QStringLiteral("key"), entry.key},
                                {QStringLiteral("type"), typeName(typeOf(entry.value))},
                                {QStringLiteral("value"), valueToJson(entry.value)}});
    }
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
    decoded.ok = true;
    QHash<QString, std::size_t> positions;
    for (const QJsonValue& item : entries.toArray()) {
        const QJsonObject object = item.toObject();
        const QJsonValue key = object.value(QStringLiteral("key"));
        const auto value = valueFromJson(object.value(QStringLiteral("type")).toString(),
                                         object.value(QStringLiteral("value")));
        if (!item.isObject() || !key.isString() || !value) {
            ++decoded.skipped;
            continue;
        }
        const QString name = key.toString();
        const auto known = positions.constFind(name);
        if (known != positions.constEnd()) {
            decoded.entries[*known].value = *value;
            continue;
        }
        positions.insert(name, decoded.entries.size());
        decoded.entries.push_back({name, *value});
    }
    if (decoded.skipped > 0) {
        decoded.error = QStringLiteral("%1 malformed entries skipped").arg(decoded.skipped);
    }
    return decoded;
}

}  // namespace zt::prefs::file
