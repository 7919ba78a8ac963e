#pragma once
// The pictures of the angel wings border: one page per size ("card" for profile cards, "chat" for
// chat avatars), each with the points of its left wing (root, wrist, tip) and two layers cut from
// the page (the feathers and the shoulder), and one breathing curve shared by both sizes.
//
//     AngelWingFrames::load();                     // the first call starts the one load
//     if (const Wings* wings = AngelWingFrames::card()) { … }
//
// "assets/cosmetics/angelwings/wings.json" and its pages are read once per process through the
// content bundle (published content when it lists the file, else the build's own assets), under
// `loadCosmeticImage` ("angelwings"), so waiting painters repaint when it ends. Both sizes are set
// together once everything loaded; any failure is logged as "Angel Wings: " and the error, and the
// sizes stay empty for the life of the process (never retried). Page names come from content that
// may be downloaded: only a plain file name is accepted. The pages decode on the application's pool;
// everything else, the stores included, is the UI thread's.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <utility>
#include <vector>

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

// The breathing curve: (time, degrees) moments eased one to the next within a period.
struct Breath {
    double period = 1;
    std::vector<std::pair<double, double>> moments;

    // From {"period": seconds, "moments": [[time, value], …]}; throws std::runtime_error when a key
    // is missing or mistyped, the period is not above 0 or the times do not strictly ascend.
    static Breath from(const QJsonObject& map);
    // At d = t mod period: eased (half a cosine) from the moment before to the first moment whose
    // time is not below d; 0 after the last moment.
    double at(double t) const;
};

// One layer of a page: its source rectangle in the page and the rectangle of the same size in the
// wing's frame where it is drawn.
struct WingLayer {
    QRectF source;
    QRectF target;
};

// One size of wings.
struct Wings {
    Breath breath;
    QPointF root;
    QPointF wrist;
    QPointF tip;
    QImage page;
    WingLayer wing;
    WingLayer shoulder;

    // Reads one size ({"page", "cell", "root", "wrist", "tip", "wing", "shoulder"}) and decodes its
    // page (first frame, full size) from `source`; throws std::runtime_error on any failure.
    static QCoro::Task<Wings> load(AssetSource& source, Breath breath, QJsonObject size);
};

class AngelWingFrames {
public:
    static inline const QString kPath = QStringLiteral("assets/cosmetics/angelwings/wings.json");
    static inline const QString kFolder = QStringLiteral("assets/cosmetics/angelwings");

    // Starts the one load of the process (later calls do nothing).
    static void load();
    // The loaded sizes; null until both loaded, and for good after a failure.
    static const Wings* card();
    static const Wings* chat();
    // Whether the load ran to its end (successfully or not).
    static bool finished();

    // Tests and the gallery: where the files are read from (null: the content bundle), and a fresh
    // start (no sizes, no load made), with the number of loads started since.
    static void useSource(AssetSource* source);
    static void reset();
    static int loadsStarted();
};

}  // namespace zt::cosmetics
