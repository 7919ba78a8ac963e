#pragma once
// A text field whose label sits inside the outlined box while it is empty and unfocused, and
// floats onto the top border otherwise; below it an optional helper or error text. Painted from
// the theme's input settings (the error colours while an error is shown).
//
//     auto* name = new FloatingLabelField(l10n.characterName());
//     name->setErrorText(tooLong ? l10n.nameTooLong() : QString());

#include <QString>
#include <QWidget>

class QLineEdit;
class QVariantAnimation;

namespace zt {

class FloatingLabelField : public QWidget {
    Q_OBJECT
    // Found by a text that follows the language (followMadeText).
    Q_PROPERTY(QString label READ label WRITE setLabel)

public:
    static constexpr int kBoxHeight = 56;

    explicit FloatingLabelField(QString label, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    const QString& helperText() const { return helper_; }
    void setHelperText(const QString& text);
    // A non-empty text shows the error and its colours; empty clears it.
    void setErrorText(const QString& text);
    bool hasError() const { return !error_.isEmpty(); }
    const QString& errorText() const { return error_; }
    // Whether the label floats on the border (focused or holding text).
    bool labelFloats() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void animateLabel();
    int belowHeight() const;

    QString label_;
    QString helper_;
    QString error_;
    QLineEdit* edit_;
    QVariantAnimation* lift_;
    double lifted_ = 0;
};

}  // namespace zt
