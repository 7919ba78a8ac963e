#include "features/chat/presentation/widgets/colour_emoji_highlighter.h"

#include "features/chat/domain/message_text.h"
#include "features/chat/presentation/widgets/message_spans.h"

namespace zt {

void ColourEmojiHighlighter::highlightBlock(const QString& text) {
    colourEmoji(text);
}

void ColourEmojiHighlighter::colourEmoji(const QString& text) {
    for (const TextRun& run : emojiRuns(text)) {
        // One code unit at a time: a mention over part of the run keeps its own format there.
        for (int i = int(run.start); i < int(run.start + run.length); ++i) {
            QTextCharFormat f = format(i);
            f.setFontFamilies(colourEmojiFamilies());
            setFormat(i, 1, f);
        }
    }
}

}  // namespace zt
