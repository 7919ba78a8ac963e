#pragma once
// The one search box of every list screen and picker: a 44-high rounded field with a search icon
// in front and, while there is text, a clear button behind. Each edit reports the new text. A
// click anywhere outside the field takes the keyboard away from it.
//
//     auto* search = new SearchField(l10n.searchChats());
//     search->setOnChanged([this](const QString& q) { filter(q); });

#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace zt {

class SearchField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;
    static constexpr int kRadius = 22;

    // `padding`: the room around the field (list screens give 16, 12, 16, 8).
    explicit SearchField(QString hint, QMargins padding = QMargins(16, 12, 16, 8), QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);

    // Called with the new text after each edit by the user, and with the empty text when the
    // clear button empties the field.
    void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }
    // When set, the clear button runs this instead of emptying the field.
    void setOnClear(std::function<void()> onClear) { onClear_ = std::move(onClear); }

    // A box in place of the pill: `height` tall with corners of the theme's radius for `radius` and
    // no border line (the in-chat message search).
    void setBox(int height, double radius);

    // Whether the clear button shows (the text is not empty).
    bool showsClearButton() const;
    QToolButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clear();
    void place();
    QRect fieldRect() const;
    void updateClearButton();

    QMargins padding_;
    QLineEdit* edit_;
    QToolButton* clear_;
    std::function<void(const QString&)> onChanged_;
    std::function<void()> onClear_;
    bool watchingApp_ = false;
    std::optional<double> boxRadius_;  // none: the pill
};

}  // namespace zt
