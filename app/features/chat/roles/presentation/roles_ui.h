#pragma once
// Small building blocks the roles pages share: plain-text labels (names are never read as markup),
// a page's app bar with its back button, buttons of a kind, and a text with inline glyphs in place of
// one marker character. UI thread only.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/widgets/glyphs.h"

class QPushButton;
class QToolButton;

namespace zt {

class AppLocalizations;

// A label that shows its text as written, at a pixel size and weight, in `colour` when given.
QLabel* plainLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                   const QColor& colour = QColor(), QWidget* parent = nullptr);
// One line cut with an ellipsis at the end when there is less room.
class ElidedLabel : public QLabel {
    Q_OBJECT
    // What follows the language (see followText): the whole text, not the cut one.
    Q_PROPERTY(QString fullText READ fullText WRITE setFullText)

public:
    ElidedLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                QWidget* parent = nullptr);
    const QString& fullText() const { return full_; }
    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;
    // The whole text's size, whatever is shown now.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

// A confirmation: the title, the body (none when empty), Cancel first and the confirming button
// (object name `key`), filled in `fill` with `ink` when given. True only for the confirming button.
QCoro::Task<bool> askToConfirm(QWidget* context, QString title, QString body, QString confirm, QString key,
                               QColor fill = QColor(), QColor ink = QColor());

// Takes a rebuilt part away: hidden at once, its names cleared (so lookups by name find only the new
// part) and deleted on a later turn (it may be the sender of the signal that rebuilt it).
void retireWidget(QWidget* widget);

// "filled", "tonal", "outlined" or "text".
QPushButton* kindButton(const QString& label, const char* kind, QWidget* parent = nullptr);

// The bar of a full page: a back button that pops the page's navigator, the title, and room at the
// end for actions (`actions`, may be null). `title` receives the title label. `onBack` replaces the
// plain pop.
QWidget* pageAppBar(QWidget* page, const QString& titleText, QLabel** title, QWidget* actions = nullptr,
                    std::function<void()> onBack = {});
// The same with the title from the catalogue, read again after a language switch.
QWidget* pageAppBar(QWidget* page, const std::function<QString(const AppLocalizations&)>& titleText,
                    QLabel** title, QWidget* actions = nullptr, std::function<void()> onBack = {});

// A text in which every `marker` character is drawn as `glyph` (the text's font size plus 4,
// vertically centred, in the text's colour); words wrap.
class InlineGlyphText : public QWidget {
    Q_OBJECT

public:
    InlineGlyphText(QString text, QChar marker, Glyph glyph, int pixelSize, QColor colour,
                    QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // How many markers were replaced by a glyph.
    int glyphCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int flow(int width, QPainter* painter) const;

    QString text_;
    QChar marker_;
    Glyph glyph_;
    int pixelSize_;
    QColor colour_;
};

}  // namespace zt
