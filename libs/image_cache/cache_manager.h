#pragma once
// A named on-disk cache of downloaded files (pictures, GIFs), kept in one folder: <root>/<key>.
//
// This is the part every user of a cache relies on: its configuration, its folder and the removal of one
// entry by key. Fetching, the records of stale and counted entries and the network image view build on
// it. Each entry's file is named by a hash of its key, so a key (a URL from outside) never becomes a
// path.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace zt::image_cache {

struct CacheConfig {
    QString key;                    // also the folder's name
    qint64 stalePeriodSeconds = 0;  // entries older than this are fetched again
    int maxObjects = 0;             // the most entries kept

    bool operator==(const CacheConfig&) const = default;
};

// The removal of an entry failed; the file is still there.
class CacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CacheManager {
public:
    // `root` is the folder that holds the cache's own folder (the user's cache folder).
    CacheManager(CacheConfig config, QString root);
    virtual ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    const CacheConfig& config() const { return config_; }
    // <root>/<key>
    const QString& folder() const { return folder_; }
    // Where the entry of `key` is kept, whether or not it exists.
    QString filePathFor(const QString& key) const;

    // Removes the entry of `key` (its file and its record). An entry that is not there counts as
    // removed. Throws CacheError when the file cannot be deleted.
    virtual QCoro::Task<void> removeFile(QString key);

private:
    CacheConfig config_;
    QString folder_;
};

}  // namespace zt::image_cache
