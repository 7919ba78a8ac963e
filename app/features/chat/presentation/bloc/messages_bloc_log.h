#pragma once
// What the parts of MessagesBloc share inside the holder: its logging category and the temp-id test.

#include <QLoggingCategory>
#include <QString>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcMessagesBloc)

// Unconfirmed messages carry "temp_" ids; the service's never do.
inline bool isTempId(const QString& id) {
    return id.startsWith(QLatin1String("temp_"));
}

}  // namespace zt
