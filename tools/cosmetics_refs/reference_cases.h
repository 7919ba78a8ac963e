#pragma once
// The cases of the cosmetics' reference images: every painter of every cosmetics registry (avatar
// borders, avatar effects alone and worn with a ring, bubbles, card frames, scenes, nameplates), each
// painted at one fixed size and pixel ratio over an opaque ground at two clock times, as its review
// kit paints it, once its sprites, pictures and scene caches have arrived.
//
//     for (const ReferenceCase& item : referenceCases()) {
//         for (double t : kReferenceTimes) {
//             const QImage image = item.paint(t);
//             image.save(folder + item.fileName(t));
//         }
//     }
//
// The references in references/ were painted by cosmetics_refs built at e89f98dd, the last commit
// before the painters were made faster, with this folder copied in (it uses only the painters'
// registries and the review kit, which that tree has too); reference_images_test paints the same
// cases with today's painters and compares. Keep the cases, sizes and grounds as they are: a change
// here needs the references painted again from that commit.
// Call `loadReferenceAssets` once before painting (the shipped picture items some painters draw).

#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace zt::cosmetics::reference {

// The two clock times, in seconds, every case is painted at.
inline constexpr std::array<double, 2> kReferenceTimes = {1.5, 4.25};

struct ReferenceCase {
    QString kind;  // "border", "avatar", "worn", "bubble", "card", "scene", "plate"
    QString id;    // the registry id ("border.fairylights")
    double ratio = 1;
    std::function<QImage(double t)> paint;

    // "<kind>/<id>@<t × 100>.png", relative to the references folder.
    QString fileName(double t) const;
};

// Every case, in registry order, kind by kind.
std::vector<ReferenceCase> referenceCases();

// Loads the shipped picture items; call once, on the UI thread, before the first paint.
void loadReferenceAssets();

}  // namespace zt::cosmetics::reference
