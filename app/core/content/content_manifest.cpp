/*
 * Turns manifest bytes into a table of files and a list of font families, checking each entry by
 * itself. Only a document of the wrong kind or version throws; a bad entry is left out. Files are
 * read before fonts, because a family is accepted only if its paths are in the finished table.
 */
#include "core/content/content_manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "core/errors/format_exception.h"

namespace zt {

bool ContentManifest::isHash(const QString& text) {
    if (text.size() != 64) {
        return false;
    }
    for (const QChar c : text) {
        // Upper-case digits are refused, so one hash has only one spelling as a file name.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

std::optional<ContentFile> ContentManifest::fileFrom(const QString& path, const QJsonValue& value) {
    // The ".." test looks anywhere in the path, so even "assets/a..b.json" is refused.
    if (!path.startsWith(QLatin1String("assets/")) || path.contains(QLatin1String(".."))) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject entry = value.toObject();
    // A missing or non-text value becomes an empty string here, which the length check in `isHash`
    // rejects.
    const QString sha = entry.value(QStringLiteral("sha256")).toString();
    if (!isHash(sha)) {
        return std::nullopt;
    }
    const QJsonValue sizeValue = entry.value(QStringLiteral("size"));
    if (!sizeValue.isDouble()) {
        return std::nullopt;
    }
    // Checked as a double first: converting 1e300 or a fraction to an integer would be wrong.
    const double size = sizeValue.toDouble();
    // 2.5 fails against its floor of 2, 0 is below the minimum and 1e300 is over the limit, while
    // 33554432 itself still passes.
    if (!std::isfinite(size) || size != std::floor(size) || size < 1 || size > double(kMaxFileSize)) {
        return std::nullopt;
    }
    const QJsonValue eager = entry.value(QStringLiteral("eager"));
    return ContentFile{sha, static_cast<qint64>(size), eager.isBool() && eager.toBool()};
}

ContentManifest ContentManifest::parse(const QByteArray& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    // Text that is not valid JSON gives a null document, which is no object and is refused here
    // too. The number 1.0 is accepted, the string "1" is not.
    if (!document.isObject() || !version.isDouble() || version.toDouble() != 1) {
        throw FormatException(QStringLiteral("not a version 1 manifest"));
    }
    const QJsonObject root = document.object();
    ContentManifest manifest;
    const QJsonValue files = root.value(QStringLiteral("files"));
    if (files.isObject()) {
        const QJsonObject object = files.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (const std::optional<ContentFile> file = fileFrom(it.key(), it.value())) {
                manifest.files.insert(it.key(), *file);
            }
        }
    }
    const QJsonValue fonts = root.value(QStringLiteral("fonts"));
    if (fonts.isObject()) {
        const QJsonObject object = fonts.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.key().isEmpty() || !it.value().isArray()) {
                continue;
            }
            QStringList paths;
            bool allListed = true;
            for (const QJsonValue& item : it.value().toArray()) {
                if (!item.isString()) {
                    // An item that is not text is ignored without rejecting the family: a list of
                    // one listed path and the number 5 keeps the path.
                    continue;
                }
                paths.append(item.toString());
                allListed = allListed && manifest.files.contains(item.toString());
            }
            // One unlisted path drops the whole family. The empty check is needed because
            // `allListed` stays true when no path was read.
            if (!paths.isEmpty() && allListed) {
                manifest.fonts.append({it.key(), paths});
            }
        }
    }
    return manifest;
}

}  // namespace zt
