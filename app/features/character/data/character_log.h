#pragma once
// The logging category of the characters layer ("zt.characters": the character service and
// repository, the character state holders and the avatars). One line per event; never a token.

#include <QLoggingCategory>
#include <QString>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcCharacters)

void characterLog(const QString& line);
void characterWarning(const QString& line);

}  // namespace zt
