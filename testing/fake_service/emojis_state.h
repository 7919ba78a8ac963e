#pragma once
// The stand-in's custom emojis of other users, as message rows fetch them by id. One instance per
// service (`service.state<EmojisState>()`), kept in the state folder.
//
//   GET base::sticker/emojis/<id>  → 200 the emoji object for a known id (any letter case), else 404;
//                                    every ask is counted

#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct EmojisState {
    std::map<QString, QJsonObject> emojis;  // lower-case id → {"id", "name", "url", ...}
    std::map<QString, int> asks;            // lower-case id → asks

    QJsonObject toJson() const {
        QJsonObject all;
        for (const auto& [id, emoji] : emojis)
            all.insert(id, emoji);
        return QJsonObject{{QStringLiteral("emojis"), all}};
    }
    void fromJson(const QJsonObject& json) {
        const QJsonObject all = json.value(QStringLiteral("emojis")).toObject();
        for (auto it = all.constBegin(); it != all.constEnd(); ++it)
            emojis[it.key().toLower()] = it.value().toObject();
    }
};

}  // namespace zt::fake
