#pragma once
// An AssetSource for tests: files by path from a map, with the paths asked for in order. A path that
// is not in the map fails its load ("no asset <path>"), as a missing bundled file does. And the
// bytes of a picture file to put in it.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "core/content/asset_source.h"

namespace zt::testing {

class MapAssetSource final : public AssetSource {
public:
    QCoro::Task<QString> loadString(QString path, bool) override {
        const QByteArray bytes = co_await loadBytes(path);
        co_return QString::fromUtf8(bytes);
    }
    QCoro::Task<QByteArray> loadBytes(QString path) override {
        asked << path;
        if (!files.contains(path)) {
            throw std::runtime_error(QString(QStringLiteral("no asset ") + path).toStdString());
        }
        co_return files.value(path);
    }

    QHash<QString, QByteArray> files;
    QStringList asked;
};

// A picture of `size` in one colour, encoded as `format` ("png", "webp").
inline QByteArray pictureFile(QSize size, QRgb colour, const char* format) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return bytes;
}

}  // namespace zt::testing
