/*
 * Draws the line icons and builds the fields, buttons, labels and page frame that account forms
 * are put together from. A field wraps a QLineEdit and passes its signals on, so a form listens to
 * the field and hands messages back through setErrorText. InkLabel reads its colour again on
 * palette and parent changes, while an icon keeps the colour it was drawn with until it is made
 * again. buildAuthPage wraps a finished form from the inside out and returns pointers to the
 * parts, some of which may stay null.
 */
#include "features/auth/presentation/widgets/auth_form.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

// The shapes are given on a 24 × 24 grid, which translate and scale fit to `box`; a box that is
// not square stretches them. The pen scales too: 1.8 units come out 1.5 pixels wide in a box of
// 20. The painter is saved first and restored at the end, so the caller's pen, brush and transform
// come back unchanged.
void paintAuthIcon(QPainter& painter, AuthIcon icon, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
        case AuthIcon::email:
        case AuthIcon::mailUnread: {
            painter.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
            QPainterPath flap;
            flap.moveTo(3.5, 7);
            flap.lineTo(12, 13);
            flap.lineTo(20.5, 7);
            painter.drawPath(flap);
            // The dot is drawn last, over the envelope's top right corner, and without the pen,
            // which would add 0.9 to its radius of 3.
            if (icon == AuthIcon::mailUnread) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawEllipse(QPointF(19.5, 5.5), 3, 3);
            }
            break;
        }
        case AuthIcon::lock:
        case AuthIcon::lockReset:
            painter.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The half circle ends at y = 9 on x = 8 and x = 16, and the two short lines carry it
            // down to the body's top edge at 10.5.
            painter.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
            painter.drawLine(QPointF(8, 9), QPointF(8, 10.5));
            painter.drawLine(QPointF(16, 9), QPointF(16, 10.5));
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(12, 15.5), 1.2, 1.2);
            break;
        case AuthIcon::at:
            painter.drawEllipse(QPointF(12, 12), 3.5, 3.5);
            // The sweep starts at -40 degrees and covers 320, so it stops at 280 and leaves a gap
            // of 40 degrees at the lower right.
            painter.drawArc(QRectF(3.5, 3.5, 17, 17), -40 * 16, 320 * 16);
            painter.drawLine(QPointF(15.5, 9), QPointF(15.5, 14));
            painter.drawArc(QRectF(15.5, 11, 5, 5), 180 * 16, 180 * 16);
            break;
        case AuthIcon::shield: {
            QPainterPath shield;
            shield.moveTo(12, 3);
            shield.lineTo(19.5, 6);
            shield.cubicTo(19.5, 13, 16.5, 18.5, 12, 21);
            shield.cubicTo(7.5, 18.5, 4.5, 13, 4.5, 6);
            shield.closeSubpath();
            painter.drawPath(shield);
            QPainterPath tick;
            tick.moveTo(8.8, 12);
            tick.lineTo(11.2, 14.4);
            tick.lineTo(15.5, 9.8);
            painter.drawPath(tick);
            break;
        }
        case AuthIcon::eye:
        case AuthIcon::eyeOff: {
            QPainterPath eye;
            eye.moveTo(2.5, 12);
            // The curves do not reach their control points: the upper lid peaks at 12 - 0.75 ×
            // 6.5, about y = 7.1, which leaves room for the circle whose top is at 9.
            eye.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
            eye.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
            painter.drawPath(eye);
            painter.drawEllipse(QPointF(12, 12), 3, 3);
            if (icon == AuthIcon::eyeOff) {
                painter.drawLine(QPointF(4, 4), QPointF(20, 20));
            }
            break;
        }
        case AuthIcon::back: {
            QPainterPath arrow;
            arrow.moveTo(20, 12);
            arrow.lineTo(4.5, 12);
            // A second moveTo starts a new subpath, so the shaft and the head share one path
            // without a line joining them.
            arrow.moveTo(11, 5.5);
            arrow.lineTo(4.5, 12);
            arrow.lineTo(11, 18.5);
            painter.drawPath(arrow);
            break;
        }
        case AuthIcon::error:
            painter.drawEllipse(QRectF(3, 3, 18, 18));
            painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
            // The brush is set only after the ring is drawn; set earlier, it would fill the whole
            // circle and hide the mark.
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(12, 16.3), 1.2, 1.2);
            break;
    }
    painter.restore();
}

// The pixmap holds twice the pixels in each direction and says so through its device pixel ratio,
// so lines stay sharp on dense screens. The painter then works in logical units: for size 20 the
// pixmap is 40 × 40 pixels, but the box passed on is still 20 × 20. The painter is ended before
// the pixmap goes into the icon, because a pixmap should not be copied while it is being painted
// on.
QIcon authIcon(AuthIcon icon, const QColor& colour, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    paintAuthIcon(painter, icon, QRectF(0, 0, size, size), colour);
    painter.end();
    return QIcon(pixmap);
}

AuthField::AuthField(const QString& label, AuthIcon icon, QWidget* parent) : QWidget(parent) {
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label_ = new QLabel(label, this);
    QFont labelFont = label_->font();
    labelFont.setPixelSize(13);
    labelFont.setWeight(QFont::Medium);
    label_->setFont(labelFont);
    column->addWidget(label_);
    edit_ = new QLineEdit(this);
    edit_->setMinimumHeight(48);
    edit_->setAccessibleName(label);
    edit_->addAction(authIcon(icon, tokens.colors.inkMuted), QLineEdit::LeadingPosition);
    label_->setBuddy(edit_);
    column->addWidget(edit_);
    error_ = new InkLabel(
        {}, [](const ZtTokens& t) { return t.colors.danger; }, this);
    error_->setWordWrap(true);
    // Caps the message at four lines and 4 spare pixels, so a long one cannot push the rest of the
    // form far down. With a line spacing of 16 that is 68 pixels.
    error_->setMaximumHeight(QFontMetrics(error_->font()).lineSpacing() * 4 + 4);
    error_->hide();
    column->addWidget(error_);
    // The box's signals are forwarded as the field's own. textChanged also fires when code changes
    // the text through setText, not only when the user types.
    connect(edit_, &QLineEdit::textChanged, this, &AuthField::textChanged);
    connect(edit_, &QLineEdit::returnPressed, this, &AuthField::submitted);
}

QString AuthField::text() const {
    return edit_->text();
}
void AuthField::setText(const QString& text) {
    edit_->setText(text);
}
void AuthField::setHint(const QString& hint) {
    edit_->setPlaceholderText(hint);
}
// The visible label and the accessible name are set together, so a screen reader hears the same
// words after a language change.
void AuthField::setLabel(const QString& label) {
    label_->setText(label);
    edit_->setAccessibleName(label);
}

// Calling this again hides the text again but adds no second eye, since eye_ is made only once.
// The action starts with an empty icon; updateEye gives it its icon and words.
void AuthField::makePassword() {
    edit_->setEchoMode(QLineEdit::Password);
    if (!eye_) {
        eye_ = edit_->addAction(QIcon(), QLineEdit::TrailingPosition);
        connect(eye_, &QAction::triggered, this, [this] {
            edit_->setEchoMode(hidden() ? QLineEdit::Normal : QLineEdit::Password);
            updateEye();
        });
    }
    // The eye's tip is read again in each new language.
    followLanguage(
        this, [this](const AppLocalizations&) { updateEye(); }, "eye");
}

// The box's echo mode is the only record of whether the text is hidden, so no separate flag can
// drift away from it.
bool AuthField::hidden() const {
    return edit_->echoMode() == QLineEdit::Password;
}

// Needs eye_, so it may run only after makePassword has made the action. The icon and the tip name
// what a click will do: hidden text gets the open eye and "show", visible text the struck-out eye
// and "hide".
void AuthField::updateEye() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QColor ink = zt(this).colors.inkMuted;
    eye_->setIcon(authIcon(hidden() ? AuthIcon::eye : AuthIcon::eyeOff, ink));
    eye_->setToolTip(hidden() ? texts.showPassword() : texts.hidePassword());
    eye_->setText(eye_->toolTip());
}

// An empty text clears the error: the line hides and gives its room back. The flag on the box is a
// dynamic property, and changing one does not repaint the widget, hence the explicit update().
void AuthField::setErrorText(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    edit_->setProperty(ZtStyle::kError, !text.isEmpty());
    edit_->update();
}

QString AuthField::errorText() const {
    return error_->text();
}

AuthButton::AuthButton(const QString& label, Kind kind, QWidget* parent)
    : QPushButton(label, parent), label_(label) {
    // Indexed by Kind, so the names must stay in the enum's order: Kind::outlined is 1 and gives
    // "outlined".
    static const char* kinds[] = {"filled", "outlined", "text"};
    setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kinds[static_cast<int>(kind)]));
    setMinimumHeight(kind == Kind::text ? 40 : 50);
    setCursor(Qt::PointingHandCursor);
    // Inside a dialog a push button is auto-default and could take the Enter key; this switches
    // that off.
    setAutoDefault(false);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(15);
    setFont(bold);
}

// A repeated call with the same value returns early and leaves the running ring alone. The words
// live on in label_ while the button's own text is empty, so ending the loading state can bring
// them back. The button is disabled meanwhile, which keeps a second click from sending the form
// twice.
void AuthButton::setLoading(bool loading) {
    if (loading_ == loading) {
        return;
    }
    loading_ = loading;
    setEnabled(!loading);
    setText(loading ? QString() : label_);
    delete spinner_;
    spinner_ = nullptr;
    if (loading) {
        spinner_ = new ProgressSpinner(20, 2, zt(this).colors.onPrimary, this);
        // No layout manages the ring, so it is centred by hand: in a button of 200 × 50 it lands
        // at (90, 15). It also needs show(), because a child added to a visible parent starts
        // hidden.
        spinner_->move((width() - 20) / 2, (height() - 20) / 2);
        spinner_->show();
    }
}

// While loading, only label_ changes; setLoading(false) then shows the new words.
void AuthButton::setLabel(const QString& label) {
    label_ = label;
    if (!loading_) {
        setText(label_);
    }
}

void AuthButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (spinner_) {
        spinner_->move((width() - 20) / 2, (height() - 20) / 2);
    }
}

// Takes over `form`: the layouts and wrappers below reparent it, and in the end the split layout
// owns everything. With no title and no `onBack` there is no header, and back, appBar and title
// stay null; with a title alone only back does.
AuthPageParts buildAuthPage(QWidget* form, const QString& title, std::function<void()> onBack) {
    AuthPageParts parts;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("auth-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("auth-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // the fields take the keyboard; the area follows them
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* padded = new QWidget;
    auto* paddedLayout = new QVBoxLayout(padded);
    // These margins lie inside the column of 560, so the form itself gets at most 528.
    paddedLayout->setContentsMargins(16, 16, 16, 16);
    paddedLayout->addWidget(form);
    auto* position = new AuthFormPosition(padded);
    scroll->setWidget(new ContentBox(560, position));
    column->addWidget(scroll, 1);
    // The header comes after the form in the focus chain: the first field, not the back button, takes
    // the keyboard when the page opens.
    if (!title.isEmpty() || onBack) {
        auto* bar = new QWidget(page);
        bar->setObjectName(QStringLiteral("auth-app-bar"));
        bar->setFixedHeight(56);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 16, 0);
        if (onBack) {
            parts.back = new QToolButton(bar);
            parts.back->setObjectName(QStringLiteral("auth-back"));
            parts.back->setAutoRaise(true);
            parts.back->setIconSize(QSize(24, 24));
            parts.back->setIcon(authIcon(AuthIcon::back, zt(form).colors.ink, 24));
            parts.back->setFixedSize(40, 40);
            // With `bar` as the context object, the connection ends when the header is destroyed.
            QObject::connect(parts.back, &QToolButton::clicked, bar, onBack);
            row->addWidget(parts.back);
        }
        auto* label = new QLabel(title, bar);
        parts.title = label;
        QFont font = label->font();
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        row->addWidget(label, 1);
        parts.appBar = new ContentAppBar(560, bar, std::nullopt, page);
        // Built after the scroll area, the header still goes above it by being inserted at index
        // 0.
        column->insertWidget(0, parts.appBar);
        Flash::setAppBar(page, parts.appBar);
    }
    parts.split = new AuthSplitLayout(page);
    parts.page = parts.split;
    return parts;
}

InkLabel::InkLabel(const QString& text, Ink ink, QWidget* parent)
    : QLabel(text, parent), ink_(std::move(ink)) {
    // Virtual calls made while QLabel is being constructed do not reach the changeEvent below, so
    // the first colour is set here.
    apply();
}

void InkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ParentChange) {
        apply();
    }
}

// setPalette sends a PaletteChange, which leads through changeEvent back into this method. The
// comparison ends that loop: on the second pass the colour already matches and nothing is set.
void InkLabel::apply() {
    const QColor colour = ink_(zt(this));
    QPalette palette = this->palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
    }
}

QLabel* authHeading(const QString& text, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// `opacity` is captured by value, so the label can work out its colour again after a theme change,
// long after this call returned. It runs from 0 to 1 and replaces the ink's own alpha.
QLabel* authParagraph(const QString& text, int pixelSize, double opacity, QWidget* parent) {
    auto* label = new InkLabel(
        text,
        [opacity](const ZtTokens& tokens) {
            QColor ink = tokens.colors.ink;
            ink.setAlphaF(opacity);
            return ink;
        },
        parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

}  // namespace zt
