/*
 * Draws and drives the rows of a settings list: a painted card that stacks them, a thin rule
 * between them, a row that runs a callback and a row that carries a switch. The rows paint their
 * glyphs themselves and keep the labels clear of them through layout margins, so the size
 * constants below serve both the layout and the painting. Clicks and keys on a plain row meet in
 * `activate()`. On a switch row they go through the switch, whose `toggled` signal is passed on as
 * `switched` unless `setValue` is at work.
 */
#include "features/profile/presentation/settings_tiles.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/widgets/settings_row_text.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"

namespace zt {

namespace {

constexpr int kGlyphSize = 24;
constexpr int kChevronSize = 20;
constexpr int kSideInset = 16;

QLabel* rowLabel(const QString& text, QWidget* parent, bool subtitle) {
    if (subtitle) {
        return settingsSubtitleLabel(text, parent);
    }
    auto* label = new QLabel(text, parent);
    // Plain text, so characters such as "<" in a title show as they are instead of being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(label->font());
    // The mouse passes through the text to the row, so a click on a label counts as a click on the
    // row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Only the title shows the enabled state; the subtitle is muted either way. Both rows call this
// from `paintEvent`, so a change of state needs an `update()` before it shows.
void colourLabels(QLabel* title, QLabel* subtitle, const ZtTokens& tokens, bool enabled) {
    followRole(title, QPalette::WindowText, enabled ? tokens.colors.ink : tokens.colors.inkMuted);
    paintRole(subtitle, QPalette::WindowText, &ThemeColors::inkMuted);
}

// The leading glyph's square, vertically centred in `rect`.
QRectF glyphBox(const QRect& rect) {
    // In a row 56 high this gives y = (56 - 24) / 2 = 16. The origin of `rect` is ignored, so it
    // must be a widget's own `rect()`, which starts at 0, 0.
    return QRectF(kSideInset, (rect.height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize);
}

}  // namespace

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
}

void SettingsCard::addRow(QWidget* row) {
    column_->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    const qreal r = tokens.borderRadius(12);
    // The pen is 1 wide and centred on the path. Moving the path in by half a pixel keeps the
    // whole stroke inside the widget; otherwise its outer half would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

QWidget* settingsDivider(QWidget* parent) {
    class Divider : public QWidget {
    public:
        explicit Divider(QWidget* parent) : QWidget(parent) {
            setFixedHeight(1);
            setObjectName(QStringLiteral("settings-divider"));
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.fillRect(rect(), zt(this).colors.line);
        }
    };
    return new Divider(parent);
}

SettingsTile::SettingsTile(Glyph glyph, const QString& title, const QString& subtitle, bool chevron,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), glyph_(glyph), chevron_(chevron), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // A row without a callback keeps the normal cursor, and `paintEvent` leaves out its hover
    // wash.
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* row = new QHBoxLayout(this);
    // Left: 16 + 24 + 16 = 56, clear of the glyph. Right: 16 + 20 + 8 = 44 with a chevron, else
    // 16. Both are painted, not laid out, so only these margins keep the text off them.
    row->setContentsMargins(kSideInset + kGlyphSize + 16, 10,
                            chevron_ ? kSideInset + kChevronSize + 8 : kSideInset, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(8);
    title_ = rowLabel(title, this, false);
    // `rowLabel` turns wrapping on; here the title stays on one line so that an accessory can
    // stand right beside it.
    title_->setWordWrap(false);
    titleRow_->addWidget(title_);
    titleRow_->addStretch(1);
    texts->addLayout(titleRow_);
    subtitle_ = rowLabel(subtitle, this, true);
    // A hidden label takes no room in the layout, so a row without a subtitle has its title
    // centred.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    setMinimumHeight(56);
}

void SettingsTile::setTitle(const QString& title) {
    title_->setText(title);
}

void SettingsTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void SettingsTile::setTitleAccessory(QWidget* accessory) {
    if (accessory_) {
        delete accessory_;
        accessory_ = nullptr;
    }
    if (accessory) {
        accessory_ = accessory;
        accessory_->setParent(this);
        // Index 1 lies between the title and the stretch, so the accessory sits next to the title
        // and the stretch takes the remaining width.
        titleRow_->insertWidget(1, accessory_, 0, Qt::AlignVCenter);
        // `setParent` hides a widget, so it has to be shown again.
        accessory_->show();
    }
}

void SettingsTile::activate() {
    if (onTap_) {
        onTap_();
    }
}

void SettingsTile::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    colourLabels(title_, subtitle_, tokens, true);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_ && onTap_) {
        QColor wash = tokens.colors.ink;
        wash.setAlphaF(0.05);
        painter.fillRect(rect(), wash);
    }
    paintGlyph(painter, glyph_, glyphBox(rect()), tokens.colors.inkMuted);
    if (chevron_) {
        // The box is measured from the right edge: in a row 400 wide and 56 high it starts at x =
        // 364, y = 18.
        const QRectF box(width() - kSideInset - kChevronSize, (height() - kChevronSize) / 2.0, kChevronSize,
                         kChevronSize);
        paintGlyph(painter, Glyph::chevronRight, box, tokens.colors.inkMuted);
    }
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and let go outside it does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SettingsTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // `hovered_` is only read while painting, so each change asks for a repaint.
    update();
    QWidget::enterEvent(event);
}

void SettingsTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

SettingsSwitchTile::SettingsSwitchTile(Glyph glyph, const QString& title, const QString& subtitle,
                                       QWidget* parent)
    : QWidget(parent), glyph_(glyph) {
    auto* row = new QHBoxLayout(this);
    // The right margin is just the inset because the switch, unlike a chevron, is an item of the
    // layout.
    row->setContentsMargins(kSideInset + kGlyphSize + 16, 10, kSideInset, 10);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = rowLabel(title, this, false);
    texts->addWidget(title_);
    subtitle_ = rowLabel(subtitle, this, true);
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    switch_ = new ZtSwitch(this);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // `toggled` fires for clicks and for `setChecked` alike; `quiet_` is what tells them apart.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!quiet_) {
            Q_EMIT switched(on);
        }
    });
    setMinimumHeight(56);
}

bool SettingsSwitchTile::value() const {
    return switch_->isChecked();
}

void SettingsSwitchTile::setValue(bool on) {
    // `setChecked` emits `toggled` before it returns, so the flag needs to be up only around this
    // one call.
    quiet_ = true;
    switch_->setChecked(on);
    quiet_ = false;
}

void SettingsSwitchTile::setTitle(const QString& title) {
    title_->setText(title);
}

void SettingsSwitchTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void SettingsSwitchTile::setSwitchEnabled(bool enabled) {
    switch_->setEnabled(enabled);
    // The title's colour is chosen in this row's `paintEvent`, so the row must be repainted along
    // with the switch.
    update();
}

void SettingsSwitchTile::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    colourLabels(title_, subtitle_, tokens, switch_->isEnabled());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlyph(painter, glyph_, glyphBox(rect()), tokens.colors.inkMuted);
}

void SettingsSwitchTile::mouseReleaseEvent(QMouseEvent* event) {
    // The whole row flips the switch, as a list tile with a switch does.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        switch_->isEnabled()) {
        // `click()` and not `setValue`: the change comes from the user, so `switched` has to be
        // emitted.
        switch_->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace zt
