#pragma once
// The sprite pages the animal ears are cut from: "ears" (wolf, fox and bunny) and "ears_puppy" (the
// puppy's flaps and roots), each in a card size (180 page pixels per unit of avatar radius) and a
// chat size (96), read once per run from assets/cosmetics/ears/ through the content bundle.
//
//     if (auto page = EarPages::pageFor(sprite.page, ratio * r)) {   // none until decoded and rasterised
//         paint.shader = page->image->shader();
//     }
//
// The first ask starts the one load of all four files, in order (card then chat of page 0, then of
// page 1), each stored as soon as it decodes; the first failure is logged as one "Animal ears: " line
// and ends the load for the run (what was stored stays). Decoded pages are handed out as rasters of
// the sprite registry (`ShaderImages`): a page is decoded and rasterised on the application's pool
// and both are stored together (the registry rasterises one again on the UI thread after it dropped
// it); its `ready` fires when the load ends and when a raster is stored, so painters repaint. Avatars
// below 120 device pixels of radius use the chat page. UI thread only, but for the decodes.

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

class ShaderImage;

class EarPages {
public:
    static inline const QStringList kPageNames = {QStringLiteral("ears"), QStringLiteral("ears_puppy")};
    static inline const QString kFolder = QStringLiteral("assets/cosmetics/ears/");

    struct Page {
        std::shared_ptr<const ShaderImage> image;
        double perUnit;  // page pixels per unit of avatar radius
    };

    // Starts the load on the first call; later calls do nothing.
    static void load();
    // The page for a sprite's page index at a radius of `size` device pixels, or none.
    static std::optional<Page> pageFor(int page, double size);
    // The decoded page (null until loaded or after a failure).
    static QImage decoded(int page, bool card);
    static bool finished();

    // Where the files are read from (tests); null: the content bundle.
    static void useSource(AssetSource* source);
    // Forgets the pages and the load (tests).
    static void reset();
    static int loadsStarted();
};

}  // namespace zt::cosmetics
