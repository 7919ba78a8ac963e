// Laying out 5,000 mixed message rows (links, action text, mentions, inline custom emoji, stickers,
// attachment boxes, reactions) at one width with the message row kind, against plain QTextLayouts of
// the same texts at the same width (both measured here, best of three passes).

#include <QApplication>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/widgets/message_row.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRows = 5000;
constexpr int kWidth = 600;

// The same id is spliced into one of the texts and answered by emojiUrl in main; the two have to
// agree for the emoji to get its URL.
const QString kEmoji = u"0a1b2c3d-0000-4000-8000-00000000abcd"_s;

// Builds the rows from the index alone, with features on different cycles so that they meet in
// many combinations. Row 35 has the first text (35 % 5 = 0), a reaction, and a sticker, because 35
// divides by 7 but not by 14; row 14 has the last text, an image and no reaction.
std::vector<std::shared_ptr<zt::MessageRow>> mixedRows() {
    const QStringList texts = {
        u"_draws her sword_ and looks at @Ann across the fire"_s,
        u"See https://maps.example/road and the notes at www.example.com/notes."_s,
        u"The wind :e:"_s + kEmoji + u": drops at dusk and the flats turn copper; we walk at night."_s,
        u"We have four days of water, five if nobody washes, and one crate of figs half eaten already by "
        u"someone who will not admit it, a spare wheel, three good ropes and one bad one."_s,
        u"ok"_s,
    };
    zt::Mention ann;
    ann.id = u"u-ann"_s;
    ann.name = u"Ann"_s;
    std::vector<std::shared_ptr<zt::MessageRow>> rows;
    for (int i = 0; i < kRows; ++i) {
        auto r = std::make_shared<zt::MessageRow>();
        r->message.messageId = u"m%1"_s.arg(i);
        r->message.userId = i % 3 == 0 ? u"me"_s : u"bob"_s;
        r->message.content = texts[i % texts.size()];
        // Each row carries the mention, though only the first text contains @Ann.
        r->message.mentions = {ann};
        r->message.createdAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0)).addSecs(i * 30);
        if (i % 7 == 0) {
            zt::Attachment a;
            a.type = i % 14 == 0 ? zt::AttachmentType::image : zt::AttachmentType::sticker;
            a.id = u"a%1"_s.arg(i);
            a.url = u"https://cdn.example/a.png"_s;
            r->message.attachments = {a};
        }
        if (i % 5 == 0)
            r->message.reactions.insert(u"bob"_s, {u"👍"_s});
        r->me = u"me"_s;
        r->motionKey = r->message.messageId;
        rows.push_back(r);
    }
    return rows;
}

// The pass timed once to warm it, then kRepetitions times.
template <typename Pass>
std::vector<double> timesMs(Pass pass) {
    std::vector<double> times;
    for (int i = 0; i <= zt::bench::kRepetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Pass 0 only warms up and its time is dropped, which is why the loop runs to kRepetitions
        // inclusive.
        if (i > 0) {
            times.push_back(ms);
        }
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto rows = mixedRows();
    zt::MessageRowSources sources;
    sources.emojiUrl = [](const QString& id) -> std::optional<QString> {
        return id == kEmoji ? std::optional<QString>(u"https://cdn.example/e.png"_s) : std::nullopt;
    };
    zt::MessageRowTexts texts;
    texts.unknownUser = u"Unknown User"_s;
    // The clock handed over is a fixed moment, so the result doesn't depend on the day the
    // benchmark is run.
    const zt::MessageRowKind kind(
        texts, [] { return QDateTime(QDate(2024, 6, 2), QTime(9, 0)); }, sources);
    zt::ZtTokens tokens;
    zt::RowLayoutContext context;
    // The context keeps only the address of tokens, so tokens must stay alive through the timed
    // passes.
    context.width = kWidth;
    context.tokens = &tokens;
    // Both sides add their heights here and the sum is printed, so the layout work has a used
    // result. It covers the warming passes too, so it is many times the height of one list.
    double total = 0;
    const std::vector<double> rowsMs = timesMs([&] {
        for (const auto& r : rows)
            total += kind.layout(zt::PaintedRow{u"k"_s, 2, r}, context)->height;
    });
    QFont font;
    font.setPixelSize(15);
    const std::vector<double> plainMs = timesMs([&] {
        for (const auto& r : rows) {
            // A new layout for each row and pass, so no shaped text carries over from an earlier
            // pass.
            QTextLayout layout(r->message.content, font);
            QTextOption option;
            // Breaks inside a word when it is wider than the line, as a long link can be.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            double y = 0;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                // The width decides how much text the line takes, so it is set before the height
                // is read and the next line is created. Lines here are 600 - 120 = 480 px wide.
                line.setLineWidth(kWidth - 120);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            total += y;
        }
    });
    std::printf("%d rows, %.0f px laid out\n", kRows, total);
    zt::bench::printInfo("plain_text_layouts", zt::bench::repeated(plainMs).median, "ms");
    zt::bench::printMeasured("", rowsMs, plainMs);
    return 0;
}
