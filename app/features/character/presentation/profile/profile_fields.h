#pragma once
// The outlined text fields of the profile editor and its sheets: a caption, the field (one line or a
// few), an optional hint, a counter of user-perceived characters and the error line under it. Typing
// past the limit is refused: the text is cut back to the limit at once.
//
//     auto* value = new ProfileTextField(l10n.profileEntryValue(), 200, 1, 1, this);
//     value->setRequiredText(l10n.profileFieldRequired());
//     if (!value->validate()) return;   // shows "Required" under a blank field
//
// UI thread only.

#include <QString>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zt {

// Cuts what was typed past `max` user-perceived characters.
void limitCharacters(QLineEdit* edit, int max);
void limitCharacters(QPlainTextEdit* edit, int max);

class ProfileTextField : public QWidget {
    Q_OBJECT
public:
    // One line when `maxLines` is 1 (a QLineEdit), else a field growing from `minLines` to `maxLines`.
    ProfileTextField(QString label, int maxCharacters, int minLines, int maxLines, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString trimmed() const { return text().trimmed(); }
    void setHint(const QString& hint);
    // Required when set: validate fails on a blank text and shows this.
    void setRequiredText(const QString& text) { required_ = text; }
    bool validate();
    QString errorText() const;
    // A button at the end of the field (the measurement and date buttons).
    void addTrailing(QWidget* button);

    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return area_; }
    QWidget* editor() const;
    QLabel* counter() const { return counter_; }

private:
    void refresh();
    void fit();

    int max_;
    int minLines_;
    int maxLines_;
    std::optional<QString> required_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    QBoxLayout* row_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace zt
