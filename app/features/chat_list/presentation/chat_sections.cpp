#include "features/chat_list/presentation/chat_sections.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/zt_style.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/friends/data/direct_messages_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

namespace {

QPointer<ChatSections>& live() {
    static QPointer<ChatSections> sections;
    return sections;
}

QString withCount(const QString& label, int count) {
    return count > 0
               ? label + QStringLiteral("  ") + (count > 99 ? QStringLiteral("99+") : QString::number(count))
               : label;
}

}  // namespace

ChatSections::ChatSections(QWidget* groups, QWidget* direct, DirectMessagesService* directService,
                           QWidget* parent)
    : QWidget(parent), directService_(directService) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 4);
    row->setSpacing(8);
    for (QToolButton** tab : {&groupsTab_, &directTab_}) {
        *tab = new QToolButton(bar);
        (*tab)->setCheckable(true);
        (*tab)->setAutoExclusive(true);
        (*tab)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        (*tab)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(*tab);
    }
    groupsTab_->setObjectName(QStringLiteral("chats-section-tab"));
    directTab_->setObjectName(QStringLiteral("dm-section-tab"));
    column->addWidget(bar);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(groups);
    pages_->addWidget(direct);
    column->addWidget(pages_, 1);
    connect(groupsTab_, &QToolButton::clicked, this, [this] { setSection(0); });
    connect(directTab_, &QToolButton::clicked, this, [this] { setSection(1); });
    connect(&chatsTabCountListenable(), &UnreadSources::changed, this, &ChatSections::refreshLabels);
    setSection(0);
    live() = this;
}

ChatSections::~ChatSections() = default;

void ChatSections::show(int section) {
    if (ChatSections* sections = live()) {
        sections->setSection(section);
    }
}

int ChatSections::section() const {
    return pages_->currentIndex();
}

void ChatSections::setSection(int section) {
    pages_->setCurrentIndex(section == 1 ? 1 : 0);
    groupsTab_->setChecked(section != 1);
    directTab_->setChecked(section == 1);
    refreshLabels();
}

bool ChatSections::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        refreshLabels();
    }
    return QWidget::event(event);
}

void ChatSections::refreshLabels() {
    if (!LocalizationScope::nearest(this)) {
        return;  // placed later: the texts come with the place
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const UnreadSources& s = UnreadSources::instance();
    groupsTab_->setText(withCount(texts.chats(), s.countedGroups() + s.joinRequestsWaiting()));
    directTab_->setText(withCount(texts.messagesTab(), directService_ ? directService_->unreadCount() : 0));
}

}  // namespace zt
