/*
 * Turns JSON values into Qt and plain number types, refusing whatever has another kind. A caller
 * parses the text with `root()` and passes the object it gets to the keyed readers. Each checks
 * the kind before converting and leaves through `fail()` otherwise, so Qt's silent defaults, such
 * as 0 or an empty string, never stand in for a bad value.
 */
#include "core/cosmetics/asset_json.h"

#include <QJsonDocument>
#include <cmath>
#include <stdexcept>

namespace zt::cosmetics {

void AssetJson::fail(const QString& what) const {
    throw std::runtime_error(
        QString(QStringLiteral("malformed ") + file_ + QStringLiteral(": ") + what).toStdString());
}

QJsonObject AssetJson::root(const QString& text) const {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isObject()) {
        // A parse error leaves the document empty, so one check covers both cases: broken text
        // reports the parser's message, a valid top-level list "not an object".
        fail(error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString());
    }
    return doc.object();
}

QJsonObject AssetJson::objectAt(const QJsonObject& map, const QString& key) const {
    // A missing key gives an undefined value, which fails the same check as a wrong kind.
    const QJsonValue v = map.value(key);
    if (!v.isObject()) {
        fail(QStringLiteral("\"%1\" is not an object").arg(key));
    }
    return v.toObject();
}

QJsonObject AssetJson::objectOf(const QJsonValue& value, const QString& what) const {
    if (!value.isObject()) {
        fail(what + QStringLiteral(" is not an object"));
    }
    return value.toObject();
}

QJsonArray AssetJson::listAt(const QJsonObject& map, const QString& key) const {
    const QJsonValue v = map.value(key);
    if (!v.isArray()) {
        fail(QStringLiteral("\"%1\" is not a list").arg(key));
    }
    return v.toArray();
}

double AssetJson::numberAt(const QJsonObject& map, const QString& key) const {
    const QJsonValue v = map.value(key);
    if (!v.isDouble()) {
        fail(QStringLiteral("\"%1\" is not a number").arg(key));
    }
    return v.toDouble();
}

int AssetJson::integerAt(const QJsonObject& map, const QString& key) const {
    const double d = numberAt(map, key);
    // 3.0 passes and 2.5 does not. The bound keeps the value within `int`, where the conversion
    // below is defined.
    if (d != std::floor(d) || std::abs(d) > 1e9) {
        fail(QStringLiteral("\"%1\" is not an integer").arg(key));
    }
    return int(d);
}

QString AssetJson::textAt(const QJsonObject& map, const QString& key) const {
    const QJsonValue v = map.value(key);
    if (!v.isString()) {
        fail(QStringLiteral("\"%1\" is not a text").arg(key));
    }
    return v.toString();
}

std::vector<double> AssetJson::numbersAt(const QJsonValue& value, qsizetype count, const QString& key) const {
    const auto wrong = [&] {
        fail(QStringLiteral("\"%1\" is not a list of %2 numbers").arg(key).arg(count));
    };
    if (!value.isArray() || value.toArray().size() != count) {
        wrong();
    }
    std::vector<double> out;
    for (const QJsonValue& x : value.toArray()) {
        if (!x.isDouble()) {
            wrong();
        }
        out.push_back(x.toDouble());
    }
    return out;
}

}  // namespace zt::cosmetics
