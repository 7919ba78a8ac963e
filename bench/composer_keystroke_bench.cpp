// One keystroke in the composer: a letter typed and taken back (two edits) in a 4,000-character text
// holding 20 mentions, through the mention field (followEdit moves every mention after the caret and
// the mention formats are drawn again), against the same two edits in a bare plain-text editor.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "bench/app_theme.h"
#include "bench/bench_support.h"
#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/mentions/mention_text_field.h"

namespace {

constexpr int kLength = 4000;
constexpr int kMentions = 20;
constexpr int kCaret = 100;  // before every mention, so each edit moves all of them

struct Fixture {
    Fixture() {
        // Twenty mentions spread over 4,000 characters of prose.
        QString text;
        for (int i = 0; i < kMentions; ++i) {
            while (text.size() < (i + 1) * (kLength / (kMentions + 1))) {
                text += QStringLiteral("lorem ipsum ");
            }
            const int at = int(text.size());
            text += u'@';
            controller.setValue({text, zt::TextSelection::collapsed(at + 1), {}});
            controller.insertMention({zt::MentionKind::user, QStringLiteral("u%1").arg(i),
                                      QStringLiteral("Person %1").arg(i), std::nullopt},
                                     at + 1, at);
            text = controller.text();
        }
        while (text.size() < kLength) {
            text += u'x';
        }
        // The padding is typed at the end; then the caret moves to where the benchmark types.
        controller.setValue({text, zt::TextSelection::collapsed(int(text.size())), {}});
        controller.setValue({text, zt::TextSelection::collapsed(kCaret), {}});
        field = new zt::MentionTextField(controller);
        field->resize(600, 200);
        field->show();
        bare = new QPlainTextEdit;
        bare->setPlainText(text);
        bare->resize(600, 200);
        bare->show();
        QCoreApplication::processEvents();
    }
    zt::MentionTextEditingController controller;
    zt::MentionTextField* field = nullptr;
    QPlainTextEdit* bare = nullptr;
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void typeAndTakeBack(QPlainTextEdit* editor) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(kCaret);
    editor->setTextCursor(cursor);
    editor->insertPlainText(QStringLiteral("a"));
    QTextCursor back = editor->textCursor();
    back.deletePreviousChar();
    editor->setTextCursor(back);
}

void BM_MentionFieldKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        typeAndTakeBack(f.field);
        benchmark::DoNotOptimize(f.controller.composerMentions().size());
    }
    if (f.controller.mentions().size() != kMentions) {
        state.SkipWithError("the mentions did not survive the edits");
    }
}
BENCHMARK(BM_MentionFieldKeystroke)->MeasureProcessCPUTime();

void BM_PlainEditorKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        typeAndTakeBack(f.bare);
        benchmark::DoNotOptimize(f.bare->document()->characterCount());
    }
}
BENCHMARK(BM_PlainEditorKeystroke)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt::bench::useAppTheme();
    zt::bench::timeByCpu();
    return zt::bench::runWithRatio(argc, argv, "BM_MentionFieldKeystroke", "BM_PlainEditorKeystroke");
}
