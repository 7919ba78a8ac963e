/*
 * Connects a plain text editor to the mention controller in both directions. fromDocument turns
 * the document, the cursor and any pre-edit text into a controller value, and fromController
 * writes the controller's value back into the document. syncing_ is set while either side is being
 * written, so that the resulting signals do not start the opposite copy. Pre-edit text is part of
 * the controller's value but not of the document, so it is added on one way and removed on the
 * other. After each copy the highlighting is refreshed, and the widget's height follows its number
 * of wrapped lines.
 */
#include "features/chat/presentation/mentions/mention_text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <algorithm>

#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/widgets/colour_emoji_highlighter.h"

namespace zt {

// Draws the standing mentions' tokens of the controller's last runs, and the emoji in colour.
class MentionHighlighter : public ColourEmojiHighlighter {
public:
    MentionHighlighter(QTextDocument* document, const QWidget* style)
        : ColourEmojiHighlighter(document), style_(style) {}

    // True when the runs differ from the drawn ones (the caller then redraws).
    bool setRuns(QList<MentionRun> runs) {
        // Equal runs are reported as no change, which spares restyle a pass over the whole
        // document.
        if (runs == runs_) {
            return false;
        }
        runs_ = std::move(runs);
        return true;
    }
    // Hides the base class's setFormat, which is why highlightBlock calls that one by its
    // qualified name.
    void setFormat(QTextCharFormat format) { format_ = std::move(format); }

protected:
    // Runs are in offsets of the whole text, while the base setFormat counts from the block's
    // start. In "a\n@Ann" the run at 2 with length 4 becomes 0 and 4 in the second block. The
    // early break needs the runs in ascending order.
    void highlightBlock(const QString& text) override {
        const int from = currentBlock().position();
        const int to = from + currentBlock().length();
        for (const MentionRun& run : runs_) {
            if (!run.mention || run.start + run.length <= from) {
                continue;
            }
            if (run.start >= to) {
                break;
            }
            const int start = std::max(run.start, from);
            const int end = std::min(run.start + run.length, to);
            QSyntaxHighlighter::setFormat(start - from, end - start, format_);
        }
        colourEmoji(text);
    }

private:
    const QWidget* style_;
    QList<MentionRun> runs_;
    QTextCharFormat format_;
};

MentionTextField::MentionTextField(MentionTextEditingController& controller, QWidget* parent)
    : QPlainTextEdit(parent), controller_(controller) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(2);
    setInputMethodHints(Qt::ImhMultiLine);

    // Must exist before fromController runs below, because restyle uses it.
    highlighter_ = new MentionHighlighter(document(), this);
    connect(document(), &QTextDocument::contentsChanged, this, &MentionTextField::fromDocument);
    // Moving the caret changes the controller's value as well, since the selection is part of it.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &MentionTextField::fromDocument);
    connect(&controller_, &MentionTextEditingController::valueChanged, this,
            &MentionTextField::fromController);
    fromController();
    fitHeight();
}

MentionTextField::~MentionTextField() = default;

QString MentionTextField::documentText() const {
    // toRawText keeps non-breaking spaces, which toPlainText would turn into ordinary ones. Each
    // separator is replaced by a single unit, so offsets in the result equal cursor positions in
    // the document.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void MentionTextField::fromDocument() {
    if (syncing_) {
        return;
    }
    const QString shown = documentText();
    const QTextCursor cursor = textCursor();
    TextEditingValue value;
    if (!preedit_.isEmpty()) {
        const int at = cursor.position();
        // With "Hi " in the document, the cursor at 3 and the pre-edit "ka", the controller gets
        // "Hi ka" with composing 3-5.
        value.text = shown.left(at) + preedit_ + shown.mid(at);
        value.selection = TextSelection::collapsed(at + std::clamp(preeditCursor_, 0, int(preedit_.size())));
        value.composing = {at, at + int(preedit_.size())};
    } else {
        value.text = shown;
        value.selection = {cursor.anchor(), cursor.position()};
    }
    // Must be read before setValue, which replaces the text it is compared with.
    const bool edited = value.text != controller_.text();
    syncing_ = true;
    controller_.setValue(value);
    // Cleared before the check below, because fromController returns at once while it is set.
    syncing_ = false;
    // followEdit may have cut the rest of a token: show what the controller holds.
    if (controller_.value() != value) {
        fromController();
    } else {
        restyle();
    }
    if (edited) {
        fitHeight();
        // Sends the controller's text rather than the one read above, so listeners get it after
        // any token was cut. Changes that start in the controller do not emit this.
        Q_EMIT textEdited(controller_.text());
    }
}

void MentionTextField::fromController() {
    if (syncing_) {
        return;
    }
    const TextEditingValue& value = controller_.value();
    QString wanted = value.text;
    TextSelection selection = value.selection;
    if (value.isComposing()) {
        // The editor shows pre-edit text on its own. Written into the document, it would appear
        // twice and count as committed.
        wanted.remove(value.composing.start, value.composing.end - value.composing.start);
        selection = TextSelection::collapsed(value.composing.start);
    } else if (!preedit_.isEmpty()) {
        // The text changed under a composition: the input method starts over.
        preedit_.clear();
        if (QGuiApplication::inputMethod() != nullptr) {
            QGuiApplication::inputMethod()->reset();
        }
    }
    syncing_ = true;
    const bool changed = wanted != documentText();
    // Replacing through a cursor keeps the undo history, which setPlainText would clear. It is
    // skipped when the text already matches, so a change of selection alone does not touch the
    // document.
    if (changed) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(wanted);
    }
    const int length = int(wanted.size());
    // Without a valid selection the caret goes to the end. The clamp keeps setPosition within the
    // document.
    const int base = selection.isValid() ? std::clamp(selection.base, 0, length) : length;
    const int extent = selection.isValid() ? std::clamp(selection.extent, 0, length) : length;
    QTextCursor cursor = textCursor();
    if (cursor.anchor() != base || cursor.position() != extent) {
        // The first call moves anchor and position together, and the second moves only the
        // position, so the direction of the selection is kept.
        cursor.setPosition(base);
        cursor.setPosition(extent, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    syncing_ = false;
    restyle();
    if (changed) {
        fitHeight();
    }
}

void MentionTextField::restyle() {
    highlighter_->setFormat(composerMentionStyle(this));
    // While composing, the controller's offsets count pre-edit text that the document lacks.
    // runs() then returns a single plain run, so no token is highlighted at a shifted place.
    if (highlighter_->setRuns(controller_.runs())) {
        const bool was = syncing_;
        // Rehighlighting can make the document report a change, which must not be read as an edit.
        // The former flag is put back rather than cleared, so a caller that had set it keeps it.
        syncing_ = true;
        highlighter_->rehighlight();
        syncing_ = was;
    }
}

void MentionTextField::keyPressEvent(QKeyEvent* event) {
    // A handler that returns true consumes the key, and the editor does not see it. The same
    // handler also gets key releases, so it has to tell the two apart by the event's type.
    if (keyHandler_ && keyHandler_(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MentionTextField::keyReleaseEvent(QKeyEvent* event) {
    if (keyHandler_ && keyHandler_(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void MentionTextField::inputMethodEvent(QInputMethodEvent* event) {
    // The commit string lands first; the value is read once the pre-edit is known too.
    syncing_ = true;
    // Committing "ka" puts it in the document while preedit_ still holds "ka". Without the flag,
    // fromDocument would run here and pass on "kaka".
    QPlainTextEdit::inputMethodEvent(event);
    syncing_ = false;
    preedit_ = event->preeditString();
    // The caret sits at the end of the pre-edit text unless the input method sends a cursor
    // attribute.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = a.start;
        }
    }
    fromDocument();
}

bool MentionTextField::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void MentionTextField::insertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText()) {
        // Only plain text is taken, so pasted formatting is lost. The insertion changes the
        // document and reaches the controller through fromDocument like typing.
        insertPlainText(source->text());
    }
}

int MentionTextField::visualLineCount() const {
    return std::max(1, document()->lineCount());
}

void MentionTextField::fitHeight() {
    const int lines = std::clamp(visualLineCount(), kMinLines, kMaxLines);
    // The layout is asked to measure again only when the clamped count changes. Beyond kMaxLines
    // the height stays and the text scrolls.
    if (lines != lines_) {
        lines_ = lines;
        updateGeometry();
    }
}

QSize MentionTextField::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // Uses the stored count, so fitHeight has to run first. Three lines of 17 pixels with a
    // document margin of 2 and no contents margins give 51 + 4 + 2 = 57.
    const int height =
        lines_ * fm.lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom() + 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

QSize MentionTextField::minimumSizeHint() const {
    // The minimum height equals the hint, so a layout respecting it does not squeeze lines away.
    return {80, sizeHint().height()};
}

void MentionTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text differently, so lines are counted after the base class has
    // handled the resize.
    fitHeight();
}

}  // namespace zt
