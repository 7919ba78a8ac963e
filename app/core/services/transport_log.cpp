#include "core/services/transport_log.h"

#include <QRegularExpression>

namespace zt {

Q_LOGGING_CATEGORY(lcTransport, "zt.transport")

QString redactSecrets(const QString& text) {
    // A value runs to the next query separator, quote or white space; the token may be cut anywhere.
    static const QRegularExpression query(QStringLiteral(R"((token=)[^&\s"'#]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)[^\s"']+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString redacted = text;
    redacted.replace(query, QStringLiteral("\\1<redacted>"));
    redacted.replace(bearer, QStringLiteral("\\1<redacted>"));
    return redacted;
}

}  // namespace zt
