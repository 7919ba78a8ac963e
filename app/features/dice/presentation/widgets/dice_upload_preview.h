#pragma once
// A picture shown on a die before the user pays for turning it into dice: a palette from the
// picture's average colour, a temporary decal theme carrying the picture under an in-memory key, and
// the view that owns that key.
//
//     auto* preview = new DiceUploadPreview(bytes, 160, parent);   // the picture, then the dressed die
//
// The picture is decoded once, at most 512 × 512, on a worker (bytes in, picture and palette out):
// the window stays responsive for a large upload. The view shows nothing until it is decoded, then
// the picture while the die is still being built, then the die.
//
// The view owns its in-memory picture: registered in DiceTextureCache when its theme is built,
// forgotten when the view lets the theme go (new bytes, removal). A decode that finishes for bytes
// the view no longer shows registers nothing, so no preview picture stays in the cache.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace zt {

class DiceThemeSwatch;

struct UploadPalette {
    QRgb body = 0xFFC8C8C8;
    QRgb bodyAlt = 0xFF383838;
    QRgb edge = 0xFF787878;
    QRgb ink = 0xFF1A1A1A;

    bool operator==(const UploadPalette&) const = default;
};

inline constexpr UploadPalette kFallbackUploadPalette{};
inline const QString kUploadPreviewPrefix = QStringLiteral("memory://dice-upload-preview/");

// Samples about 48 × 48 pixels of raw RGBA bytes (rows top to bottom) for the average colour.
UploadPalette paletteFromRgba(const QByteArray& rgba, int width, int height);
// The fallback palette when the picture's pixels cannot be read.
UploadPalette paletteOf(const QImage& picture);
// The "preview:upload" decal theme of a palette over the picture at `key`.
DiceThemeSpec uploadPreviewTheme(const UploadPalette& palette, const QString& key);
inline constexpr int kUploadPictureSide = 512;

// A picture decoded for the preview (null when the bytes are no picture) and its palette.
struct DecodedUpload {
    QImage picture;
    UploadPalette palette;
};
// Decodes the first frame at most 512 × 512 (aspect kept) and derives its palette, on the calling
// thread.
DecodedUpload decodeUploadNow(const QByteArray& bytes);
// The same on a QThreadPool worker.
QCoro::Task<DecodedUpload> decodeUpload(QByteArray bytes);
// Registers a decoded picture under a new key made from the identity of `bytes` and answers the theme.
DiceThemeSpec provideUploadPreview(const DecodedUpload& decoded, const QByteArray& bytes);
// Decodes the bytes on a worker, registers the picture under a new key and answers the theme; none
// when the bytes are no picture.
QCoro::Task<std::optional<DiceThemeSpec>> buildUploadPreviewTheme(QByteArray bytes);

class DiceUploadPreview : public QWidget {
    Q_OBJECT
public:
    DiceUploadPreview(QByteArray bytes, double size, QWidget* parent = nullptr,
                      DiceAtlasSource atlases = DiceAtlasSource::cache());
    ~DiceUploadPreview() override;

    // Other bytes (another buffer, not compared by content) release the preview and build anew.
    void setBytes(QByteArray bytes);
    const std::optional<DiceThemeSpec>& theme() const { return theme_; }
    // The decoded picture shown until the die is at hand; null until decoded.
    const QImage& picture() const { return picture_; }
    DiceThemeSwatch* swatch() const { return swatch_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> build(QPointer<DiceUploadPreview> self, QByteArray bytes, int generation);
    void release();

    QByteArray bytes_;
    QImage picture_;
    double size_;
    DiceAtlasSource atlases_;
    int generation_ = 0;
    std::optional<DiceThemeSpec> theme_;
    DiceThemeSwatch* swatch_ = nullptr;
};

}  // namespace zt
