#include "core/services/install_id.h"

#include <QUrl>
#include <QUuid>

#include "core/errors/app_exception.h"
#include "libs/prefs/preferences.h"

namespace zt {

QCoro::Task<QString> installId(prefs::Preferences& preferences) {
    const QString key = QString::fromLatin1(kInstallIdKey);
    const std::optional<QString> stored = preferences.getString(key);
    // An empty id would make the socket address carry no install id for good: make a new one.
    if (stored && !stored->isEmpty()) {
        co_return *stored;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    preferences.setString(key, id);
    if (!preferences.flush()) {
        throw Exception(QStringLiteral("The install id could not be stored: ") + preferences.lastError());
    }
    co_return id;
}

QString socketInstallQuery(const std::optional<QString>& id) {
    if (!id || id->isEmpty()) {
        return {};
    }
    return QStringLiteral("&i=") + QString::fromLatin1(QUrl::toPercentEncoding(*id));
}

}  // namespace zt
