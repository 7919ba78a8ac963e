#include "features/chat/presentation/widgets/chat_theme_picker.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/chat_themes.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

QPushButton* choice(const QString& text, bool current, const QString& key, QWidget* parent) {
    auto* button = new QPushButton(current ? text + QStringLiteral("  ✓") : text, parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    return button;
}

}  // namespace

ChatThemePicker::ChatThemePicker(QString chatId, ChatThemes& themes, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), themes_(&themes) {
    setObjectName(QStringLiteral("chat-theme-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    column->addWidget(note_);
    choices_ = new QVBoxLayout;
    choices_->setSpacing(0);
    column->addLayout(choices_);
    connect(&themes, &ChatThemes::changed, this, &ChatThemePicker::rebuild);
    rebuild();
}

bool ChatThemePicker::event(QEvent* event) {
    // The texts come from the catalogue of the place the picker is put in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        rebuild();
    }
    return QWidget::event(event);
}

void ChatThemePicker::rebuild() {
    if (!themes_ || !LocalizationScope::nearest(this)) {
        return;
    }
    while (QLayoutItem* item = choices_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    note_->setText(texts.chatThemeOnlyYou());
    const std::optional<ThemeSpec> current = themes_->themeFor(chatId_);
    auto select = [this](std::optional<QString> id) {
        if (themes_) {
            async::detach(themes_->select(chatId_, std::move(id)), QStringLiteral("ChatThemePick"));
        }
    };
    QPushButton* follow =
        choice(texts.chatThemeFollowApp(), !current, QStringLiteral("chat-theme-app"), this);
    connect(follow, &QPushButton::clicked, this, [select] { select(std::nullopt); });
    choices_->addWidget(follow);
    for (const ThemeSpec& spec : themes_->catalog().ordered()) {
        if (!themes_->isOwned(spec)) {
            continue;
        }
        const bool picked = current && current->id == spec.id;
        QPushButton* button = choice(spec.name.isEmpty() ? spec.id : spec.name, picked,
                                     QStringLiteral("chat-theme-") + spec.id, this);
        const QString id = spec.id;
        connect(button, &QPushButton::clicked, this, [select, id] { select(id); });
        choices_->addWidget(button);
    }
}

void showChatThemeSheet(QWidget* context, const QString& chatId, ChatThemes& themes) {
    const QPointer<QWidget> from(context);
    const QPointer<ChatThemes> held(&themes);
    const QString heading = AppLocalizations::of(context).chatThemeTitle();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    showAppBottomSheet(
        context,
        [from, held, chatId, heading]() -> QWidget* {
            auto* sheet = new QWidget;
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(16, 0, 16, 16);
            column->setSpacing(12);
            auto* title = new QLabel(heading, sheet);
            QFont font = title->font();
            font.setPixelSize(16);
            font.setWeight(QFont::Medium);
            title->setFont(font);
            column->addWidget(title);
            if (held) {
                column->addWidget(new ChatThemePicker(chatId, *held, sheet));
            }
            return ChatThemeScope::carry(from, sheet);
        },
        options, QStringLiteral("chat_theme_sheet"));
}

}  // namespace zt
