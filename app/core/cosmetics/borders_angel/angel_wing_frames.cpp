/*
 * Loads the wing description and its two pages into one process-wide state, and evaluates the
 * breathing curve. A load parses the whole JSON first, then reads and decodes the card page, then
 * the chat page, and stores both sizes only after the second succeeds. Each co_await lets other
 * UI-thread code run, including a reset, so the coroutine compares its generation with the state's
 * before it touches the state again. Parse and decode errors travel as exceptions to one handler,
 * which leaves the sizes empty.
 */
#include "core/cosmetics/borders_angel/angel_wing_frames.h"

#include <qcoro/qcorofuture.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/content/asset_source.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/asset_json.h"
#include "core/cosmetics/once_load.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"

namespace zt::cosmetics {

Q_LOGGING_CATEGORY(lcAngelWings, "zt.cosmetics.angelwings")

namespace {

const AssetJson kJson(QStringLiteral("wings.json"));

struct FrameState : OnceLoad {
    std::optional<Wings> card;
    std::optional<Wings> chat;
};

FrameState& state() {
    static FrameState s;
    return s;
}

QPointF pointAt(const QJsonObject& map, const QString& key) {
    const std::vector<double> p = kJson.numbersAt(map.value(key), 2, key);
    return {p[0], p[1]};
}

// Six numbers make both rectangles: source x, y, width, height, then target x, y. The target
// reuses the source's width and height, so a layer is moved but not scaled: 64, 0, 16, 16, 64, 24
// gives source (64, 0, 16, 16) and target (64, 24, 16, 16).
WingLayer layerAt(const QJsonObject& map, const QString& key) {
    const std::vector<double> l = kJson.numbersAt(map.value(key), 6, key);
    return {QRectF(l[0], l[1], l[2], l[3]), QRectF(l[4], l[5], l[2], l[3])};
}

QCoro::Task<void> loadAll(int generation) {
    FrameState& s = state();
    // The source is chosen once, before the first suspension, so a later useSource() does not
    // split one load between two sources.
    AssetSource& from = s.source ? *s.source : ContentAssets::bundle();
    try {
        const QString text = co_await from.loadString(AngelWingFrames::kPath, false);
        const QJsonObject root = kJson.root(text);
        const Breath breath = Breath::from(kJson.objectAt(root, QStringLiteral("breath")));
        const QJsonObject sizes = kJson.objectAt(root, QStringLiteral("sizes"));
        const QJsonObject cardSize = kJson.objectAt(sizes, QStringLiteral("card"));
        // Both sizes are looked up before any page is requested, so a missing "chat" fails without
        // reading a picture.
        const QJsonObject chatSize = kJson.objectAt(sizes, QStringLiteral("chat"));
        Wings card = co_await Wings::load(from, breath, cardSize);
        // A reset while the card's page decoded may have taken the source away with it.
        if (generation != s.generation) {
            co_return;
        }
        Wings chat = co_await Wings::load(from, breath, chatSize);
        // There is no suspension between the two moves, so a reader on this thread cannot see one
        // size without the other.
        if (generation == s.generation) {
            s.card = std::move(card);
            s.chat = std::move(chat);
        }
    } catch (const std::exception& e) {
        if (generation == s.generation) {
            qCDebug(lcAngelWings).noquote() << "Angel Wings: " + QString::fromUtf8(e.what());
        }
    }
    // Reached after success and after a caught failure alike. A load overtaken by a reset must not
    // mark its successor finished.
    if (generation == s.generation) {
        s.finished = true;
    }
}

}  // namespace

Breath Breath::from(const QJsonObject& map) {
    Breath b;
    b.period = kJson.numberAt(map, QStringLiteral("period"));
    // Written as a negation so that NaN is refused too; Breath::at divides by the period.
    if (!(b.period > 0)) {
        kJson.fail(QStringLiteral("the breath's period is not above 0"));
    }
    const QJsonValue moments = map.value(QStringLiteral("moments"));
    if (!moments.isArray()) {
        kJson.fail(QStringLiteral("\"moments\" is not a list"));
    }
    for (const QJsonValue& m : moments.toArray()) {
        const std::vector<double> pair = kJson.numbersAt(m, 2, QStringLiteral("moments"));
        // Equal times are refused as well as falling ones, because Breath::at divides by the gap
        // between neighbours.
        if (!b.moments.empty() && !(pair[0] > b.moments.back().first)) {
            kJson.fail(QStringLiteral("the breath's moments are not in ascending time"));
        }
        b.moments.emplace_back(pair[0], pair[1]);
    }
    return b;
}

double Breath::at(double t) const {
    // Taking the floor rather than truncating keeps d in the period for negative times: t = -1.5
    // with period 2 gives (-0.75 + 1) * 2 = 0.5.
    const double d = (t / period - std::floor(t / period)) * period;
    for (size_t i = 1; i < moments.size(); ++i) {
        const auto [tb, vb] = moments[i];
        if (tb >= d) {
            const auto [ta, va] = moments[i - 1];
            // Between (0, 0) and (1, 10), d = 0.5 gives 10 * (1 - cos(pi / 2)) / 2 = 5. The slope
            // is zero at both moments, so neighbouring pieces join without a kink.
            return va + (vb - va) * (1 - std::cos(M_PI * (d - ta) / (tb - ta))) / 2;
        }
    }
    return 0;
}

// The breath and the JSON object are taken by value so that they live in the coroutine across its
// suspensions. The source is only a reference and must outlive the loadBytes call.
QCoro::Task<Wings> Wings::load(AssetSource& source, Breath breath, QJsonObject size) {
    const QJsonValue pageName = size.value(QStringLiteral("page"));
    // Checked before the name is joined to the folder, so a name such as ".." or "sub/card.png"
    // never becomes part of a path.
    if (!pageName.isString() || !plainAssetName(pageName.toString())) {
        kJson.fail(QStringLiteral("\"page\" is not a plain file name"));
    }
    kJson.numbersAt(size.value(QStringLiteral("cell")), 2, QStringLiteral("cell"));
    Wings wings;
    wings.breath = std::move(breath);
    wings.root = pointAt(size, QStringLiteral("root"));
    wings.wrist = pointAt(size, QStringLiteral("wrist"));
    wings.tip = pointAt(size, QStringLiteral("tip"));
    wings.wing = layerAt(size, QStringLiteral("wing"));
    wings.shoulder = layerAt(size, QStringLiteral("shoulder"));
    const QPointF span = wings.tip - wings.root;
    // The border divides by this length to scale the wing to the avatar, so a zero span has to
    // stop here.
    if (!(std::hypot(span.x(), span.y()) > 0)) {
        kJson.fail(QStringLiteral("the wing's tip lies on its root"));
    }
    const QString name = pageName.toString();
    const QString path = AngelWingFrames::kFolder + u'/' + name;
    const QByteArray bytes = co_await source.loadBytes(path);
    // The first frame at its own size, decoded on the pool; `source` is not touched after it.
    QFuture<DecodedFrame> decoding = decodeFirstFrameOnPool(bytes);
    DecodedFrame decoded = co_await decoding;
    if (decoded.image.isNull()) {
        throw std::runtime_error(
            QString(QStringLiteral("page ") + name + QStringLiteral(": ") + decoded.error).toStdString());
    }
    wings.page = std::move(decoded.image);
    co_return wings;
}

void AngelWingFrames::load() {
    state().startLoad(QStringLiteral("angelwings"), QStringLiteral("AngelWingFrames"), loadAll);
}

// The pointer leads into the static state and holds until reset() empties it, so callers should
// ask again rather than keep it.
const Wings* AngelWingFrames::card() {
    return state().readable() && state().card ? &*state().card : nullptr;
}

const Wings* AngelWingFrames::chat() {
    return state().readable() && state().chat ? &*state().chat : nullptr;
}

bool AngelWingFrames::finished() {
    return state().finished;
}

void AngelWingFrames::useSource(AssetSource* source) {
    state().source = source;
}

// A load still in flight is not stopped; it finds its generation out of date when it resumes and
// stores nothing.
void AngelWingFrames::reset() {
    FrameState& s = state();
    s.card.reset();
    s.chat.reset();
    s.resetLoad();
}

int AngelWingFrames::loadsStarted() {
    return state().loads;
}

}  // namespace zt::cosmetics
