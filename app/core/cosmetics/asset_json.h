#pragma once
// Strict reads of a bundled artwork's JSON description. Any value of the wrong kind throws a
// `std::runtime_error` naming the file and the key, so a broken file is skipped whole (its art draws
// without the frames) instead of being drawn half-read.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace zt::cosmetics {

class AssetJson {
public:
    // `file` is only the name used in the error texts ("malformed <file>: …").
    explicit AssetJson(QString file) : file_(std::move(file)) {}

    [[noreturn]] void fail(const QString& what) const;

    // The document's top-level object.
    QJsonObject root(const QString& text) const;

    QJsonObject objectAt(const QJsonObject& map, const QString& key) const;
    // `what` names the value in the error ("a class", "\"loop\"").
    QJsonObject objectOf(const QJsonValue& value, const QString& what) const;
    QJsonArray listAt(const QJsonObject& map, const QString& key) const;
    double numberAt(const QJsonObject& map, const QString& key) const;
    // A whole number within ±1e9.
    int integerAt(const QJsonObject& map, const QString& key) const;
    QString textAt(const QJsonObject& map, const QString& key) const;
    // A list of exactly `count` numbers; `key` names it in the error.
    std::vector<double> numbersAt(const QJsonValue& value, qsizetype count, const QString& key) const;

private:
    QString file_;
};

}  // namespace zt::cosmetics
