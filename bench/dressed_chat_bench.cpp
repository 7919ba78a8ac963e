// Paint cost per frame of a dressed chat on a 1300 × 1000 screen at pixel ratio 1: twelve message rows,
// each with its sender's avatar at r 24 in an animated border or effect (or both), a 260 × 24
// nameplate behind the name and a 320 × 48 bubble in its decoration, through the row helpers, beside
// a 340 × 480 profile card with its scene and card frame; the clock steps 1/30 s a frame. The 90th
// percentile of 600 frames (after a warm-up that lets every sprite arrive) against that of a plain
// fill of the same screen; the rows alone and the card alone are printed before it. Moving items
// draw their next frame ahead on worker threads, so the p90 is the UI thread's time per frame
// (waits for a late frame included). The frames start on a 60 Hz beat, as a display asks for them,
// and each steps the clock, twice the cosmetic clock's own rate: the workers get one display frame
// to draw the next step. The same frames back to back (the workers get only the UI thread's own
// time), with nothing drawn ahead, and the CPU time of every thread per frame are printed beside it.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/card_ahead.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "core/cosmetics/scene_art.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/dressed_views.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"

namespace {

using namespace zt;

constexpr int kRows = 12;
constexpr int kRowHeight = 80;
constexpr int kFrames = 600;
constexpr QSize kScreen(1300, 1000);
const QRectF kCard(940, 20, 340, 480);
constexpr std::chrono::nanoseconds kDisplayFrame(1'000'000'000 / 60);

// The ones the issue found slowest, so the frame is a dressed chat at its dearest.
const QStringList kBorders = {u"border.ember"_qs, u"border.aurora"_qs, u"border.neon"_qs, u"border.frost"_qs};
const QStringList kEffects = {u"avatar.foxfire"_qs, u"avatar.fairies"_qs, u"avatar.bats"_qs};
const QStringList kBubbles = {u"bubble.ember"_qs, u"bubble.starlit"_qs, u"bubble.neon"_qs, u"bubble.runes"_qs,
                              u"bubble.vines"_qs};
const QStringList kPlates = {u"nameplate.hearth"_qs, u"nameplate.aurora"_qs, u"nameplate.nebula"_qs};
const QString kScene = u"profile.aurora"_qs;
const QString kFrame = u"card.grimoire"_qs;

struct Fixture {
    Fixture() {
        new LocalizationScope(u"en", &root);
        QList<CosmeticItem> items;
        for (const QString& id : kBorders) {
            items.append({id, CosmeticKind::border, id, 10});
        }
        for (const QString& id : kEffects) {
            items.append({id, CosmeticKind::avatarEffect, id, 10});
        }
        for (const QString& id : kBubbles) {
            items.append({id, CosmeticKind::bubble, id, 10});
        }
        for (const QString& id : kPlates) {
            items.append({id, CosmeticKind::nameplate, id, 10});
        }
        catalog = std::make_unique<CosmeticsCatalog>(items);
        http = std::make_unique<HttpService>(tokens, HttpService::UpgradeRequired{}, &clock);
        appearance =
            std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_qs, *http, preferences, &clock);
        for (int i = 0; i < kRows; ++i) {
            AppearanceUpdatedResponse event;
            event.userId = QStringLiteral("u%1").arg(i);
            // A border alone, an effect alone, then both, in turn.
            if (i % 3 != 1) {
                event.border = kBorders[i % kBorders.size()];
            }
            if (i % 3 != 0) {
                event.avatarEffect = kEffects[i % kEffects.size()];
            }
            event.hasBubble = true;
            event.bubble = kBubbles[i % kBubbles.size()];
            event.hasNameplate = true;
            event.nameplate = kPlates[i % kPlates.size()];
            appearance->apply(event);
            users.append(event.userId);
            rowKeys.append(QStringLiteral("row-%1").arg(i));
        }
        rows = std::make_unique<DressedRows>(DressedLooks(appearance.get(), catalog.get()));
        scope = new CosmeticClockScope(&root, 30, clock);
        root.resize(kScreen);
        // The card as the profile's widgets paint it: the frame's back pass, the box, the scene and
        // the frame's front pass, with a second instance of the frame for its front drawn ahead.
        card.setScene([] { return cosmetics::profileEffectArtFor(kScene); });
        card.setFrame(cosmetics::cardArtFor(kFrame), cosmetics::cardArtFor(kFrame));
        keepClear = cosmetics::review::profileKeepClear(kCard.width());
    }

    QWidget root;
    async::FakeClock clock;
    testing::FakeIdTokenSource tokens;
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(u"prefs.json"_qs)};
    std::unique_ptr<CosmeticsCatalog> catalog;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<AppearanceService> appearance;
    std::unique_ptr<DressedRows> rows;
    CosmeticClockScope* scope = nullptr;
    cosmetics::KeepClear keepClear;
    cosmetics::ProfileCardPainter card;
    QStringList users;
    QStringList rowKeys;
    QImage image{kScreen, QImage::Format_ARGB32_Premultiplied};
    double t = 0;
};

void paintRows(Fixture& f, QPainter& painter) {
    const DressedRowTime time{f.scope, true, true, 1};
    for (int i = 0; i < kRows; ++i) {
        const double y = 20 + i * kRowHeight;
        const QString& user = f.users[i];
        const QRectF avatar(24, y + 16, 48, 48);
        f.rows->paintAvatar(painter, avatar, user, 24, time, [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 120, 60));
            p.drawEllipse(avatar);
        });
        const QRectF plate(96, y, 260, 24);
        f.rows->paintNameplate(painter, plate, user, 12, time);
        painter.setPen(QColor(235, 235, 240));
        painter.drawText(plate.adjusted(10, 0, 0, 0), Qt::AlignVCenter,
                         QStringLiteral("Wren of the %1th").arg(i));
        const QRectF bubble(96, y + 28, 320, 48);
        f.rows->paintBubble(painter, f.rowKeys[i], bubble, user, std::nullopt, false, QColor(52, 48, 66), 18,
                            false, time, 1, [](QPainter& p) {
                                p.setPen(QColor(235, 235, 240));
                                p.drawText(QPointF(14, 29), QStringLiteral("The caravan leaves at dawn"));
                            });
    }
}

void paintCard(Fixture& f, QPainter& painter) {
    f.card.paint(painter, {kCard, QColor(0x2B2930), 24, f.keepClear}, f.t, f.scope->shared().clock().next(),
                 [](QPainter& p) {
                     p.setPen(QColor(235, 235, 240));
                     p.drawText(QPointF(24, 200), QStringLiteral("Wren of the Eastern Reach"));
                 });
}

// One frame: the clock steps, the screen is cleared and the chosen parts painted.
void paintFrame(Fixture& f, bool rows, bool card) {
    f.t += 1.0 / 30;
    f.scope->shared().clock().setSeconds(f.t);
    QPainter painter(&f.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(f.image.rect(), QColor(30, 30, 36));
    if (rows) {
        paintRows(f, painter);
    }
    if (card) {
        paintCard(f, painter);
    }
}

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Timing {
    double p90 = 0;  // the UI thread's wall time per frame
    double cpu = 0;  // the process's CPU time per frame, every thread counted
    double ui = 0;   // the UI thread's own CPU time per frame (the rest of its wall time is waiting)
};

// A frame starts on every beat of `period` (a late frame starts the next at once, as a display
// loop does); zero paints the frames back to back.
Timing time(const std::function<void()>& frame, std::chrono::nanoseconds period = kDisplayFrame) {
    std::vector<double> times;
    times.reserve(kFrames);
    const double cpuStart = cpuSeconds();
    const double uiStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto beat = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(beat + period * i);
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpu = (cpuSeconds() - cpuStart) / kFrames;
    const double ui = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiStart) / kFrames;
    std::sort(times.begin(), times.end());
    return {times[size_t(kFrames * 9 / 10)], cpu, ui};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto* f = new Fixture;
    // The first frames lay out every art and make its sprites and still layers, some on worker
    // threads; the warm-up waits for them so the frames counted are steady ones.
    for (int i = 0; i < 8; ++i) {
        paintFrame(*f, true, true);
        QThreadPool::globalInstance()->waitForDone();
        cosmetics::review::drainSprites();
        QCoreApplication::processEvents();
    }
    // The card's scene is baked on a worker: it is in every frame counted.
    for (int i = 0; i < 500 && f->card.sceneWaitingForBake(); ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        paintFrame(*f, false, true);
    }
    const Timing fill = time([&] { paintFrame(*f, false, false); });
    // The same frames with every moving item drawn on the UI thread, as a reference.
    cosmetics::ahead::setEnabled(false);
    const Timing alone = time([&] { paintFrame(*f, true, true); });
    cosmetics::ahead::setEnabled(true);
    const Timing rows = time([&] { paintFrame(*f, true, false); });
    const Timing card = time([&] { paintFrame(*f, false, true); });
    const Timing whole = time([&] { paintFrame(*f, true, true); });
    const Timing unpaced = time([&] { paintFrame(*f, true, true); }, {});
    std::printf("p90 per frame at 60 Hz: plain fill %.3f ms, rows %.3f ms, card %.3f ms, whole %.3f ms "
                "(%.3f ms with nothing drawn ahead; %.3f ms back to back)\n",
                fill.p90 * 1e3, rows.p90 * 1e3, card.p90 * 1e3, whole.p90 * 1e3, alone.p90 * 1e3,
                unpaced.p90 * 1e3);
    std::printf("CPU per frame, every thread: rows %.3f ms, card %.3f ms, whole %.3f ms (%.3f ms with nothing "
                "drawn ahead)\n",
                rows.cpu * 1e3, card.cpu * 1e3, whole.cpu * 1e3, alone.cpu * 1e3);
    std::printf("UI thread's own CPU per frame: rows %.3f ms, card %.3f ms, whole %.3f ms\n", rows.ui * 1e3,
                card.ui * 1e3, whole.ui * 1e3);
    bench::printRatio("rows", rows.p90 / fill.p90, rows.p90);
    bench::printRatio("card", card.p90 / fill.p90, card.p90);
    bench::printRatio("", whole.p90 / fill.p90, whole.p90);
    return 0;
}
