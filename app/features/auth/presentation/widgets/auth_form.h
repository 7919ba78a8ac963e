#pragma once
// The pieces every account form is made of: the line icons of the fields, a labelled text field
// with its error line (and an eye button for passwords), the main button with its loading ring, a
// page frame (scrolling form column of 560, optional header, split layout), and form-level keyboard
// handling (Enter on the last field submits).

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace zt {

class AuthSplitLayout;

enum class AuthIcon { email, lock, at, shield, eye, eyeOff, lockReset, mailUnread, back, error };

void paintAuthIcon(QPainter& painter, AuthIcon icon, const QRectF& box, const QColor& colour);
QIcon authIcon(AuthIcon icon, const QColor& colour, int size = 20);

// A label above an outlined text box and a message line below it. The message is shown only when set.
class AuthField : public QWidget {
    Q_OBJECT
public:
    AuthField(const QString& label, AuthIcon icon, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    // The words above the box (and the box's accessible name).
    void setLabel(const QString& label);
    // Hides the text and adds the eye button (tooltips "Show password" / "Hide password").
    void makePassword();
    bool hidden() const;
    void setErrorText(const QString& text);
    QString errorText() const;

Q_SIGNALS:
    void textChanged(const QString& text);
    void submitted();

private:
    void updateEye();

    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
    QAction* eye_ = nullptr;
};

// A filled (or outlined) button that shows a 20 × 20 ring instead of its label while loading.
class AuthButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };
    AuthButton(const QString& label, Kind kind = Kind::filled, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool loading() const { return loading_; }
    // The words shown (once loading ends, while loading).
    void setLabel(const QString& label);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    bool loading_ = false;
    QWidget* spinner_ = nullptr;
};

// A page of the account flow: an optional header with a back button and title, above a scrolling
// column at most 560 wide holding `form`, placed by AuthFormPosition, all inside the split layout.
struct AuthPageParts {
    AuthSplitLayout* split = nullptr;
    QWidget* page = nullptr;  // the widget to push (the split layout)
    QToolButton* back = nullptr;
    QWidget* appBar = nullptr;
    QLabel* title = nullptr;  // the header's title, when there is a header
};
AuthPageParts buildAuthPage(QWidget* form, const QString& title = {}, std::function<void()> onBack = {});

struct ZtTokens;

// A label whose text colour comes from the theme's tokens, applied again whenever the theme changes.
class InkLabel : public QLabel {
    Q_OBJECT
public:
    using Ink = std::function<QColor(const ZtTokens&)>;
    InkLabel(const QString& text, Ink ink, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();

    Ink ink_;
};

// A heading label (size in pixels, bold), centred.
QLabel* authHeading(const QString& text, int pixelSize, QWidget* parent);
// A centred, wrapped paragraph in the on-surface colour at `opacity`.
QLabel* authParagraph(const QString& text, int pixelSize, double opacity, QWidget* parent);

}  // namespace zt
