#include "features/world/presentation/listed_edits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/toggles.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"

namespace zt {

QCoro::Task<std::optional<Chat>> saveListedEdit(QWidget* context, bool offerMature, ListedSave save) {
    const QPointer<QWidget> guard(context);
    std::optional<ContentRefusal> refusal;
    try {
        QCoro::Task<Chat> first = save(std::nullopt);
        Chat chat = co_await std::move(first);
        co_return chat;
    } catch (const ContentRefusalException& e) {
        refusal = e.refusal();
    }
    if (!guard) {
        co_return std::nullopt;
    }
    const bool offer = offerMature && refusal->reason == RefusalReason::needs18Plus;
    const bool accepted = co_await showListingRefusalDialog(guard, *refusal, offer, true, false, false);
    if (!guard || !offer || !accepted) {
        co_return std::nullopt;
    }
    QCoro::Task<Chat> second = save(QJsonObject{{QStringLiteral("mature"), true}});
    Chat chat = co_await std::move(second);
    co_return chat;
}

QCoro::Task<> showCharacterRefusalDialog(QWidget* context, ContentRefusal refusal, bool createdChat,
                                         bool several) {
    if (!context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString name = refusal.characterName.value_or(QString());
    const QString who = several ? QStringLiteral("other")
                                : (name.isEmpty() ? QStringLiteral("one") : QStringLiteral("named"));
    const QString category = refusalCategoryName(refusal.category);
    const bool needs18 = refusal.reason == RefusalReason::needs18Plus;
    const QString title = texts.worldCharacterRefusedTitle(who, name);
    const QString body =
        needs18 ? texts.worldCharacterRefusedNeeds18Body(
                      who, category, createdChat ? QStringLiteral("yes") : QStringLiteral("other"), name)
                : texts.worldCharacterRefusedNotAllowedBody(who, category, name);
    const QString ok = texts.ok();
    const QColor danger = zt(context).colors.danger;
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("character-refusal-dialog"));
        dialog->setIcon(needs18 ? Glyph::eighteenPlus : Glyph::block, 32, danger);
        dialog->setTitle(title);
        auto* text = new QLabel(body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        dialog->setContent(text);
        dialog->addAction(ok, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, true); });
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
