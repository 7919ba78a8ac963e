/*
 * Loads a sprite sheet description and the bytes of its page images, publishes them as one shared
 * sheet, and decodes pages on request. Loading parses and checks the JSON, fetches each page file
 * once, then requests the page that holds the still frame for each class. Decoded images are kept
 * apart from the encoded bytes, so a page dropped to save memory can be decoded again without
 * another fetch. All of it lives in one static state object, whose generation number lets a
 * coroutine that resumes after a reset notice that its result is stale.
 */
#include "core/cosmetics/dragon/dragon_sprites.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/asset_json.h"
#include "core/cosmetics/once_load.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"

namespace zt::cosmetics {

Q_LOGGING_CATEGORY(lcDragonSprites, "zt.cosmetics.dragon")

using dragon::Class;
using dragon::Frame;
using dragon::Moment;
using dragon::Sheet;

namespace {

const AssetJson kJson(QStringLiteral("dragon.json"));
const QString kPrefix = QStringLiteral("Pocket Dragon sprites: ");

struct SpriteState : OnceLoad {
    std::optional<Sheet> sheet;
    // Goes up with each published sheet and survives reset(), so a value seen for one sheet does
    // not come back for another.
    int serial = 0;
    std::map<QString, QImage> pages;
    std::set<QString> decoding;
    QStringList failed;
    // Page names by class name, least recently requested first; request() uses the order to choose
    // what to evict.
    std::map<QString, QStringList> recent;
};

// The object stays at one address for the whole run, and reset() assigns into it, so references
// held across a co_await remain valid.
SpriteState& state() {
    static SpriteState s;
    return s;
}

QPointF pointOf(const std::vector<double>& v, size_t at) {
    return {v[at], v[at + 1]};
}

// A failed check has no return after it, so this code counts on fail() to leave the function by
// throwing.
Class classOf(const QString& name, const QJsonObject& object) {
    Class c;
    c.name = name;
    c.ppu = kJson.numberAt(object, QStringLiteral("ppu"));
    if (!(c.ppu > 0)) {
        kJson.fail(QStringLiteral("class \"%1\": \"ppu\" is not above 0").arg(name));
    }
    for (const QJsonValue& p : kJson.listAt(object, QStringLiteral("pages"))) {
        const QString file =
            kJson.textAt(kJson.objectOf(p, QStringLiteral("a page")), QStringLiteral("file"));
        // The name is later joined to the asset folder to form a path, so it has to be a bare file
        // name.
        if (!plainAssetName(file)) {
            kJson.fail(QStringLiteral("class \"%1\": a page's \"file\" is not a plain file name").arg(name));
        }
        c.pages << file;
    }
    const QJsonObject frames = kJson.objectAt(object, QStringLiteral("frames"));
    for (const QJsonValue& f : kJson.listAt(frames, QStringLiteral("routine"))) {
        const std::vector<double> v = kJson.numbersAt(f, 7, QStringLiteral("a frame"));
        Frame frame;
        // Clamped before the cast because converting a double outside the int range is undefined.
        // A value of 1.9 gives page 1, and -3 becomes -1, which the next check rejects.
        frame.page = int(std::clamp(std::trunc(v[0]), -1.0, 1e6));
        if (frame.page < 0 || frame.page >= c.pages.size()) {
            kJson.fail(QStringLiteral("class \"%1\": a frame names page %2 of %3")
                           .arg(name)
                           .arg(v[0])
                           .arg(c.pages.size()));
        }
        // Layout of the seven numbers: page, source x, y, width, height, then pivot x, y.
        frame.source = QRectF(v[1], v[2], v[3], v[4]);
        frame.pivot = pointOf(v, 5);
        c.frames.push_back(frame);
    }
    return c;
}

QCoro::Task<void> loadSheet(int generation) {
    SpriteState& s = state();
    // The reference is used again after each suspension, so a source set through useSource() must
    // outlive the load.
    AssetSource& from = s.source ? *s.source : ContentAssets::startup();
    try {
        const QString text =
            co_await from.loadString(DragonSprites::kFolder + QStringLiteral("/dragon.json"), false);
        Sheet sheet = Sheet::parse(kJson.root(text));
        for (const Class& c : sheet.classes) {
            for (const QString& name : c.pages) {
                // Classes may share a page file; its bytes are fetched once and stored under the
                // name.
                if (sheet.files.count(name)) {
                    continue;
                }
                QByteArray bytes = co_await from.loadBytes(DragonSprites::kFolder + u'/' + name);
                sheet.files.emplace(name, std::move(bytes));
            }
        }
        // A reset during the awaits above has raised the generation, and publishing now would put
        // an old sheet into the fresh state.
        if (generation != s.generation) {
            co_return;
        }
        s.sheet = std::move(sheet);
        ++s.serial;
        s.finished = true;
        // Read back from the state, since the local sheet has been moved from.
        const Sheet& published = *s.sheet;
        for (const Class& c : published.classes) {
            // Checked after publishing: a still frame out of range is logged below and the sheet
            // stays available, but no page is requested ahead of use.
            if (published.stillFrame < 0 || published.stillFrame >= int(c.frames.size())) {
                throw std::runtime_error(QStringLiteral("the still frame %1 is not a frame of class \"%2\"")
                                             .arg(published.stillFrame)
                                             .arg(c.name)
                                             .toStdString());
            }
            DragonSprites::request(c, c.frames[size_t(published.stillFrame)].page);
        }
    } catch (const std::exception& e) {
        if (generation == s.generation) {
            qCWarning(lcDragonSprites).noquote() << kPrefix + QString::fromUtf8(e.what());
        }
    }
    // Reached after a failure too, so waiting code sees the load end even when there is no sheet.
    if (generation == s.generation) {
        s.finished = true;
    }
}

// Decodes one page from the published bytes; a page that does not decode is failed for the run.
QCoro::Task<void> decodePage(QString name, int generation) {
    SpriteState& s = state();
    // Must come before the erase: after a reset, the decoding set belongs to the new generation
    // and may hold the same name for a newer decode.
    if (generation != s.generation) {
        co_return;
    }
    s.decoding.erase(name);
    if (!s.sheet) {
        co_return;
    }
    auto bytes = s.sheet->files.find(name);
    if (bytes == s.sheet->files.end()) {
        co_return;
    }
    QString error;
    QImage image = decodeFirstFrame(bytes->second, &error);
    if (image.isNull()) {
        s.failed << name;
        qCWarning(lcDragonSprites).noquote()
            << kPrefix + QStringLiteral("page ") + name + QStringLiteral(": ") + error;
        co_return;
    }
    s.pages[name] = std::move(image);
}

}  // namespace

Sheet Sheet::parse(const QJsonObject& json) {
    Sheet sheet;
    const QJsonObject classes = kJson.objectAt(json, QStringLiteral("classes"));
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        sheet.classes.push_back(classOf(it.key(), kJson.objectOf(it.value(), QStringLiteral("a class"))));
    }
    if (sheet.classes.empty()) {
        kJson.fail(QStringLiteral("no classes"));
    }
    // Ascending by ppu; classes with equal ppu keep the key order of the JSON object.
    std::stable_sort(sheet.classes.begin(), sheet.classes.end(),
                     [](const Class& a, const Class& b) { return a.ppu < b.ppu; });

    const QJsonObject clips = kJson.objectAt(json, QStringLiteral("clips"));
    const QJsonObject routine = kJson.objectAt(clips, QStringLiteral("routine"));
    const QJsonObject events = kJson.objectAt(routine, QStringLiteral("events"));
    for (const QJsonValue& m : kJson.listAt(routine, QStringLiteral("frames"))) {
        const std::vector<double> v = kJson.numbersAt(m, 11, QStringLiteral("a moment"));
        Moment moment;
        moment.seat = pointOf(v, 0);
        moment.flight = pointOf(v, 2);
        moment.settle = v[4];
        moment.inFront = v[5] > 0.5;
        moment.mouth = pointOf(v, 6);
        moment.breath = pointOf(v, 8);
        moment.shadow = v[10];
        sheet.moments.push_back(moment);
    }
    const int count = int(sheet.moments.size());
    if (count == 0) {
        kJson.fail(QStringLiteral("the routine has no moments"));
    }
    for (const Class& c : sheet.classes) {
        // Frames and moments are matched by index, so each class needs exactly one frame per
        // moment.
        if (int(c.frames.size()) != count) {
            kJson.fail(QStringLiteral("class \"%1\" has %2 frames for %3 moments")
                           .arg(c.name)
                           .arg(c.frames.size())
                           .arg(count));
        }
    }

    // Hulls are optional and keyed by moment index written as a decimal string; a moment without
    // one has no entry in the map.
    if (routine.contains(QStringLiteral("hulls"))) {
        const QJsonObject hulls = kJson.objectAt(routine, QStringLiteral("hulls"));
        for (auto it = hulls.begin(); it != hulls.end(); ++it) {
            bool ok = false;
            const int index = it.key().toInt(&ok, 10);
            if (!ok || index < 0 || index >= count) {
                kJson.fail(QStringLiteral("hull \"%1\" is not a moment").arg(it.key()));
            }
            std::vector<QPointF> points;
            if (!it.value().isArray()) {
                kJson.fail(QStringLiteral("hull \"%1\" is not a list").arg(it.key()));
            }
            for (const QJsonValue& p : it.value().toArray()) {
                points.push_back(pointOf(kJson.numbersAt(p, 2, QStringLiteral("a hull point")), 0));
            }
            sheet.hulls[index] = std::move(points);
        }
    }

    double fps = 30;
    if (routine.contains(QStringLiteral("fps"))) {
        fps = kJson.numberAt(routine, QStringLiteral("fps"));
        if (!(fps > 0)) {
            kJson.fail(QStringLiteral("\"fps\" is not above 0"));
        }
    }
    const QJsonValue times = routine.value(QStringLiteral("times"));
    if (times.isArray()) {
        const std::vector<double> v = kJson.numbersAt(times, count, QStringLiteral("times"));
        for (size_t i = 0; i < v.size(); ++i) {
            // Snaps to the nearest 1/60 second: 0.034 * 60 = 2.04 rounds to 2, giving about
            // 0.0333. Two times may snap to the same value, so the check below accepts equal
            // neighbours.
            const double snapped = std::round(v[i] * 60) / 60;
            if (i > 0 && !(snapped >= sheet.times.back())) {
                kJson.fail(QStringLiteral("\"times\" are not ascending"));
            }
            sheet.times.push_back(snapped);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            // Without a list of times the moments are evenly spaced: at 30 fps, moment 15 starts
            // at 0.5 s.
            sheet.times.push_back(i / fps);
        }
    }

    sheet.stillFrame = int(std::clamp(
        std::trunc(kJson.numberAt(kJson.objectAt(json, QStringLiteral("still")), QStringLiteral("frame"))),
        -1e9, 1e9));
    sheet.ringAt = kJson.numberAt(events, QStringLiteral("ring_at"));
    sheet.ringLife = kJson.numberAt(events, QStringLiteral("ring_life"));
    return sheet;
}

// Finds the last moment whose time is not after the given seconds, which needs times in ascending
// order. With times 0, 0.5 and 1, 0.5 gives 1, 0.7 gives 1 and 5 gives 2; anything before the
// first time gives 0. Among equal times the last one wins.
int Sheet::momentAt(double seconds) const {
    const auto it = std::upper_bound(times.begin(), times.end(), seconds);
    return it == times.begin() ? 0 : int(it - times.begin()) - 1;
}

void DragonSprites::load() {
    // Counted as a pending image, so decorations repaint when the sheet is published.
    state().startLoad(QStringLiteral("dragon"), QStringLiteral("DragonSprites"), loadSheet);
}

// Null until a sheet is published. The pointer leads into the shared state and reset() destroys
// its target, so fetch it again instead of storing it.
const Sheet* DragonSprites::sheet() {
    return state().sheet ? &*state().sheet : nullptr;
}

void DragonSprites::request(const Class& cls, int index) {
    SpriteState& s = state();
    if (index < 0 || index >= cls.pages.size()) {
        return;
    }
    const QString name = cls.pages[index];
    QStringList& recent = s.recent[cls.name];
    // Removing before appending keeps names unique and moves a repeated request to the newest end.
    recent.removeAll(name);
    recent << name;
    if (!s.pages.count(name) && !s.decoding.count(name) && !s.failed.contains(name)) {
        // Marked before the decode starts, because decodePage() erases the mark; set afterwards,
        // it could stay behind and block later requests for this page.
        s.decoding.insert(name);
        const int generation = s.generation;
        async::detach(loadCosmeticImage(QStringLiteral("dragon:") + name,
                                        [name, generation] { return decodePage(name, generation); }),
                      QStringLiteral("DragonSprites"));
    }
    // Keeps three names per class: with a, b, c listed, requesting d drops the image of a. Its
    // encoded bytes stay in the sheet.
    while (recent.size() > 3) {
        s.pages.erase(recent.takeFirst());
    }
}

// Gives a null image until the page is decoded, and neither starts a decode nor refreshes the
// eviction order. QImage shares its pixels, so a returned copy outlives eviction.
QImage DragonSprites::page(const QString& name) {
    const auto& pages = state().pages;
    auto it = pages.find(name);
    return it == pages.end() ? QImage() : it->second;
}

int DragonSprites::serial() {
    return state().serial;
}

// True after a failed load as well; sheet() tells the two outcomes apart.
bool DragonSprites::finished() {
    return state().finished;
}

// Only the pointer is stored, and it survives reset(). Null selects the startup assets; a load
// already running keeps the source it began with.
void DragonSprites::useSource(AssetSource* source) {
    state().source = source;
}

// Clears everything except the source and the serial, and raises the generation so that loads and
// decodes still in flight discard their results.
void DragonSprites::reset() {
    SpriteState& s = state();
    AssetSource* source = s.source;
    const int generation = s.generation + 1;
    const int serial = s.serial;
    s = SpriteState();
    s.source = source;
    s.generation = generation;
    s.serial = serial;
}

int DragonSprites::loadsStarted() {
    return state().loads;
}

QStringList DragonSprites::recent(const QString& className) {
    const auto& recent = state().recent;
    auto it = recent.find(className);
    return it == recent.end() ? QStringList() : it->second;
}

QStringList DragonSprites::failed() {
    return state().failed;
}

// Installs a ready sheet without parse()'s checks and without requesting pages; its files must
// already hold the bytes of pages that are to be decoded.
void DragonSprites::publish(Sheet sheet) {
    SpriteState& s = state();
    s.started = true;
    s.finished = true;
    s.sheet = std::move(sheet);
    ++s.serial;
}

}  // namespace zt::cosmetics
