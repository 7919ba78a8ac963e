/*
 * Builds the card for a chat without messages out of ordinary child widgets in one vertical
 * layout. `rebuild` clears that layout and fills it again from `options_`; it runs once in the
 * constructor and again whenever `setNeedsCharacter` changes the flag. Texts, icon and buttons are
 * therefore fixed between rebuilds, while the background is painted separately behind them.
 */
#include "features/chat/presentation/widgets/empty_chat_card.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {
// One width for all buttons, so they line up whatever the length of their translated labels.
constexpr int kButtonWidth = 240;
}  // namespace

EmptyChatCard::EmptyChatCard(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("empty-chat-card"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(28, 24, 28, 24);
    layout_->setSpacing(8);
    rebuild();
}

QString EmptyChatCard::title() const {
    return options_.title.value_or(AppLocalizations::of(this).noMessagesYet());
}

QString EmptyChatCard::subtitle() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Needing a character comes before ownership: an owner who needs one reads about adding it,
    // yet still gets the owner's buttons. A user who is neither gets an empty text.
    if (options_.needsCharacter)
        return l10n.addCharacterToWriteAsThem();
    if (options_.isOwner)
        return l10n.inviteOthersToJoin();
    return {};
}

void EmptyChatCard::setNeedsCharacter(bool needs) {
    // An unchanged flag keeps the present widgets instead of recreating them.
    if (options_.needsCharacter == needs)
        return;
    options_.needsCharacter = needs;
    rebuild();
}

void EmptyChatCard::rebuild() {
    // `takeAt` hands over the item but the item does not own its widget, so both are deleted. For
    // a spacing item `widget()` is null, and deleting null does nothing.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* icon = new GlyphIcon(options_.needsCharacter ? Glyph::personOutline : Glyph::chatBubbleOutline, 48,
                               tokens.colors.inkMuted, this);
    layout_->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(this->title(), this);
    title->setObjectName(QStringLiteral("empty-chat-title"));
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout_->addWidget(title);
    // No label is made for an empty subtitle, which would otherwise take up a line and its
    // spacing.
    if (const QString text = subtitle(); !text.isEmpty()) {
        auto* sub = new QLabel(text, this);
        sub->setObjectName(QStringLiteral("empty-chat-subtitle"));
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        paintRole(sub, QPalette::WindowText, &ThemeColors::inkMuted);
        layout_->addWidget(sub);
    }
    const auto button = [&](const char* key, const QString& label, bool primary,
                            const std::function<void()>& action) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(QLatin1String(key));
        b->setProperty(ZtStyle::kButtonKind, primary ? QStringLiteral("filled") : QStringLiteral("outlined"));
        b->setFixedWidth(kButtonWidth);
        // The action is captured by copy because the click comes long after this function has
        // returned. An action left unset makes the click do nothing.
        connect(b, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        layout_->addWidget(b, 0, Qt::AlignHCenter);
    };
    // The extra gap is added only if at least one button follows.
    if (options_.needsCharacter || options_.isOwner)
        layout_->addSpacing(8);
    if (options_.needsCharacter)
        button("empty_chat_add_character", l10n.addYourCharacter(), true, options_.onAddCharacter);
    if (options_.isOwner) {
        // With both flags set, only the character button is filled and these two are outlined. For
        // an owner who has no need of a character, both are filled.
        button("empty_chat_invite_friends", l10n.inviteFriends(), !options_.needsCharacter,
               options_.onInviteFriends);
        button("empty_chat_share_link", l10n.shareInviteLink(), !options_.needsCharacter,
               options_.onShareLink);
    }
    // Children made after the card was shown stay hidden unless shown.
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* w = layout_->itemAt(i)->widget())
            w->show();
    // The new content may want another size, so the surrounding layout is told to ask again.
    updateGeometry();
}

void EmptyChatCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read on each paint, so the fill uses the theme in force at that moment.
    const ZtTokens tokens = zt(this);
    QColor fill = tokens.colors.surface;
    fill.setAlphaF(0.85);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens.borderRadius(20),
                      tokens.borderRadius(20));
}

}  // namespace zt
