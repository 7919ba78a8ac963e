// Paint cost of the character form holding 20 profile sections of 50 entries each, at 720 × 900,
// moved by 24 px per frame (back to the top at the end) and painted, against a plain fill of the
// same area into the same frame image.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "bench/paint_floor.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "l10n/localizations.h"

namespace {

// Scrolls a fully filled form inside a real window and renders the whole window for each frame.
// The Fixture builds the character, the form and the window once and keeps the form's scroll bar,
// which the frame benchmark moves directly. The scroll position lives in that shared Fixture and
// carries over between runs. The plain fill uses the same image and page size.
constexpr QSize kPage(720, 900);

zt::Character fullCharacter() {
    zt::Character c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Wren");
    c.createdBy = QStringLiteral("me");
    c.personality = QStringLiteral("Calm, dry humour, keeps her promises.");
    // Both loops run to the model's own limits, so the form grows with them if they change.
    for (int s = 0; s < zt::ProfileSection::kMaxSections; ++s) {
        zt::ProfileSection section;
        section.title = QStringLiteral("Section %1").arg(s + 1);
        // Cycles through enum values 0 to 3, so sections 0, 4, 8 and so on share a kind.
        section.kind = static_cast<zt::ProfileSectionKind>(s % 4);
        for (int e = 0; e < zt::ProfileSection::kMaxEntries; ++e) {
            zt::ProfileEntry entry;
            entry.label = QStringLiteral("Label %1").arg(e + 1);
            entry.value = QStringLiteral("A value that takes a little room, number %1").arg(e + 1);
            entry.period = QStringLiteral("2010–2015");
            entry.notes = QStringLiteral("Some notes");
            section.entries.append(entry);
        }
        c.profileSections.append(section);
    }
    return c;
}

struct Fixture {
    Fixture() {
        new zt::LocalizationScope(u"en", &window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        zt::CharacterFormSources sources;
        // The same id as the character's createdBy.
        sources.userId = [] { return QStringLiteral("me"); };
        form = new zt::CharacterFormScreen(sources, fullCharacter(), std::nullopt, &window, &window);
        column->addWidget(form);
        window.resize(kPage);
        window.show();
        // Delivers the pending show and layout events, so the scroll range is worked out before
        // the first frame.
        QApplication::processEvents();
        // The object name has to match the one the form gives its scroll area, since findChild
        // returns null when nothing matches.
        bar = form->findChild<QScrollArea*>(QStringLiteral("character-form-scroll"))->verticalScrollBar();
    }
    QWidget window;
    zt::CharacterFormScreen* form = nullptr;
    QScrollBar* bar = nullptr;
    QImage frame{kPage, QImage::Format_ARGB32_Premultiplied};
};

// Created on the first call and kept to the end of the process, so its widgets are not torn down
// after the application object.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_FormScrollFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const int next = f.bar->value() + 24;
        // The wrap is decided before setValue, because a scroll bar clamps to its maximum and
        // would stay there, leaving later frames still. With a maximum of 1,000, 984 + 24 = 1,008
        // goes to 0.
        f.bar->setValue(next > f.bar->maximum() ? 0 : next);
        f.window.render(&f.frame);
        benchmark::DoNotOptimize(f.frame.constBits());
    }
}
BENCHMARK(BM_FormScrollFrame)->MeasureProcessCPUTime();

void BM_PlainFill(benchmark::State& state) {
    Fixture& f = fixture();
    zt::bench::plainFillFrames(state, f.frame, kPage);
}
BENCHMARK(BM_PlainFill)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return zt::bench::runWidgetsBench(argc, argv, "BM_FormScrollFrame");
}
