/*
 * Defines the logging category and the two functions that write a line at debug or warning level.
 */
#include "features/character/data/character_log.h"

namespace zt {

Q_LOGGING_CATEGORY(lcCharacters, "zt.characters")

void characterLog(const QString& line) {
    // noquote() matters because QDebug would otherwise wrap a QString in quotation marks and
    // escape characters in it.
    qCDebug(lcCharacters).noquote() << line;
}

void characterWarning(const QString& line) {
    qCWarning(lcCharacters).noquote() << line;
}

}  // namespace zt
