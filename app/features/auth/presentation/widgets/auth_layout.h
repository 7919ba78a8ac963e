#pragma once
// The frame shared by the account pages: the split layout that puts the brand panel beside the form
// in large windows, the brand panel, the form placement and the "or continue with" divider.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace zt {

// The product's brand beside the form: the brand gradient, the app icon, the name and the tagline.
class AuthBrandPanel : public QWidget {
    Q_OBJECT
public:
    explicit AuthBrandPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    QLabel* tagline_;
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
