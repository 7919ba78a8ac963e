/*
 * Prepares picked pictures for preview and upload. A picker result becomes a PickedFile, and a
 * provider over that file reads and decodes it when a load is asked for. The scaling and cropping
 * steps return their file as it came, while the square crop works directly on encoded bytes.
 */
#include "core/images/picked_images.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>

namespace zt {

namespace {

class PickedImageProvider : public image_cache::ImageProvider {
public:
    explicit PickedImageProvider(PickedFile file) : file_(std::move(file)) {}

    std::optional<QString> immediateKey() const override { return std::nullopt; }
    QString describe() const override { return QStringLiteral("FileImage(\"%1\")").arg(file_.name()); }
    QCoro::Task<std::shared_ptr<const image_cache::DecodedImage>> load() const override {
        QByteArray bytes = file_.readAsBytes();
        const image_cache::DecodeBox natural;
        std::shared_ptr<const image_cache::DecodedImage> image =
            co_await image_cache::decodeImage(std::move(bytes), natural);
        co_return image;
    }

private:
    PickedFile file_;
};

}  // namespace

std::optional<PickedFile> xFileFromPicked(const FilePickerResult& result) {
    // An empty path counts as no path, so the bytes are still tried.
    if (result.path && !result.path->isEmpty()) {
        return PickedFile(*result.path);
    }
    if (!result.bytes) {
        return std::nullopt;
    }
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(result.name, *result.bytes).name();
    return PickedFile::fromBytes(*result.bytes, result.name, type, result.size);
}

image_cache::ProviderPtr pickedImageProvider(const PickedFile& file) {
    return std::make_shared<PickedImageProvider>(file);
}

QCoro::Task<PickedFile> scaleDownPicked(PickedFile file) {
    co_return file;
}

QCoro::Task<PickedFile> cropIfSupported(PickedFile file, std::function<void()>, std::optional<QString>) {
    co_return file;
}

QByteArray squareFromCentre(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull() || image.width() == image.height()) {
        return bytes;
    }
    const int side = std::min(image.width(), image.height());
    // For 201 x 100 the side is 100 and the left edge is 101 / 2 = 50, so the odd column is lost
    // on the right.
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // This asks whether the format has an alpha channel, not whether a pixel is see-through, so a
    // fully opaque picture with the channel also becomes a PNG. JPEG cannot store alpha.
    if (image.hasAlphaChannel()) {
        square.save(&buffer, "PNG");
    } else {
        square.save(&buffer, "JPEG", 90);
    }
    return out;
}

}  // namespace zt
