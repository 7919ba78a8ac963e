#include "features/chat_list/presentation/chat_list_screen.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

namespace {
constexpr double kListMaxWidth = 960;
}  // namespace

ChatListScreen::ChatListScreen(ChatsBloc& chats, QWidget* parent) : QWidget(parent), chats_(chats) {
    setObjectName(QStringLiteral("chat-list-screen"));
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

bool ChatListScreen::event(QEvent* event) {
    // Tab pages are made before they are placed: the texts come with the place.
    if (!rows_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

void ChatListScreen::build() {
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading = new QLabel(AppLocalizations::of(this).chats(), this);
    heading->setObjectName(QStringLiteral("chat-list-heading"));
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    heading->setFont(f);
    heading->setContentsMargins(16, 12, 16, 8);
    column->addWidget(new ContentBox(kListMaxWidth, heading, this));

    rows_ = new QListWidget(this);
    rows_->setObjectName(QStringLiteral("chat-list-rows"));
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setUniformItemSizes(true);
    rows_->setSpacing(2);
    QPalette p = rows_->palette();
    p.setColor(QPalette::Base, tokens.colors.bg);
    p.setColor(QPalette::Text, tokens.colors.ink);
    rows_->setPalette(p);
    column->addWidget(rows_, 1);

    empty_ = new QLabel(AppLocalizations::of(this).chatsEmptyTitle(), this);
    empty_->setObjectName(QStringLiteral("chat-list-empty"));
    static_cast<QLabel*>(empty_)->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);

    connect(rows_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString id = item->data(Qt::UserRole).toString();
        for (const Chat& chat : chats_.state().chats) {
            if (chat.id == id) {
                openChat(this, chat);
                return;
            }
        }
    });
    connect(rows_, &QListWidget::itemClicked, rows_, &QListWidget::itemActivated);
    show(chats_.state());
    chats_.listen(this, [this](const ChatsState& state) { show(state); });
}

void ChatListScreen::show(const ChatsState& state) {
    rows_->clear();
    for (const Chat& chat : state.chats) {
        QString text = chat.title;
        if (chat.lastMessage && !chat.lastMessage->isEmpty()) {
            text += QLatin1Char('\n') + chat.lastMessage->simplified();
        }
        auto* item = new QListWidgetItem(text, rows_);
        item->setData(Qt::UserRole, chat.id);
        item->setSizeHint(QSize(0, 56));
    }
    rows_->setVisible(!state.chats.isEmpty());
    empty_->setVisible(state.chats.isEmpty());
}

}  // namespace zt
