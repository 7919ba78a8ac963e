#pragma once
// The private folder of published content. Names are plain file names (no folders): the kept
// manifest ("manifest.json", "manifest.etag") and one file per published file, named by its hash.
//
// Writes go to "<name>.partial" first, are flushed to disk and then renamed over the name, so a
// reader never sees a half-written file under the final name; left-overs are removed by the next
// prune. UI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zt {

class ContentStore {
public:
    virtual ~ContentStore();
    // The file's bytes; nothing when it does not exist or cannot be read.
    virtual std::optional<QByteArray> read(const QString& name) = 0;
    // Puts the file in place; throws Exception when the disk refuses.
    virtual void write(const QString& name, const QByteArray& bytes) = 0;
    virtual bool exists(const QString& name) = 0;
    // Removes the file; a missing file is no error.
    virtual void remove(const QString& name) = 0;
    // The plain files of the folder (not sub-folders, not recursive).
    virtual QStringList names() = 0;
};

class DirectoryContentStore final : public ContentStore {
public:
    // Creates the folder (with its parents) when missing.
    explicit DirectoryContentStore(QString folder);

    const QString& folder() const { return folder_; }

    std::optional<QByteArray> read(const QString& name) override;
    void write(const QString& name, const QByteArray& bytes) override;
    bool exists(const QString& name) override;
    void remove(const QString& name) override;
    QStringList names() override;

private:
    QString pathOf(const QString& name) const;

    QString folder_;
};

// The folder store of "published_content" under `parent` (empty: the application support folder
// of the current user); none when that folder cannot be found or created.
std::shared_ptr<ContentStore> openContentStore(const QString& parent = {});

}  // namespace zt
