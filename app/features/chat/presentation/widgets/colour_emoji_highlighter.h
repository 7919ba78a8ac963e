#pragma once
// Draws the emoji of an editable text in the colour emoji faces, as the bubble that text becomes
// shows them: the field's own face holds plain outline forms of many emoji and would be chosen first.
//
//     new ColourEmojiHighlighter(field->document());   // owned by the document
//
// A highlighter with formats of its own (the composer's mentions) derives from it and calls
// colourEmoji(text) after setting them: only the faces of the emoji change, the rest of their format
// stays.

#include <QSyntaxHighlighter>

namespace zt {

class ColourEmojiHighlighter : public QSyntaxHighlighter {
public:
    explicit ColourEmojiHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

protected:
    void highlightBlock(const QString& text) override;
    // Sets the colour faces over the emoji of `text`, the current block's text.
    void colourEmoji(const QString& text);
};

}  // namespace zt
