#pragma once
// Where packaged asset files are read from: the build's own assets (Qt resources) or a bundle that
// prefers published content. Paths are the packaged ones, e.g. "assets/themes/index.json".

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace zt {

class AssetSource {
public:
    virtual ~AssetSource();

    // The asset's text (UTF-8). `cache` lets the source keep the text for later reads of the path.
    // Throws Exception when the source has no such asset.
    virtual QCoro::Task<QString> loadString(QString path, bool cache = true) = 0;
    // The asset's bytes; throws Exception when the source has no such asset. By default the text
    // read without caching, as UTF-8.
    virtual QCoro::Task<QByteArray> loadBytes(QString path);
};

// The build's own assets, compiled in as Qt resources under ":/" followed by the asset path. Texts
// read with `cache` are kept by path for the life of the process.
class BuiltInAssets final : public AssetSource {
public:
    static BuiltInAssets& instance();

    QCoro::Task<QString> loadString(QString path, bool cache = true) override;
    QCoro::Task<QByteArray> loadBytes(QString path) override;

    // The asset's bytes; nothing when the build has no such asset.
    static std::optional<QByteArray> read(const QString& path);

private:
    QHash<QString, QString> texts_;
};

}  // namespace zt
