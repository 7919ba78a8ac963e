#pragma once
// A text field whose label sits inside the outlined box while it is empty and unfocused, and
// floats onto the top border otherwise; below it an optional helper or error text. Painted from
// the theme's input settings (the error colours while an error is shown). The multi-line form holds
// a plain text edit `minLines` to `maxLines` high (scrolling past that), its resting label at the top
// where the first line and the hint are; the hint shows only while the label floats. The drop-down
// form holds a frameless combo box with a chevron at the end; a choice is always shown, so its label
// always floats, and the box wears its focus colours while the combo has focus or its list is open.
//
//     auto* name = new FloatingLabelField(l10n.characterName());
//     name->setErrorText(tooLong ? l10n.nameTooLong() : QString());
//     auto* note = new FloatingLabelField(l10n.messageLabel(), 3, 6);   // note->textEdit()
//     auto* pick = new FloatingLabelField(l10n.into(), FloatingLabelField::dropDown);  // pick->comboBox()

#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

namespace zt {

class FloatingLabelField : public QWidget {
    Q_OBJECT
    // Found by a text that follows the language (followMadeText).
    Q_PROPERTY(QString label READ label WRITE setLabel)

public:
    static constexpr int kBoxHeight = 56;
    enum DropDown { dropDown };

    explicit FloatingLabelField(QString label, QWidget* parent = nullptr);
    FloatingLabelField(QString label, int minLines, int maxLines, QWidget* parent = nullptr);
    FloatingLabelField(QString label, DropDown, QWidget* parent = nullptr);

    // Each form's editor; null in the other forms.
    QLineEdit* lineEdit() const { return edit_; }
    QPlainTextEdit* textEdit() const { return plain_; }
    QComboBox* comboBox() const { return combo_; }
    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    QString text() const;
    void setText(const QString& text);
    const QString& helperText() const { return helper_; }
    void setHelperText(const QString& text);
    // A non-empty text shows the error and its colours; empty clears it.
    void setErrorText(const QString& text);
    bool hasError() const { return !error_.isEmpty(); }
    const QString& errorText() const { return error_; }
    // Whether the label floats on the border (focused, holding text, or a drop-down).
    bool labelFloats() const;
    // Whether the box shows as focused: its editor has focus, or the drop-down's list is open.
    bool looksFocused() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* editor() const;
    void animateLabel();
    void syncHint();
    int belowHeight() const;
    int boxHeight() const;
    int editHeight() const;

    QString label_;
    std::optional<QString> hint_;  // none: the edit's placeholder is its owner's
    QPlainTextEdit* plain_ = nullptr;
    int minLines_ = 1;
    int maxLines_ = 1;
    QString helper_;
    QString error_;
    QLineEdit* edit_ = nullptr;
    QComboBox* combo_ = nullptr;
    QWidget* popup_ = nullptr;  // the drop-down's list window, watched for opening and closing
    bool popupOpen_ = false;
    QVariantAnimation* lift_;
    double lifted_ = 0;
};

}  // namespace zt
