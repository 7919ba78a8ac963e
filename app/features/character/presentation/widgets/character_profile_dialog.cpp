#include "features/character/presentation/widgets/character_profile_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

QLabel* plainText(const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

}  // namespace

CharacterProfileDialog::CharacterProfileDialog(Character character, Options options, QWidget* parent)
    : QWidget(parent), character_(std::move(character)), options_(std::move(options)) {
    setObjectName(QStringLiteral("character-profile-dialog"));
    setMaximumWidth(400);
    setMinimumWidth(300);
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(10);
    auto* avatar = new MediaAvatar(options_.media, this);
    MediaAvatar::Inputs face;
    face.name = character_.name;
    face.avatarImageId = character_.avatarImageId;
    face.size = AvatarSize::extraLarge;
    avatar->setAvatar(face);
    avatar->setObjectName(options_.heroTag.isEmpty() ? QStringLiteral("character-card-avatar")
                                                     : options_.heroTag);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    QLabel* name = plainText(character_.name, 22, QFont::Bold, tokens.colors.ink, this);
    name->setObjectName(QStringLiteral("character-card-name"));
    column->addWidget(name);
    const QString description = character_.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) {
        QLabel* about = plainText(description, 14, QFont::Normal, tokens.colors.inkMuted, this);
        about->setObjectName(QStringLiteral("character-card-description"));
        column->addWidget(about);
    }
    column->addSpacing(6);
    if (options_.onChatSettings) {
        chatSettings_ =
            new QPushButton(glyphIcon(Glyph::tune, tokens.colors.primary), texts.characterSettings(), this);
        chatSettings_->setObjectName(QStringLiteral("character-chat-settings"));
        chatSettings_->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
        chatSettings_->setCursor(Qt::PointingHandCursor);
        connect(chatSettings_, &QPushButton::clicked, this, [this] { closeThen(options_.onChatSettings); });
        column->addWidget(chatSettings_);
    }
    if (options_.onRemoveFromChat) {
        remove_ =
            new QPushButton(glyphIcon(Glyph::personOff, tokens.colors.danger), texts.removeFromChat(), this);
        remove_->setObjectName(QStringLiteral("character-remove-from-chat"));
        remove_->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
        remove_->setCursor(Qt::PointingHandCursor);
        QPalette ink = remove_->palette();
        ink.setColor(QPalette::ButtonText, tokens.colors.danger);
        remove_->setPalette(ink);
        connect(remove_, &QPushButton::clicked, this, [this] { closeThen(options_.onRemoveFromChat); });
        column->addWidget(remove_);
    }
}

void CharacterProfileDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    p.setPen(QPen(tokens.colors.line, 1));
    p.setBrush(tokens.colors.surface);
    const qreal r = tokens.borderRadius(20);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void CharacterProfileDialog::closeThen(const std::function<void()>& action) {
    const auto run = action;
    closeRoute(this);
    if (run) {
        run();
    }
}

QCoro::Task<void> showCharacterProfileDialog(QWidget* context, Character character,
                                             CharacterProfileDialog::Options options) {
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [character = std::move(character), options = std::move(options), parent]() {
            return new CharacterProfileDialog(character, options, parent);
        },
        true, QStringLiteral("character-profile"));
    co_await shown;
}

QCoro::Task<void> showCharacterCard(QWidget* context, Character character) {
    CharacterProfileDialog::Options options;
    options.heroTag = QStringLiteral("character_card_") + character.id;
    QCoro::Task<void> shown = showCharacterProfileDialog(context, std::move(character), std::move(options));
    co_await std::move(shown);
}

}  // namespace zt
