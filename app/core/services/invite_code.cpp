/*
 * Turns user text into an invitation code, cleaning before checking: "join/ab2-c3d" gives
 * "AB2C3D".
 */
#include "core/services/invite_code.h"

#include <QRegularExpression>

namespace zt {

std::optional<QString> normalizeInviteCode(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    static const QRegularExpression form(QStringLiteral("^[2-9A-HJKMNP-Z]{6}$"));
    // Text ending in "/" has an empty last part, so none results.
    QString code = text.trimmed().section(QLatin1Char('/'), -1);
    code.remove(blanks);
    code.remove(QLatin1Char('-'));
    code = code.toUpper();
    if (!form.match(code).hasMatch()) {
        return std::nullopt;
    }
    return code;
}

}  // namespace zt
