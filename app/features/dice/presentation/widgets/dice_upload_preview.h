#pragma once
// A picture shown on a die before the user pays for turning it into dice: a palette from the
// picture's average colour, a temporary decal theme carrying the picture under an in-memory key, and
// the view that owns that key.
//
//     auto* preview = new DiceUploadPreview(bytes, 160, parent);   // the picture, then the dressed die
//
// The view owns its in-memory picture: registered in DiceTextureCache when its theme is built,
// forgotten when the view lets the theme go (new bytes, removal) — and forgotten at once when a
// build finishes for bytes the view no longer shows, so no preview picture stays in the cache.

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
// Decodes the bytes (at most 512 × 512), registers the picture under a new key and answers the
// theme; none when the bytes are no picture.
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
