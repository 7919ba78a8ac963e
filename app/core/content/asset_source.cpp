/*
 * Reads packaged assets from Qt resources through one process-wide object that can keep decoded
 * texts by path. Text reads look at the kept texts first, while byte reads open the resource each
 * time. The kept texts have no lock, so text loads must not run on several threads at once.
 */
#include "core/content/asset_source.h"

#include <QFile>

#include "core/errors/app_exception.h"

namespace zt {

AssetSource::~AssetSource() = default;

QCoro::Task<QByteArray> AssetSource::loadBytes(QString path) {
    // Bytes that are not valid UTF-8 change on the way through text, so a source of binary files
    // must override this.
    const QString text = co_await loadString(std::move(path), false);
    co_return text.toUtf8();
}

QCoro::Task<QByteArray> BuiltInAssets::loadBytes(QString path) {
    std::optional<QByteArray> bytes = read(path);
    if (!bytes) {
        throw Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(path));
    }
    co_return *bytes;
}

BuiltInAssets& BuiltInAssets::instance() {
    static BuiltInAssets assets;
    return assets;
}

std::optional<QByteArray> BuiltInAssets::read(const QString& path) {
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QCoro::Task<QString> BuiltInAssets::loadString(QString path, bool cache) {
    // Checked whatever `cache` says: the flag decides only whether a new text is kept.
    if (const auto held = texts_.constFind(path); held != texts_.constEnd()) {
        co_return *held;
    }
    const std::optional<QByteArray> bytes = read(path);
    if (!bytes) {
        throw Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(path));
    }
    QString text = QString::fromUtf8(*bytes);
    if (cache) {
        texts_.insert(path, text);
    }
    co_return text;
}

}  // namespace zt
