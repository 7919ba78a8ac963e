#include "core/services/auth/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zt {

namespace {

// The compact text of one value, by way of a one-element array.
QString valueText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString orderedJsonText(const QList<QPair<QString, QJsonValue>>& members) {
    QString text = QStringLiteral("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char(',');
        }
        text += valueText(members.at(i).first) + QLatin1Char(':') + valueText(members.at(i).second);
    }
    return text + QLatin1Char('}');
}

}  // namespace zt
