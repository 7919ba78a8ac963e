#include "features/world/presentation/listed_edits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/toggles.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"

namespace zt {

QCoro::Task<std::optional<Chat>> saveListedEdit(QWidget* context, bool offerMature, ListedSave save) {
    const QPointer<QWidget> guard(context);
    std::optional<QJsonObject> extra;
    // At most one retry as mature: a second refusal is explained without the offer and ends.
    while (true) {
        std::optional<ContentRefusal> refusal;
        try {
            QCoro::Task<Chat> attempt = save(extra);
            Chat chat = co_await std::move(attempt);
            co_return chat;
        } catch (const ContentRefusalException& e) {
            refusal = e.refusal();
        }
        if (!guard) {
            co_return std::nullopt;
        }
        const bool offer = offerMature && !extra;
        QCoro::Task<bool> explained = showListingRefusalDialog(guard, *refusal, offer, /*edit=*/true);
        const bool accepted = co_await std::move(explained);
        if (!guard || !accepted) {
            co_return std::nullopt;
        }
        extra = QJsonObject{{QStringLiteral("mature"), true}};
    }
}

QCoro::Task<> showCharacterRefusalDialog(QWidget* context, ContentRefusal refusal, bool createdChat,
                                         bool several) {
    if (!context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    const auto [body, title] = characterRefusalText(texts, refusal, createdChat, several);
    const bool needs18 = refusal.reason == RefusalReason::needs18Plus;
    const QString ok = texts.ok();
    const QColor iconColour = needs18 ? zt(context).colors.primary : zt(context).colors.danger;
    const QColor ink = zt(context).colors.ink;
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("character-refusal-dialog"));
        dialog->setIcon(needs18 ? Glyph::eighteenPlus : Glyph::personOff, 24, iconColour);
        dialog->titleLabel()->setTextFormat(Qt::PlainText);
        dialog->setTitle(title);
        dialog->setContent(new ClampedText(body, 12, 14, QFont::Normal, ink));
        dialog->addAction(ok, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
        return dialog;
    });
    co_await shown;
}

DiscoverySettingsSection::DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                                                   QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("discovery-settings-section"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 16);
    state_ = plainLabel(QString(), 14, QFont::Normal, zt(parent ? parent : this).colors.ink, this);
    state_->setWordWrap(true);
    row->addWidget(state_, 1);
    // Shown as it is; changing the listing comes with the World pages.
    listed_ = new ZtSwitch(this);
    listed_->setObjectName(QStringLiteral("discovery-listed"));
    listed_->setEnabled(false);
    row->addWidget(listed_, 0, Qt::AlignTop);
    setChat(chat_);
}

void DiscoverySettingsSection::setChat(const Chat& chat) {
    chat_ = chat;
    const AppLocalizations& texts = AppLocalizations::of(this);
    listed_->setChecked(chat.discoverable);
    QString line = texts.worldSettingDiscoverable();
    if (chat.tagline && !chat.tagline->isEmpty()) {
        line += QStringLiteral("\n") + texts.worldSettingTagline() + QStringLiteral(": ") + *chat.tagline;
    }
    state_->setText(line);
}

}  // namespace zt
