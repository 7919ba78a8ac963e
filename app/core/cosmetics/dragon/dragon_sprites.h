#pragma once
// The pocket dragon's sprite sheet: "assets/cosmetics/dragon/dragon.json" describes one looping clip,
// "routine" (its moments: where the dragon is and what it does), and for each resolution class one
// sprite frame per moment on that class's page images. `DragonSprites` reads the sheet and every
// page file once per run and decodes pages as the painter asks for them, keeping the three each
// class asked for last.
//
//     DragonSprites::load();                                   // the first call starts the load
//     if (const dragon::Sheet* sheet = DragonSprites::sheet()) {
//         DragonSprites::request(sheet->classes[0], page);     // used now: decode, keep among three
//         QImage image = DragonSprites::page(name);            // null until decoded
//     }
//
// The files are read through the startup content bundle. The sheet is published in one step once
// every page file is in memory, so a painter sees no sheet or a complete one. Any failure before
// that is logged once as "Pocket Dragon sprites: " + the error and leaves the dragon without a
// sheet for the run. Page names may come from downloaded content and are joined to the folder path,
// so only plain file names are accepted; the sheet's indices and times are checked so that nothing
// reads out of range or divides by zero. A page that does not decode is marked failed for the run
// and logged once. Pages decode with Qt's image reader under its allocation limit. UI thread only.

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

namespace dragon {

// One sprite: a rectangle of a page and the pivot (from the rectangle's top-left, in page pixels)
// that is put on the dragon's placed position.
struct Frame {
    int page = 0;
    QRectF source;
    QPointF pivot;
};

// One resolution.
struct Class {
    QString name;
    double ppu = 1;  // page pixels per dragon unit
    QStringList pages;
    std::vector<Frame> frames;  // one per moment
};

// One moment of the clip.
struct Moment {
    QPointF seat;    // from the head anchor, dragon units
    QPointF flight;  // from the avatar centre, path units
    double settle = 0;
    bool inFront = false;
    QPointF mouth;   // from the placed position, dragon units
    QPointF breath;  // direction of a smoke ring
    double shadow = 0;
};

struct Sheet {
    std::vector<Class> classes;  // by ascending ppu
    std::vector<Moment> moments;
    std::vector<double> times;  // start of each moment, seconds, ascending
    std::map<int, std::vector<QPointF>> hulls;
    int stillFrame = 0;
    double ringAt = 0;
    double ringLife = 0;
    std::map<QString, QByteArray> files;  // page bytes, filled by the loader

    // Throws std::runtime_error for a missing key, a value of the wrong kind, a page name that is
    // not a plain file name, or indices and times that do not fit the moments.
    static Sheet parse(const QJsonObject& json);
    // The last moment starting at or before `seconds`, or 0.
    int momentAt(double seconds) const;
};

}  // namespace dragon

class DragonSprites {
public:
    static inline const QString kFolder = QStringLiteral("assets/cosmetics/dragon");

    // Starts the one load of the run; later calls do nothing.
    static void load();
    // The published sheet, or null.
    static const dragon::Sheet* sheet();
    // Counts the sheets published in the run, so caches made from an earlier one can tell.
    static int serial();
    // Marks page `index` of `cls` as used now and has it decoded; the class keeps its last three.
    static void request(const dragon::Class& cls, int index);
    // The decoded page, or a null image.
    static QImage page(const QString& name);
    static bool finished();

    // Tests and the gallery: where the files are read from (null: the startup bundle), a fresh
    // start, the loads started since, a class's recent pages (oldest first) and the pages that
    // failed to decode.
    static void useSource(AssetSource* source);
    static void reset();
    static int loadsStarted();
    static QStringList recent(const QString& className);
    static QStringList failed();
    // Publishes a sheet directly (tests).
    static void publish(dragon::Sheet sheet);
};

}  // namespace zt::cosmetics
