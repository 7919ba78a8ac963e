#include "libs/prefs/keys.h"

#include <QByteArray>
#include <QUrl>

namespace zt::prefs {

namespace {

// RFC 3986 leaves `.`, `_` and `~` unencoded; they are separators in our keys, so encode them too.
const QByteArray kAlsoEncode = QByteArrayLiteral("._~");

QString encodeId(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), kAlsoEncode));
}

}  // namespace

QString key(QStringView prefix, const QString& id) {
    return prefix.toString() + encodeId(id);
}

std::optional<QString> idFromKey(QStringView prefix, const QString& key) {
    if (!key.startsWith(prefix)) {
        return std::nullopt;
    }
    const QString rest = key.mid(prefix.size());
    const QByteArray latin = rest.toLatin1();
    if (QString::fromLatin1(latin) != rest) {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(latin);
    const QString id = QString::fromUtf8(bytes);
    // Only the one canonical spelling counts: "%2e", a bare "." or broken UTF-8 are not ours.
    if (encodeId(id) != rest) {
        return std::nullopt;
    }
    return id;
}

}  // namespace zt::prefs
