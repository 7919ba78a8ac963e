#pragma once
// JSON object text with its members in a fixed order (QJsonObject sorts them), for the stored records
// whose member order is part of their form.

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace zt {

QString orderedJsonText(const QList<QPair<QString, QJsonValue>>& members);

}  // namespace zt
