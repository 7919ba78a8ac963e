#pragma once
// The manifest of published content: which packaged asset paths the service replaces, with the
// SHA-256 and size of each published file, and which fonts the files make up.
//
//     ContentManifest manifest = ContentManifest::parse(bytes);   // throws FormatException
//
// No manifest text ever becomes a file path: a path must begin "assets/" and hold no "..", and
// stored files are named only by their validated hash (64 lower-case hex digits). An entry that
// breaks a rule is skipped alone; the rest of the manifest stays valid. Sizes are checked as
// numbers before they are converted (1 to 32 MiB, whole numbers only).

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace zt {

// One published file: its bytes are kept under their SHA-256.
struct ContentFile {
    QString sha256;
    qint64 size = 0;
    bool eager = false;

    bool operator==(const ContentFile&) const = default;
};

struct ContentManifest {
    static constexpr qint64 kMaxFileSize = 33'554'432;  // 32 MiB

    // Asset path ("assets/…") → file.
    QHash<QString, ContentFile> files;
    // Font family → asset paths (each a key of `files`), families in manifest order.
    QList<QPair<QString, QStringList>> fonts;

    // Refuses a document that is not an object or whose "version" is not 1 with FormatException
    // "not a version 1 manifest".
    static ContentManifest parse(const QByteArray& text);
    // The entry of one path, or none when the path or the entry breaks a rule.
    static std::optional<ContentFile> fileFrom(const QString& path, const QJsonValue& value);
    // Whether the text is a hash a stored file may be named by.
    static bool isHash(const QString& text);

    bool operator==(const ContentManifest&) const = default;
};

}  // namespace zt
