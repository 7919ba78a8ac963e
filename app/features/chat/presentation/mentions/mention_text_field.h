#pragma once
// The composer's text field: a plain-text editor that mirrors a MentionTextEditingController.
//
//     auto* field = new MentionTextField(controller);
//     field->setKeyHandler([this](QKeyEvent* e) { return onComposerKey(e); });   // sees keys first
//     connect(field, &MentionTextField::textEdited, &typing, &TypingIndicatorCubit::onTextChanged);
//
// One sync point joins the two: every edit of the document (typing, paste, undo, the input method)
// becomes the controller's value, with the input method's uncommitted text (pre-edit) inside it as
// the composing range; every change of the controller that the document does not already show
// (clearing, a picked mention, a cut token remainder, a redraft) is written into the document and
// ends any composition. Standing mentions are drawn in the mention style, plain while composing, and
// emoji in the colour faces the bubble draws them in.
// Pasted and dropped content is inserted as plain text only. The field grows from one to six lines.

#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

class QKeyEvent;

namespace zt {

class MentionTextEditingController;
class MentionHighlighter;

class MentionTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 6;

    // Returns true when it used the key (the field then ignores it).
    using KeyHandler = std::function<bool(QKeyEvent* event)>;

    explicit MentionTextField(MentionTextEditingController& controller, QWidget* parent = nullptr);
    ~MentionTextField() override;

    MentionTextEditingController& controller() const { return controller_; }
    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }

    // The uncommitted text of the input method; empty when it composes nothing.
    const QString& preedit() const { return preedit_; }
    // The visual lines of the text (wrapped lines count), at least 1.
    int visualLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user changed the text (not the controller): the new text.
    void textEdited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fromDocument();
    void fromController();
    QString documentText() const;
    void restyle();
    void fitHeight();

    MentionTextEditingController& controller_;
    MentionHighlighter* highlighter_ = nullptr;
    KeyHandler keyHandler_;
    QString preedit_;
    int preeditCursor_ = 0;
    bool syncing_ = false;
    int lines_ = 1;
};

}  // namespace zt
