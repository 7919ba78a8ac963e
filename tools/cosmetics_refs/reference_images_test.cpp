// Today's painters against the pictures they painted before their speed-up, and the eight-lane loops
// against their plain twins. For every case of reference_cases.h (every painter of every cosmetics
// registry) at both clock times:
// - the picture is within its tolerance of the committed reference: no channel more than `most` off,
//   and no more than `share` of the pixels with a channel more than `level` off (2/255 and none by
//   default; each case allowed more is listed with why);
// - the picture painted with the plain twins forced (the reference program run with ZT_PLAIN_LANES=1,
//   so no sprite or kept pixels of the eight-lane run are reused) is within 1/255 of it. A whole run
//   with ZT_PLAIN_LANES=1 holds the plain twins' pictures to the references.
// With ZT_REFERENCE_DIFFS=<folder>, each case over 0 writes today's picture, the plain one and an
// amplified difference image there for a look.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tools/cosmetics_refs/reference_cases.h"

namespace zt::cosmetics::reference {

void PrintTo(const ReferenceCase& item, std::ostream* os) {
    *os << QString(item.kind + QLatin1Char('/') + item.id).toStdString();
}

namespace {

struct Tolerance {
    int level = 2;       // a channel this far off (out of 255) or nearer counts as the same
    double share = 0.0;  // of the pixels, the part that may be farther off than `level`
    int most = 2;        // and no channel farther off than this
};

// The cases allowed beyond 2/255, each group with why (the difference images of ZT_REFERENCE_DIFFS
// show where). Every other case keeps the default: no channel more than 2/255 off.
struct Allowance {
    Tolerance tolerance;
    const char* why;
    std::vector<const char*> cases;
};

const std::vector<Allowance>& allowances() {
    static const std::vector<Allowance> table = {
        {{2, 0.0015, 5},
         "the ring's bulb halos are sampled and blended by hand, two pixels at a time: their soft tails "
         "land up to 4/255 off the engine's gradient fills on some 40 pixels (every effect worn with the "
         "ring shows the ring's)",
         {"border/border.fairylights", "worn/avatar.sparkle",    "worn/avatar.hearts",
          "worn/avatar.halo",          "worn/avatar.orbit",      "worn/avatar.crown",
          "worn/avatar.melody",        "worn/avatar.refraction", "worn/avatar.foxfire",
          "worn/avatar.fairies",       "worn/avatar.catears",    "worn/avatar.bats",
          "worn/avatar.ghosts",        "worn/avatar.moonphases", "worn/avatar.rosepetals",
          "worn/avatar.moonglow",      "worn/avatar.holocat",    "worn/avatar.midnightcat",
          "worn/avatar.gingercat",     "worn/avatar.monarch",    "worn/avatar.dragon",
          "worn/avatar.horns",         "worn/avatar.goggles",    "worn/avatar.antlers",
          "worn/avatar.raincloud",     "worn/avatar.puppyears",  "worn/avatar.wolfears",
          "worn/avatar.foxears",       "worn/avatar.bunnyears",  "worn/avatar.glitch"}},
        {{2, 0.001, 5},
         "anti-aliased edges: shapes filled by hand or from outlines flattened once, glows laid from "
         "kept ramps and sprites laid in bands of device rows put a few edge pixels 3 to 5/255 off "
         "the engine's own fills and strokes",
         {"avatar/avatar.bats",        "avatar/avatar.catears",      "avatar/avatar.crown",
          "avatar/avatar.fairies",     "avatar/avatar.gingercat",    "avatar/avatar.hearts",
          "avatar/avatar.holocat",     "avatar/avatar.midnightcat",  "avatar/avatar.monarch",
          "avatar/avatar.moonphases",  "avatar/avatar.orbit",        "border/border.aurora",
          "border/border.clockwork",   "border/border.cloudnine",    "border/border.ember",
          "border/border.galaxy",      "border/border.horizon",      "border/border.koi",
          "border/border.prism",       "border/border.sakura",       "border/border.soulfire",
          "bubble/bubble.holofoil",    "bubble/bubble.neon",         "bubble/bubble.rivets",
          "bubble/bubble.runes",       "bubble/bubble.silverlining", "bubble/bubble.vines",
          "card/card.foiledge",        "card/card.gearworks",        "card/card.seafoam",
          "card/card.starlight",       "plate/nameplate.aurora",     "plate/nameplate.hollow",
          "plate/nameplate.tide",      "plate/nameplate.village",    "scene/profile.aurora",
          "scene/profile.butterflies", "scene/profile.embers",       "scene/profile.fireworks",
          "scene/profile.jellyfish",   "scene/profile.lanterns",     "scene/profile.pumpkins",
          "scene/profile.snow",        "scene/profile.starfall",     "scene/profile.sunbeams"}},
        {{2, 0.0001, 3},
         "the small pumpkins' carvings are composed by hand (their glow, flame and fills within a few "
         "levels of the engine's): two of their pixels land 3/255 off; drawn through the engine the "
         "picture is within 2/255",
         {"border/border.jackolantern"}},
        {{2, 0.0001, 3},
         "its ticks and rune strokes, under a device pixel wide, are laid at the opacity their rounded "
         "device width gives: the engine reads that width off the turned transform's scale a rounding "
         "under, a 256th lower, and one pixel lands 3/255 off",
         {"border/border.arcane"}},
        {{2, 0.0006, 20},
         "the sweep is laid only over the columns its ramp reaches: a few pixels on the rounded right "
         "corners' rim take the clip's coverage apart",
         {"plate/nameplate.dragonhide"}},
        {{2, 0.0005, 8},
         "the two cloud banks are blended into one image of the band's pixels: their rim on the rounded "
         "right corner takes the clip's coverage apart",
         {"plate/nameplate.cloudsea"}},
        {{2, 0.0035, 8},
         "the flame's puffs are summed in 16-bit integers and laid by hand through the arch's coverage",
         {"plate/nameplate.hearth"}},
        {{2, 0.0035, 6},
         "the grid's lines are added by hand, a line's partly covered first and last columns one by "
         "one: the row at the horizon sits a few levels apart",
         {"plate/nameplate.synthwave"}},
        {{2, 0.011, 8},
         "the mist is drawn from sliding glows, the clouds as one glow batch and the moon from a still "
         "baked at the frame's pixels: the mist's soft pixels are up to 7/255 apart",
         {"scene/profile.nightfall"}},
        {{2, 0.004, 5},
         "the mist is baked once per card area and copied in at whole pixels, the beams composed by hand",
         {"scene/profile.moonbeams"}},
    };
    return table;
}

Tolerance toleranceOf(const QString& name) {
    for (const Allowance& allowance : allowances()) {
        for (const char* item : allowance.cases) {
            if (name == QLatin1String(item)) {
                return allowance.tolerance;
            }
        }
    }
    return {};
}

struct Difference {
    int most = 0;      // the largest channel difference
    double share = 0;  // of the pixels, the part off by more than the tolerance's level
    int pixels = 0;    // how many those are
};

Difference differenceOf(const QImage& a, const QImage& b, int level) {
    Difference d;
    if (a.size() != b.size()) {
        d.most = 256;
        d.share = 1;
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int off =
                std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                          std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            d.most = std::max(d.most, off);
            d.pixels += off > level ? 1 : 0;
        }
    }
    d.share = double(d.pixels) / (double(a.width()) * a.height());
    return d;
}

// Each channel's difference times 16 on black, so a level or two shows.
QImage amplified(const QImage& a, const QImage& b) {
    QImage out(a.size(), QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        auto* po = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const auto up = [](int d) { return std::min(255, 16 * std::abs(d)); };
            po[x] = qRgb(up(qRed(pa[x]) - qRed(pb[x])), up(qGreen(pa[x]) - qGreen(pb[x])),
                         up(qBlue(pa[x]) - qBlue(pb[x])));
        }
    }
    return out;
}

QImage loaded(const QString& path) {
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString referencesFolder() {
    return QDir(qEnvironmentVariable("ZT_TEST_DATA")).filePath(QStringLiteral("references"));
}

void keepForLook(const ReferenceCase& item, double t, const QString& what, const QImage& image) {
    const QString folder = qEnvironmentVariable("ZT_REFERENCE_DIFFS");
    if (folder.isEmpty()) {
        return;
    }
    const QString path = QDir(folder).filePath(
        item.fileName(t).replace(QStringLiteral(".png"), what + QStringLiteral(".png")));
    QDir().mkpath(QFileInfo(path).path());
    image.save(path);
}

class Reference : public ::testing::TestWithParam<ReferenceCase> {
protected:
    static void SetUpTestSuite() { loadReferenceAssets(); }
};

TEST_P(Reference, TodaysPaintersKeepThePicturesAndTheTwinsAgree) {
    const ReferenceCase& item = GetParam();
    const QString name = item.kind + QLatin1Char('/') + item.id;

    // The plain twins' pictures, from a process of their own. In a run with the plain twins forced
    // (ZT_PLAIN_LANES=1) today's pictures are theirs too: those are held to the references, and the
    // twins agree with themselves.
    QTemporaryDir plainFolder;
    ASSERT_TRUE(plainFolder.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZT_PLAIN_LANES"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("ZT_COSMETICS_REFS"), {plainFolder.path(), name});
    ASSERT_TRUE(program.waitForFinished(240000)) << "the reference program did not finish";
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const Tolerance tolerance = toleranceOf(name);
    for (const double t : kReferenceTimes) {
        SCOPED_TRACE(qPrintable(name + QStringLiteral(" t %1").arg(t)));
        const QImage today = item.paint(t);
        const QImage reference = loaded(QDir(referencesFolder()).filePath(item.fileName(t)));
        ASSERT_FALSE(reference.isNull()) << "no reference picture " << item.fileName(t).toStdString();
        const Difference off = differenceOf(today, reference, tolerance.level);
        if (off.most > 0) {
            keepForLook(item, t, QStringLiteral("-today"), today);
            keepForLook(item, t, QStringLiteral("-diff"), amplified(today, reference));
        }
        std::printf("%s t %g: most %d, %d pixels (%.4f%%) over %d\n", qPrintable(name), t, off.most,
                    off.pixels, 100 * off.share, tolerance.level);
        EXPECT_LE(off.share, tolerance.share)
            << off.pixels << " pixels over " << tolerance.level << "/255, the most " << off.most;
        EXPECT_LE(off.most, tolerance.most);

        const QImage plain = loaded(QDir(plainFolder.path()).filePath(item.fileName(t)));
        ASSERT_FALSE(plain.isNull());
        const Difference twins = differenceOf(today, plain, 1);
        if (twins.most > 0) {
            keepForLook(item, t, QStringLiteral("-plain"), plain);
            keepForLook(item, t, QStringLiteral("-twins"), amplified(today, plain));
        }
        EXPECT_EQ(twins.pixels, 0) << "the plain twins are off by up to " << twins.most << "/255";
    }
}

// "border/border.gold" → "border_border_gold": case names hold letters, digits and underscores only.
std::string caseName(const ::testing::TestParamInfo<ReferenceCase>& info) {
    std::string name = QString(info.param.kind + QLatin1Char('_') + info.param.id).toStdString();
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCase, Reference, ::testing::ValuesIn(referenceCases()), caseName);

}  // namespace
}  // namespace zt::cosmetics::reference
