#include "core/widgets/alert_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"

namespace zt {

namespace {
constexpr int kPadding = 24;
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;
}  // namespace

AppAlertDialog::AppAlertDialog(QWidget* parent)
    : QWidget(parent),
      column_(new QVBoxLayout(this)),
      title_(new QLabel(this)),
      scroll_(new QScrollArea(this)),
      actionRow_(new QHBoxLayout) {
    setObjectName(QStringLiteral("alert-dialog"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(0);
    title_->setWordWrap(true);
    title_->hide();
    column_->addWidget(title_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The content's fields and the actions take the keyboard; the area only follows them. Able to
    // take it, the area came first in the dialog and held the keyboard where nothing shows it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's height is worked out from the content itself (heightForWidth); the area's own
    // minimum (its scroll bar's, taller than a line of text) would otherwise outweigh it in the column
    // and the layout would squeeze the title to make up the difference, cutting off its descenders.
    scroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    column_->addWidget(scroll_, 1);
    column_->addSpacing(kPadding);
    actionRow_->setSpacing(8);
    actionRow_->addStretch(1);
    column_->addLayout(actionRow_);
    applyTheme();
}

void AppAlertDialog::setIcon(std::optional<Glyph> icon, int size, std::optional<QColor> colour) {
    icon_ = icon;
    iconColour_.set(this, colour);
    delete iconWidget_;
    iconWidget_ = nullptr;
    if (icon_) {
        iconWidget_ = new GlyphIcon(*icon_, size);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 16);
        row->addStretch(1);
        row->addWidget(iconWidget_);
        row->addStretch(1);
        column_->insertLayout(0, row);
    }
    title_->setAlignment(icon_ ? Qt::AlignHCenter : Qt::AlignLeft);
    applyTheme();
}

void AppAlertDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    title_->setContentsMargins(0, 0, 0, 16);
    setAccessibleName(title);
}

QString AppAlertDialog::title() const {
    return title_->text();
}

void AppAlertDialog::setContent(QWidget* content) {
    if (content_) {
        content_->removeEventFilter(this);
    }
    content_ = content;
    // Set after handing it over: the scroll area turns the fill on, which paints the window colour
    // (darker than the dialog's surface in a dark theme) behind the content.
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
    // Content that grows while shown (an error line under the fields) asks the dialog's host for a
    // new height: the scroll area keeps the request to itself, and the dialog would keep the height
    // it opened with and cut the content's last lines off.
    content->installEventFilter(this);
    updateGeometry();
}

bool AppAlertDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

QPushButton* AppAlertDialog::addAction(const QString& label, Action kind, std::function<void()> onPressed) {
    auto* button = new QPushButton(label, this);
    const char* kindName = kind == Action::filled ? "filled" : kind == Action::outlined ? "outlined" : "text";
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kindName));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
    actionRow_->addWidget(button);
    actions_.append(button);
    if (kind == Action::filled) {
        button->setDefault(true);
    }
    return button;
}

QSize AppAlertDialog::sizeHint() const {
    int w = kMinWidth;
    if (content_) {
        w = std::max(w, content_->sizeHint().width() + 2 * kPadding);
    }
    w = std::max(w, actionRow_->sizeHint().width() + 2 * kPadding);
    w = std::min(w, kMaxWidth);
    return QSize(w, heightForWidth(w));
}

QSize AppAlertDialog::minimumSizeHint() const {
    return QSize(kMinWidth, 120);
}

int AppAlertDialog::heightForWidth(int width) const {
    const int inner = width - 2 * kPadding;
    int h = 2 * kPadding;
    if (iconWidget_) {
        h += iconWidget_->sizeHint().height() + 16;  // the icon at its size, then its gap
    }
    if (title_->isVisibleTo(this)) {
        h += title_->heightForWidth(inner);
    }
    if (content_) {
        // Within the content's own bounds, as a layout would place it: a field of a fixed height
        // (one that grows with its lines) takes that height, not its scroll area's default hint.
        h += content_->hasHeightForWidth() ? content_->heightForWidth(inner)
                                           : std::clamp(content_->sizeHint().height(),
                                                        content_->minimumHeight(), content_->maximumHeight());
    }
    h += kPadding + actionRow_->sizeHint().height();
    return h;
}

void AppAlertDialog::applyTheme() {
    const auto theme = ThemeScope::of(this);
    const DialogStyle& style = theme->dialog;
    QFont f = font();
    f.setPixelSize(static_cast<int>(style.titleSize));
    f.setWeight(static_cast<QFont::Weight>(style.titleWeight));
    title_->setFont(f);
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, style.title.isValid() ? style.title : theme->scheme.onSurface);
    title_->setPalette(p);
    if (auto* glyph = qobject_cast<GlyphIcon*>(iconWidget_)) {
        glyph->setColor(iconColour_.has()      ? iconColour_.at(this)
                        : style.icon.isValid() ? style.icon
                                               : theme->scheme.secondary);
    }
}

bool AppAlertDialog::event(QEvent* event) {
    // Where the whole content fits, the content scrolls with no bar: a bar left from an earlier, shorter
    // size (the first layout, the entrance) would take its width, and the narrower text would then need
    // more lines than the room has, so the bar would stay and the last lines be cut off.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        const bool fits = height() >= heightForWidth(width());
        scroll_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    return QWidget::event(event);
}

void AppAlertDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyTheme();
    }
    QWidget::changeEvent(event);
}

void AppAlertDialog::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const DialogStyle& style = theme->dialog;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background.isValid() ? style.background : theme->scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
}

}  // namespace zt
