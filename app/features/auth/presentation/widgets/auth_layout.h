#pragma once
// The frame shared by the account pages: the split layout that puts the brand panel beside the form
// in large windows, the brand panel, the form placement and the "or continue with" divider.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTextLayout;

namespace zt {

// The tagline under the product's name: wrapped at its width, each line as tall as 1.35 times the
// font size or as its own glyphs need, whichever is more (a line in a fallback font, as Japanese and
// Chinese are, stands taller than a Latin one), so its box is always as tall as the lines it shows.
class BrandTagline : public QWidget {
    Q_OBJECT
    // Found by a text that follows the language.
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    static constexpr int kPixelSize = 22;
    static constexpr qreal kLineHeight = 1.35;

    explicit BrandTagline(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The lines at `width`, each with its box (top and height) and the line's own glyph height.
    struct Line {
        QString text;
        qreal top = 0;
        qreal height = 0;
        qreal glyphHeight = 0;
    };
    QList<Line> linesAt(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    // Lays `layout` (of text_ in textFont()) out at `width`, its lines placed in their boxes.
    QList<Line> layOut(QTextLayout& layout, int width) const;

    QString text_;
};

// The product's brand beside the form: the brand gradient and, centred in it, a column at most 440
// wide with 48 of padding holding the app icon, the name and the tagline. It places them itself from
// the sizes of what they show (the tagline's lines at the column's width), again whenever the
// tagline's text changes, so nothing in it overlaps or is cut in any language.
class AuthBrandPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 440;
    static constexpr int kPadding = 48;
    static constexpr int kIconSize = 96;
    static constexpr int kIconToName = 24;
    static constexpr int kNameToTagline = 12;

    explicit AuthBrandPanel(QWidget* parent = nullptr);

    QWidget* icon() const { return icon_; }
    QLabel* name() const { return name_; }
    BrandTagline* tagline() const { return tagline_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* icon_;
    QLabel* name_;
    BrandTagline* tagline_;
};

// Shows its child alone below 1200 logical pixels of its own width, and from 1200 on the brand panel
// on the left (5 shares) beside the child (4 shares). The page's width decides, from its first layout
// and at every later one (each comes with a resize of the page), so the split never waits for a
// window event that already went by. The child is the same widget in both layouts, so typed texts,
// focus and scroll positions survive crossing the width either way.
class AuthSplitLayout : public QWidget {
    Q_OBJECT
public:
    explicit AuthSplitLayout(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Made with the page (hidden while the page is narrower than 1200).
    AuthBrandPanel* brandPanel() const { return brand_; }
    bool showsBrandPanel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateLayout();

    QPointer<QWidget> child_;
    AuthBrandPanel* brand_ = nullptr;
};

// Centres its child (at the height the child wants for the width) in large windows; elsewhere places
// it at the top. Put it inside the page's scroll area, which gives it at least the visible height.
class AuthFormPosition : public QWidget {
    Q_OBJECT
public:
    explicit AuthFormPosition(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    bool centres() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> child_;
    // The window's width decides, and it may change while this box keeps its own width.
    QPointer<QWidget> watchedWindow_;
};

// A rule, the text, and another rule, muted, with room above and below.
class OrDivider : public QWidget {
    Q_OBJECT
public:
    explicit OrDivider(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace zt
