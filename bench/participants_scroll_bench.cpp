// Paint cost per frame of the chat settings' participants list with 2,000 members (names, role tags
// on every fifth, activity lines, menus, the viewer's own row) at 720 × 520, each frame scrolling by
// 24 px and painting the viewport into an image, against a plain fill of the same area.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/settings/participant_rows.h"
#include "features/friends/presentation/people_pictures.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"

namespace {

// Builds one window around a list of generated rows, then times two cases on the same image:
// scrolling and rendering the list, and filling an area as large as its viewport. Both cases share
// one fixture, created by whichever asks first, so the scroll position carries over between runs
// of the scroll case. The fixture holds widgets, so nothing may ask for it before
// runWidgetsBench() has made the application object.
constexpr QSize kArea(720, 520);

QList<zt::PaintedRow> participantRows() {
    QList<zt::PaintedRow> rows;
    for (int i = 0; i < 2000; ++i) {
        auto row = std::make_shared<zt::ParticipantRow>();
        row->userId = QStringLiteral("u%1").arg(i);
        row->name = QStringLiteral("Member number %1 of the guild").arg(i);
        row->you = i == 0;
        row->youLabel = QStringLiteral("You");
        row->blocked = i % 97 == 0;
        // Being blocked wins over having tags: row 485 divides by both 97 and 5 and gets no tags,
        // while row 5 gets two. Row 0 is the viewer's own row and a blocked one at once.
        if (row->blocked) {
            row->line = QStringLiteral("Blocked");
            row->lineIsError = true;
        } else if (i % 5 == 0) {
            row->tags = {{QStringLiteral("Keeper"), QColor(0xFF3F8EFC), QColor()},
                         {QStringLiteral("Scribe"), QColor(0xFFE07A5F), QColor()}};
            row->line = QStringLiteral("Last message 3 days ago");
            row->hasActivity = true;
        } else {
            row->line = QStringLiteral("Participant · Last message today");
            row->hasActivity = true;
        }
        row->menu = i % 3 != 0;
        rows.append({QStringLiteral("participant-") + row->userId, zt::kParticipantRowKind, row});
    }
    return rows;
}

struct Fixture {
    Fixture() : list(zt::async::systemClock()) {
        new zt::LocalizationScope(u"en", &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list.setDelegate(zt::kParticipantRowKind, std::make_shared<zt::ParticipantRowKind>(&pictures));
        list.setModel(&model);
        layout->addWidget(&list);
        model.reset(participantRows());
        window.resize(kArea);
        window.show();
        // The window's layout has to give the list its size before any frame, since the plain fill
        // takes its area from the viewport.
        QCoreApplication::processEvents();
        list.layoutNow();
    }
    QWidget window;
    zt::PeoplePictures pictures;
    zt::PaintedListModel model;
    zt::PaintedList list;
    QImage frame{kArea, QImage::Format_ARGB32_Premultiplied};
};

// Never deleted: a static object would be destroyed after the application object is gone, which
// widgets must not outlive.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ParticipantsScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        zt::bench::scrollListFrame(f.list, f.frame);
    }
}
BENCHMARK(BM_ParticipantsScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, f.list.viewport()->size());
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    // With no baseline named, the default "BM_PlainFill" applies, so the function above has to
    // keep that name.
    return zt::bench::runWidgetsBench(argc, argv, "BM_ParticipantsScrollFrame");
}
