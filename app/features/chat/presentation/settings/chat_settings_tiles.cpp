/*
 * Draws building blocks of the chat settings page: a picture tile, the panel for a chat without
 * characters, and the tile of one character. Data and callbacks come in through the constructors,
 * and the two tiles run theirs when the left button is released inside them. Badges and portraits
 * sit in no layout, so they are placed by hand and again on resize. In the character tile, the
 * geometry helpers, the placing and the painting repeat the same frame and name-strip sizes, which
 * must change together.
 */
#include "features/chat/presentation/settings/chat_settings_tiles.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// The rounded box of an image tile: the highest surface-container colour, radius 12.
class TileBox : public QWidget {
public:
    TileBox(bool hasPicture, QWidget* parent) : QWidget(parent), hasPicture_(hasPicture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are read at paint time, so a repaint picks up the current theme.
        const ZtTokens tokens = zt(this);
        const qreal r = tokens.borderRadius(12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surfaceMuted);
        painter.drawRoundedRect(QRectF(rect()), r, r);
        // With a picture, only the rounded ground is painted here; the image is a child widget
        // that fills the box.
        if (hasPicture_) {
            return;
        }
        // The icon starts 26 above the middle to leave room for the text below it. In a box 120
        // high it spans 34 to 66, and the text strip runs from 72 to 92.
        const QRectF icon(width() / 2.0 - 16, height() / 2.0 - 26, 32, 32);
        paintGlyph(painter, Glyph::imageOutline, icon, tokens.colors.inkMuted);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(tokens.colors.inkMuted);
        painter.drawText(QRectF(0, icon.bottom() + 6, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                         AppLocalizations::of(this).none());
    }

private:
    bool hasPicture_;
};

// A small round badge holding a glyph.
class RoundBadge : public QWidget {
public:
    // The colours are fixed when the badge is made, unlike those of TileBox, which are looked up
    // at each paint.
    RoundBadge(Glyph glyph, QColor fill, QColor ink, QWidget* parent)
        : QWidget(parent), glyph_(glyph), fill_(fill), ink_(ink) {
        setFixedSize(22, 22);
        // Clicks on the badge go to the widget beneath, so the corner it covers still counts as
        // part of the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Glyph glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(QRectF(rect()));
        // A margin of 4 on each side leaves the glyph 14 of the badge's 22 pixels.
        paintGlyph(painter, glyph_, QRectF(rect()).adjusted(4, 4, -4, -4), ink_);
    }

private:
    Glyph glyph_;
    QColor fill_;
    QColor ink_;
};

}  // namespace

// --- ImageTile -----------------------------------------------------------------------------------

ImageTile::ImageTile(const QString& label, std::optional<QString> imageUrl, std::function<void()> onTap,
                     QWidget* parent)
    : QWidget(parent), url_(std::move(imageUrl)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("image-tile"));
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(label, 12, QFont::Medium, tokens.colors.inkMuted, this));
    // A missing address and an empty one are treated alike: both give the placeholder.
    const bool hasPicture = url_ && !url_->isEmpty();
    box_ = new TileBox(hasPicture, this);
    box_->setObjectName(QStringLiteral("image-tile-box"));
    box_->setFixedHeight(kBoxHeight);
    if (hasPicture) {
        InstantImageOptions options;
        options.fit = ImageFit::cover;
        auto* picture =
            new InstantImage(AppImages::background(*url_, 720, devicePixelRatioF()), options, box_);
        picture->setObjectName(QStringLiteral("image-tile-picture"));
        auto* fill = new QVBoxLayout(box_);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(picture);
        // The edit badge needs both a picture and a tap callback. An empty tile with a callback
        // can still be tapped, but shows no badge.
        if (onTap_) {
            QColor patch = tokens.colors.surface;
            patch.setAlphaF(0.8);
            badge_ = new RoundBadge(Glyph::editNote, patch, tokens.colors.ink, box_);
            badge_->setObjectName(QStringLiteral("image-tile-edit"));
        }
    }
    if (onTap_) {
        box_->setCursor(Qt::PointingHandCursor);
    }
    // The filter lets this tile handle the box's resizes and clicks, so a tap on the label above
    // the box does nothing.
    box_->installEventFilter(this);
    column->addWidget(box_);
}

bool ImageTile::showsBadge() const {
    return badge_ != nullptr;
}

bool ImageTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        if (event->type() == QEvent::Resize && badge_) {
            // Keeps the badge 8 pixels from the right and bottom edges: in a box of 200 by 120 it
            // moves to 170, 90.
            badge_->move(box_->width() - badge_->width() - 8, box_->height() - badge_->height() - 8);
            badge_->raise();
        } else if (event->type() == QEvent::MouseButtonRelease && onTap_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the widget that was pressed even when the pointer has left
            // it, so letting go outside the box cancels the tap.
            if (mouse->button() == Qt::LeftButton && box_->rect().contains(mouse->position().toPoint())) {
                // A copy is called because the callback may destroy this tile, and onTap_ with it.
                // No member is used after the call for the same reason.
                const auto tap = onTap_;
                tap();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- EmptyCharactersState ------------------------------------------------------------------------

EmptyCharactersState::EmptyCharactersState(std::function<void()> onAdd, std::function<void()> onAddAi,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chat-settings-no-characters"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new GlyphIcon(Glyph::people, 48, tokens.colors.inkMuted, this), 0, Qt::AlignHCenter);
    // The label goes in together with the accessor its text came from, so the text can be fetched
    // again in another language.
    column->addWidget(
        followMadeText(plainLabel(texts.noCharactersYet(), 16, QFont::DemiBold, tokens.colors.ink, this),
                       &AppLocalizations::noCharactersYet),
        0, Qt::AlignHCenter);
    auto* hint = followMadeText(
        plainLabel(texts.addCharactersToBegin(), 13, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::addCharactersToBegin);
    // The hint is added without an alignment flag, so it takes the column's full width and wraps
    // there, while setAlignment centres its lines.
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    add_ = followMadeText(kindButton(texts.addCharacterTooltip(), "filled", this),
                          &AppLocalizations::addCharacterTooltip);
    add_->setObjectName(QStringLiteral("chat-settings-add-character"));
    setThemedIcon(add_, Glyph::personAdd, &ThemeColors::onPrimary, 18);
    // The button is there even without a callback, so the test is made on click; an empty onAdd
    // makes the click do nothing.
    QObject::connect(add_, &QPushButton::clicked, this, [onAdd] {
        if (onAdd) {
            onAdd();
        }
    });
    column->addWidget(add_, 0, Qt::AlignHCenter);
    // Here the callback decides whether the button exists at all, so the click handler can call it
    // untested.
    if (onAddAi) {
        addAi_ = followMadeText(kindButton(texts.addAiCharacterTooltip(), "outlined", this),
                                &AppLocalizations::addAiCharacterTooltip);
        addAi_->setObjectName(QStringLiteral("chat-settings-add-ai-character"));
        setThemedIcon(addAi_, Glyph::smartToyOutline, &ThemeColors::primary, 18);
        QObject::connect(addAi_, &QPushButton::clicked, this, [onAddAi] { onAddAi(); });
        column->addWidget(addAi_, 0, Qt::AlignHCenter);
    }
}

// --- CharacterGridItem ---------------------------------------------------------------------------

CharacterGridItem::CharacterGridItem(std::optional<Character> character, ChatCharacter chatCharacter,
                                     MediaService* media, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), chatCharacter_(std::move(chatCharacter)), onTap_(std::move(onTap)) {
    // The id makes the name distinct per character: id "c7" gives "character-tile-c7".
    // chatCharacter_ is read because the parameter has already been moved from.
    setObjectName(QStringLiteral("character-tile-") + chatCharacter_.characterId);
    setCursor(Qt::PointingHandCursor);
    const ZtTokens tokens = zt(parent ? parent : this);
    portrait_ = new MediaAvatar(media, this);
    // Lets presses on the portrait reach the tile, which handles the tap.
    portrait_->setAttribute(Qt::WA_TransparentForMouseEvents);
    visibility_ =
        chatCharacter_.isPublic
            ? new RoundBadge(Glyph::publicOutline, tokens.colors.surface, tokens.colors.primary, this)
            : new RoundBadge(Glyph::lock, tokens.colors.surface, tokens.colors.inkMuted, this);
    visibility_->setObjectName(chatCharacter_.isPublic ? QStringLiteral("character-tile-public")
                                                       : QStringLiteral("character-tile-private"));
    if (chatCharacter_.isAi) {
        aiBadge_ =
            new RoundBadge(Glyph::smartToyOutline, tokens.colors.primary, tokens.colors.onPrimary, this);
        aiBadge_->setObjectName(QStringLiteral("character-tile-ai"));
    }
    name_ = plainLabel(QString(), 13, QFont::Medium, tokens.colors.onPrimaryContainer, this);
    name_->setObjectName(QStringLiteral("character-tile-name"));
    name_->setAlignment(Qt::AlignCenter);
    // Keeps the label's ground clear, so the pill painted by the tile shows behind the text.
    name_->setAutoFillBackground(false);
    // Must stay last: it fills the name and calls place(), which uses the portrait, the badges and
    // the label made above.
    setCharacter(character);
}

QSize CharacterGridItem::sizeHint() const {
    return {120, 160};
}

// Can be called again when the character becomes known or changes. Without a character the name
// falls back to the "unknown" text; without an avatar id the portrait is hidden and paintEvent
// draws a person glyph.
void CharacterGridItem::setCharacter(const std::optional<Character>& character) {
    character_ = character;
    const bool picture = character_ && character_->avatarImageId && !character_->avatarImageId->isEmpty();
    if (picture) {
        MediaAvatar::Inputs inputs;
        inputs.name = character_->name;
        inputs.avatarImageId = character_->avatarImageId;
        inputs.size = AvatarSize::large;
        inputs.cornerRadius = 12;
        inputs.radius = portraitBox().width() / 2.0;
        portrait_->setAvatar(inputs);
    }
    portrait_->setVisible(picture);
    const QString name = shownName();
    // The label is 8 pixels narrower than the tile and the text 16, which leaves some air at both
    // ends. The floor of 0 covers a tile narrower than 16.
    name_->setText(fontMetrics().elidedText(name, Qt::ElideRight, std::max(0, width() - 16)));
    name_->setToolTip(name);
    // Comes after setVisible, because place() asks showsPortrait() whether to adjust the radius.
    place();
    update();
}

bool CharacterGridItem::showsPortrait() const {
    // isHidden() reflects only the portrait's own flag, so this is right even before the tile is
    // on screen, when isVisible() would still be false.
    return portrait_ && !portrait_->isHidden();
}

QString CharacterGridItem::shownName() const {
    return character_ ? character_->name : AppLocalizations::of(this).unknown();
}

// What remains above the name strip of 24 and a gap of 6: a tile 160 high has a frame of 130. It
// never gets a negative height.
QRect CharacterGridItem::frameBox() const {
    const int nameHeight = 24;
    return QRect(0, 0, width(), std::max(0, height() - nameHeight - 6));
}

// At 120 by 160 the frame is 120 by 130 and its inside 114 by 124, so the square has side 114 and
// starts at 3, 8.
QRect CharacterGridItem::portraitBox() const {
    // The largest square inside the frame's border, in its middle: the portrait is round-cornered
    // square art.
    const QRect inner = frameBox().adjusted(3, 3, -3, -3);
    const int side = std::max(0, std::min(inner.width(), inner.height()));
    return QRect(inner.x() + (inner.width() - side) / 2, inner.y() + (inner.height() - side) / 2, side, side);
}

void CharacterGridItem::place() {
    const int nameHeight = 24;
    const QRect frame = frameBox();
    const QRect box = portraitBox();
    // The avatar is set again only when the radius really changed. Comparing doubles exactly works
    // because both sides come from the same halving of a whole width.
    if (showsPortrait() && portrait_->avatar().radius != box.width() / 2.0) {
        MediaAvatar::Inputs inputs = portrait_->avatar();
        inputs.radius = box.width() / 2.0;
        portrait_->setAvatar(inputs);
    }
    portrait_->move(box.topLeft());
    // QRect::right() is one less than x plus width, hence the + 1. In a tile 120 wide this gives
    // 119 - 22 - 6 + 1 = 92, so the badge ends 6 pixels before the edge.
    visibility_->move(frame.right() - visibility_->width() - 6 + 1, 6);
    if (aiBadge_) {
        aiBadge_->move(6, 6);
    }
    name_->setGeometry(4, height() - nameHeight, width() - 8, nameHeight);
    // Keeps the badges above the portrait, which overlaps their corners.
    visibility_->raise();
    if (aiBadge_) {
        aiBadge_->raise();
    }
}

void CharacterGridItem::resizeEvent(QResizeEvent*) {
    // Shortened from the full name, not from the label's text, which may already be cut and could
    // not grow back in a wider tile.
    name_->setText(fontMetrics().elidedText(shownName(), Qt::ElideRight, std::max(0, width() - 16)));
    place();
}

void CharacterGridItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const qreal r = tokens.borderRadius(12);
    // Inset by half the 2.5 border, so the stroke stays inside the tile. The 30 is the name strip
    // plus the gap, as in frameBox().
    const QRectF frame(1.25, 1.25, width() - 2.5, std::max(0, height() - 30) - 2.5);
    // A soft shadow under the frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 18));
    painter.drawRoundedRect(frame.translated(0, 2), r, r);
    painter.setBrush(tokens.colors.surfaceMuted);
    painter.drawRoundedRect(frame, r, r);
    if (!portrait_->isVisible()) {
        const QRectF icon(frame.center().x() - 20, frame.center().y() - 20, 40, 40);
        paintGlyph(painter, Glyph::person, icon, tokens.colors.inkMuted);
    }
    QColor border = tokens.colors.primary;
    border.setAlphaF(0.5);
    // Drawn after the ground and the glyph so that it lies on top of them. Child widgets paint
    // later still, but the portrait starts 3 pixels in and leaves the border free.
    painter.setPen(QPen(border, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, r, r);
    // The name's pill.
    const QRectF pill(2, height() - 24, width() - 4, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.primaryContainer);
    painter.drawRoundedRect(pill, 12, 12);
}

void CharacterGridItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // Copied for the same reason as in ImageTile: the callback may delete this tile while it
        // runs.
        const auto tap = onTap_;
        tap();
    }
}

}  // namespace zt
