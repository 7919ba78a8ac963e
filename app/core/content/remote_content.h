#pragma once
// Published content: asset files that the service publishes to replace packaged ones without a new
// release, listed by a manifest and kept in a private folder.
//
// What is here is what start-up readers need: the kept manifest, the stored files and whether a path
// is listed. Fetching, verifying and refreshing the manifest are added beside it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace zt {

// One published file: its bytes are kept under their SHA-256 (64 lower-case hex digits).
struct ContentFile {
    QString sha256;
    qint64 size = 0;
    bool eager = false;

    bool operator==(const ContentFile&) const = default;
};

struct ContentManifest {
    // Asset path ("assets/…") → file.
    QHash<QString, ContentFile> files;

    bool operator==(const ContentManifest&) const = default;
};

// The private folder of published files; names are plain file names.
class ContentStore {
public:
    virtual ~ContentStore();
    // The file's bytes; nothing when it does not exist or cannot be opened.
    virtual std::optional<QByteArray> read(const QString& name) = 0;
};

class RemoteContent {
public:
    RemoteContent(ContentManifest manifest, std::shared_ptr<ContentStore> store);

    const ContentManifest& manifest() const { return manifest_; }
    // Whether the current manifest lists the path.
    bool has(const QString& path) const { return manifest_.files.contains(path); }
    int fileCount() const { return int(manifest_.files.size()); }
    // The stored file of a listed path; never downloads.
    std::optional<QByteArray> cached(const QString& path) const;

private:
    ContentManifest manifest_;
    std::shared_ptr<ContentStore> store_;
};

}  // namespace zt
