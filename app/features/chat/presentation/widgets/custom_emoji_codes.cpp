/*
 * Keeps a short list of chosen emoji names and swaps their typed tokens for codes. The rewrite
 * walks the text once, copying finished codes as they are and handing the stretches between them
 * to a lambda that looks names up in the list. Text goes only from the input to a separate output,
 * so inserted codes are not scanned again.
 */
#include "features/chat/presentation/widgets/custom_emoji_codes.h"

#include <QRegularExpression>

#include "features/chat/domain/message_text.h"

namespace zt {

void CustomEmojiCodes::put(const QString& name, const QString& kind, const QString& id) {
    for (auto& [known, code] : entries_) {
        if (known == name) {
            code = {kind, id};
            return;
        }
    }
    entries_.append({name, {kind, id}});
}

// Compares exactly, case included, so ":Cat:" does not find "cat".
std::optional<CustomEmojiCodes::Code> CustomEmojiCodes::codeOf(QStringView name) const {
    for (const auto& [known, code] : entries_) {
        if (known == name) {
            return code;
        }
    }
    return std::nullopt;
}

QString CustomEmojiCodes::rewrite(const QString& text) const {
    if (entries_.isEmpty() || !text.contains(u':')) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    // Replaces the ":name:" tokens of text[from, to), which holds no emoji code.
    const auto rewriteStretch = [this, &text, &out](qsizetype from, qsizetype to) {
        qsizetype at = from;
        while (at < to) {
            const qsizetype open = text.indexOf(u':', at);
            if (open < 0 || open >= to) {
                break;
            }
            // A closing colon beyond the stretch belongs to a finished code, so it must not end a
            // token that began before it.
            const qsizetype close = text.indexOf(u':', open + 1);
            if (close < 0 || close >= to) {
                break;
            }
            out += QStringView(text).mid(at, open - at);
            const std::optional<Code> code = codeOf(QStringView(text).mid(open + 1, close - open - 1));
            // The second test leaves "::" alone, even if an empty name was ever recorded.
            if (code && close > open + 1) {
                out += u':' + code->kind + u':' + code->id + u':';
                at = close + 1;
            } else {
                // The closing colon may open the next token ("12:30 :cat:").
                out += u':';
                // Moves past the opening colon only. In "12:30 :cat:" the colons at 2 and 6
                // enclose the unknown "30 ", so the search resumes at 3 and then finds "cat"
                // between 6 and 10.
                at = open + 1;
            }
        }
        out += QStringView(text).mid(at, to - at);
    };
    qsizetype at = 0;
    QRegularExpressionMatchIterator codes = customEmojiCode().globalMatch(text);
    while (codes.hasNext()) {
        const QRegularExpressionMatch code = codes.next();
        rewriteStretch(at, code.capturedStart());
        out += code.captured();
        at = code.capturedEnd();
    }
    rewriteStretch(at, text.size());
    return out;
}

}  // namespace zt
