#include "features/chat/presentation/badges/unread_badges.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/theme/notice_dot.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/notice_badge.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/friends/friends_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

UnreadSources::UnreadSources() : listCurrent_(new BoolNotifier(true, this)) {}

UnreadSources& UnreadSources::instance() {
    static UnreadSources sources;
    return sources;
}

void UnreadSources::wire(Services services) {
    UnreadSources& self = instance();
    self.services_ = services;
    self.connectAll();
    Q_EMIT self.unreadChanged();
    Q_EMIT self.mutedChanged();
    Q_EMIT self.joinRequestsChanged();
    Q_EMIT self.changed();
}

void UnreadSources::connectAll() {
    for (const QMetaObject::Connection& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    auto relay = [this](auto signal) {
        return [this, signal] {
            Q_EMIT(this->*signal)();
            Q_EMIT changed();
        };
    };
    if (ChatUnreadService* unread = services_.unread) {
        connections_.append(connect(unread, &ChatUnreadService::unreadIdsChanged, this,
                                    relay(&UnreadSources::unreadChanged)));
        listCurrent_->setValue(unread->listCurrent());
        connections_.append(connect(unread, &ChatUnreadService::listCurrentChanged, this,
                                    [this, unread] { listCurrent_->setValue(unread->listCurrent()); }));
    } else {
        listCurrent_->setValue(true);
    }
    if (ChatMuteService* mutes = services_.mutes) {
        connections_.append(
            connect(mutes, &ChatMuteService::mutesChanged, this, relay(&UnreadSources::mutedChanged)));
    }
    if (ChatPlacesService* places = services_.places) {
        // Archiving takes a chat out of the counts as muting does.
        connections_.append(connect(places, &ChatPlacesService::archivedIdsChanged, this,
                                    relay(&UnreadSources::mutedChanged)));
    }
    if (DirectMessagesService* direct = services_.direct) {
        connections_.append(
            connect(direct, &DirectMessagesService::chatsChanged, this, [this] { Q_EMIT changed(); }));
        connections_.append(
            connect(direct, &DirectMessagesService::unreadCountChanged, this, [this] { Q_EMIT changed(); }));
    }
    if (IncomingJoinRequestsService* joins = services_.joins) {
        connections_.append(connect(joins, &IncomingJoinRequestsService::requestsChanged, this,
                                    relay(&UnreadSources::joinRequestsChanged)));
    }
}

QSet<QString> UnreadSources::unread() const {
    return services_.unread ? services_.unread->unreadIds() : QSet<QString>{};
}

QSet<QString> UnreadSources::unreadWithDirect() const {
    QSet<QString> ids = unread();
    if (services_.direct) {
        for (const Chat& chat : services_.direct->visible()) {
            if (chat.direct && chat.direct->unread) {
                ids.insert(chat.id);
            }
        }
    }
    return ids;
}

QSet<QString> UnreadSources::muted() const {
    return services_.mutes ? services_.mutes->mutedIds() : QSet<QString>{};
}

QSet<QString> UnreadSources::archived() const {
    return services_.places ? services_.places->archivedIds() : QSet<QString>{};
}

bool UnreadSources::counts(const QString& chatId) const {
    return !(services_.mutes && services_.mutes->mutedIds().contains(chatId)) &&
           !(services_.places && services_.places->archivedIds().contains(chatId));
}

int UnreadSources::countedGroups() const {
    int n = 0;
    for (const QString& id : unread()) {
        n += counts(id) ? 1 : 0;
    }
    return n;
}

int UnreadSources::directUnread() const {
    return services_.direct ? services_.direct->unreadCount() : 0;
}

int UnreadSources::joinRequestsWaiting() const {
    return services_.joins ? int(services_.joins->requests().size()) : 0;
}

int UnreadSources::pendingFor(const QString& chatId) const {
    return services_.joins ? services_.joins->pendingFor(chatId) : 0;
}

BoolNotifier& UnreadSources::listCurrent() {
    return *listCurrent_;
}

int chatsTabCount() {
    const UnreadSources& s = UnreadSources::instance();
    return s.countedGroups() + s.directUnread() + s.joinRequestsWaiting();
}

UnreadSources& chatsTabCountListenable() {
    return UnreadSources::instance();
}

BoolNotifier& chatsTabCountCurrent() {
    return UnreadSources::instance().listCurrent();
}

QSet<QString> unreadChatIds() {
    return UnreadSources::instance().unreadWithDirect();
}

QColor mutedNoticeColor(const QWidget* context) {
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(context);
    const QColor surface = theme->scheme.surface;
    QColor ink =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    const double a = 0.6;
    return QColor::fromRgbF(float(ink.redF() * a + surface.redF() * (1 - a)),
                            float(ink.greenF() * a + surface.greenF() * (1 - a)),
                            float(ink.blueF() * a + surface.blueF() * (1 - a)));
}

UnreadMarker::UnreadMarker(std::optional<int> count, std::optional<QColor> ringColour, bool muted,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("unread-marker"));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    const QString label =
        LocalizationScope::nearest(this) ? AppLocalizations::of(this).unreadMessagesDivider() : QString();
    if (!count || muted) {
        std::optional<QColor> fill;
        if (muted) {
            fill = mutedNoticeColor(parent ? parent : this);
        }
        mark_ = new NoticeDot(14, fill, ringColour, 2, label, this);
    } else {
        mark_ = new NoticeCount(*count, 20, ringColour, QString(), this);
    }
    setAccessibleName(label);
    box->addWidget(mark_);
}

UnreadChat::UnreadChat(QString chatId, Builder builder, QWidget* parent)
    : UnreadChat(Set::unread, std::move(chatId), std::move(builder), parent) {}

UnreadChat::UnreadChat(Set set, QString chatId, Builder builder, QWidget* parent)
    : QWidget(parent), set_(set), chatId_(std::move(chatId)), builder_(std::move(builder)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    flag_ = read();
    rebuild();
    UnreadSources& sources = UnreadSources::instance();
    auto changed = [this] {
        const bool now = read();
        // Only this chat's own change builds the view again.
        if (now != flag_) {
            flag_ = now;
            rebuild();
        }
    };
    connect(&sources, set_ == Set::unread ? &UnreadSources::unreadChanged : &UnreadSources::mutedChanged,
            this, changed);
}

bool UnreadChat::read() const {
    const UnreadSources& sources = UnreadSources::instance();
    return set_ == Set::unread ? sources.unread().contains(chatId_) : sources.muted().contains(chatId_);
}

void UnreadChat::setChatId(const QString& chatId) {
    chatId_ = chatId;
    flag_ = read();
    rebuild();
}

void UnreadChat::rebuild() {
    delete content_;
    content_ = builder_ ? builder_(this, flag_) : nullptr;
    if (content_) {
        layout()->addWidget(content_);
    }
    ++builds_;
}

bool anyUnreadChat(const QStringList& chatIds) {
    const UnreadSources& s = UnreadSources::instance();
    const QSet<QString> unread = s.unread();
    for (const QString& id : chatIds) {
        if (unread.contains(id) && s.counts(id)) {
            return true;
        }
    }
    return false;
}

int unreadCountOf(const QStringList& chatIds) {
    return unreadCountOf(chatIds, UnreadSources::instance().services());
}

int unreadCountOf(const QStringList& chatIds, const UnreadSources::Services& services) {
    if (!services.unread) {
        return 0;
    }
    const QSet<QString>& unread = services.unread->unreadIds();
    const QSet<QString> muted = services.mutes ? services.mutes->mutedIds() : QSet<QString>();
    const QSet<QString> archived = services.places ? services.places->archivedIds() : QSet<QString>();
    int n = 0;
    for (const QString& id : chatIds) {
        n += unread.contains(id) && !muted.contains(id) && !archived.contains(id) ? 1 : 0;
    }
    return n;
}

UnreadTabLabel::UnreadTabLabel(Text text, std::function<int()> count, QString badgeKey, QWidget* parent)
    : QWidget(parent), text_(text), count_(std::move(count)), badgeKey_(std::move(badgeKey)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    textLabel_ = new ClampedText(QString(), 1, font().pixelSize() > 0 ? font().pixelSize() : 14,
                                 QFont::Normal, std::nullopt, this);
    textLabel_->setObjectName(QStringLiteral("unread-tab-text"));
    textLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(textLabel_, 1);
    badge_ = new NoticeCount(0, 18, std::nullopt, {}, this);
    badge_->setObjectName(badgeKey_);
    badge_->hide();
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    connect(&UnreadSources::instance(), &UnreadSources::changed, this, [this] { rebuild(); });
    followLanguageChanges(
        this, [this] { rebuild(); }, "label");
    if (LocalizationScope::nearest(this)) {
        rebuild();
    }
}

bool UnreadTabLabel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && LocalizationScope::nearest(this)) {
        rebuild();
    }
    return QWidget::event(event);
}

QString UnreadTabLabel::text() const {
    return textLabel_->text();
}

void UnreadTabLabel::rebuild() {
    if (!LocalizationScope::nearest(this)) {
        return;
    }
    shown_ = count_();
    // One line, cut with an ellipsis; the count in a small pill 6 after it.
    textLabel_->setText((AppLocalizations::of(this).*text_)());
    badge_->setCount(shown_);
    badge_->setVisible(shown_ > 0);
    updateGeometry();
}

ChatsTabLabel::ChatsTabLabel(QWidget* parent)
    : UnreadTabLabel(
          &AppLocalizations::chats,
          [] {
              const UnreadSources& s = UnreadSources::instance();
              return s.countedGroups() + s.joinRequestsWaiting();
          },
          QStringLiteral("chats-section-unread"), parent) {}

MessagesTabLabel::MessagesTabLabel(QWidget* parent)
    : UnreadTabLabel(
          &AppLocalizations::messagesTab, [] { return UnreadSources::instance().directUnread(); },
          QStringLiteral("dm-tab-unread"), parent) {}

}  // namespace zt
