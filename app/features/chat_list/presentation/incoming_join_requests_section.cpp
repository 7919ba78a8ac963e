#include "features/chat_list/presentation/incoming_join_requests_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/chat_service_types.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

QString incomingRequestWhen(const QDateTime& createdAt, const QDateTime& now, const QString& localeName) {
    const qint64 days = createdAt.msecsTo(now) / (24LL * 3600 * 1000);
    const QString pattern = days == 0  ? QStringLiteral("HH:mm")
                            : days > 6 ? QStringLiteral("MMM d")
                                       : QStringLiteral("EEEE");
    // QLocale spells the weekday "dddd".
    const QString qtPattern = pattern == QLatin1String("EEEE") ? QStringLiteral("dddd") : pattern;
    return dateFormat(qtPattern, localeName).format(createdAt.toLocalTime());
}

namespace {

class Tappable : public QWidget {
public:
    Tappable(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            const auto tap = onTap_;
            tap();
        }
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// --- IncomingJoinRequestCard ---------------------------------------------------------------------

IncomingJoinRequestCard::IncomingJoinRequestCard(JoinRequest request, bool busy,
                                                 std::function<void()> onApprove,
                                                 std::function<void()> onDecline,
                                                 IncomingRequestsServices services, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), busy_(busy) {
    setObjectName(QStringLiteral("incoming-join-request-") + IncomingJoinRequestsService::keyOf(request_));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const QString name = request_.invitedUsername.isEmpty() ? texts.unknownUser() : request_.invitedUsername;
    what_ = ChannelsSwitch::on().value() && request_.channel
                ? texts.joinRequestWantsToJoinChannel(request_.channel->name, request_.channel->parentTitle)
                : texts.joinRequestWantsToJoinChat(request_.chatTitle);
    const QDateTime now = services.now ? services.now() : QDateTime::currentDateTime();
    when_ = incomingRequestWhen(request_.createdAt, now, texts.localeName());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    const auto open = services.openProfile;
    const QString userId = request_.invitedUserId;
    const std::optional<QString> picture = request_.invitedAvatar;
    const QPointer<IncomingJoinRequestCard> self(this);
    auto* who = new Tappable(
        [self, open, name, picture, userId] {
            if (!self) {
                return;
            }
            if (open) {
                open(self, name, picture, userId);
            } else {
                async::detach(showUserProfile(self, name, picture, userId),
                              QStringLiteral("IncomingProfile"));
            }
        },
        this);
    auto* row = new QHBoxLayout(who);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* avatar = new UserProfileAvatar(AvatarSize::large, who);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->setUser(name, picture);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(new ElidedLabel(name, 15, QFont::Bold, tokens.colors.ink, who));
    QLabel* what = plainLabel(what_, 13, QFont::Normal, tokens.colors.ink, who);
    what->setObjectName(QStringLiteral("incoming-join-request-what-") + request_.chatId);
    what->setWordWrap(true);
    what->setMaximumHeight(what->fontMetrics().lineSpacing() * 2 + 2);
    lines->addWidget(what);
    lines->addWidget(plainLabel(when_, 12, QFont::Normal, tokens.colors.inkMuted, who));
    row->addLayout(lines, 1);
    column->addWidget(who);
    if (request_.message && !request_.message->trimmed().isEmpty()) {
        column->addWidget(new JoinRequestMessage(name, request_.message->trimmed(), {}, this));
    }
    if (busy_) {
        column->addWidget(new ProgressSpinner(18, 2, std::nullopt, this), 0, Qt::AlignHCenter);
    } else {
        auto* buttons = new AdaptiveButtonRow(12, 10);
        decline_ = kindButton(texts.familyRequestDecline(), "outlined", this);
        decline_->setObjectName(QStringLiteral("incoming-join-request-decline"));
        approve_ = kindButton(texts.approve(), "filled", this);
        approve_->setObjectName(QStringLiteral("incoming-join-request-approve"));
        connect(decline_, &QPushButton::clicked, this, [onDecline] {
            if (onDecline) {
                onDecline();
            }
        });
        connect(approve_, &QPushButton::clicked, this, [onApprove] {
            if (onApprove) {
                onApprove();
            }
        });
        buttons->addWidget(decline_);
        buttons->addWidget(approve_);
        column->addLayout(buttons);
    }
}

QString IncomingJoinRequestCard::whatText() const {
    return what_;
}

QString IncomingJoinRequestCard::whenText() const {
    return when_;
}

void IncomingJoinRequestCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const bool dark = tokens.isDark();
    QColor fill = tokens.colors.primaryContainer;
    fill.setAlphaF(dark ? 0.22 : 0.35);
    QColor edge = tokens.colors.primary;
    edge.setAlphaF(dark ? 0.25 : 0.30);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    const qreal r = tokens.borderRadius(14);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// --- IncomingJoinRequestsSection -----------------------------------------------------------------

IncomingJoinRequestsSection::IncomingJoinRequestsSection(IncomingJoinRequestsService& service,
                                                         std::function<void()> onApproved,
                                                         IncomingRequestsServices services, QWidget* parent)
    : QWidget(parent),
      service_(&service),
      onApproved_(std::move(onApproved)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("incoming-join-requests"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 8, 16, 8);
    column_->setSpacing(0);
    connect(&service, &IncomingJoinRequestsService::requestsChanged, this, [this] { rebuild(); });
    rebuild();
}

QList<IncomingJoinRequestCard*> IncomingJoinRequestsSection::cards() const {
    return body_ ? body_->findChildren<IncomingJoinRequestCard*>() : QList<IncomingJoinRequestCard*>();
}

void IncomingJoinRequestsSection::rebuild() {
    const QList<JoinRequest> requests = service_ ? service_->requests() : QList<JoinRequest>();
    if (body_) {
        column_->removeWidget(body_);
        retireWidget(body_);
        body_ = nullptr;
        showAllButton_ = nullptr;
    }
    setVisible(!requests.isEmpty());
    if (requests.isEmpty()) {
        return;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new GlyphIcon(Glyph::personAdd, 20, tokens.colors.primary, body_));
    header->addWidget(plainLabel(texts.pendingJoinRequests(), 15, QFont::Bold, tokens.colors.ink, body_));
    QLabel* count =
        plainLabel(QString::number(requests.size()), 12, QFont::Bold, tokens.colors.onPrimary, body_);
    count->setObjectName(QStringLiteral("incoming-join-requests-count"));
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(22);
    count->setAutoFillBackground(true);
    QPalette badge = count->palette();
    badge.setColor(QPalette::Window, tokens.colors.primary);
    count->setPalette(badge);
    header->addWidget(count);
    header->addStretch(1);
    column->addLayout(header);
    const qsizetype shown = showAll_ || requests.size() <= kShownFirst ? requests.size() : kShownFirst;
    const QPointer<IncomingJoinRequestsSection> self(this);
    for (qsizetype i = 0; i < shown; ++i) {
        const JoinRequest request = requests[i];
        const bool busy = answering_.contains(IncomingJoinRequestsService::keyOf(request));
        column->addWidget(new IncomingJoinRequestCard(
            request, busy,
            [self, request] {
                if (self) {
                    async::detach(self->answer(request, true), QStringLiteral("IncomingApprove"));
                }
            },
            [self, request] {
                if (self) {
                    async::detach(self->answer(request, false), QStringLiteral("IncomingDecline"));
                }
            },
            services_, body_));
    }
    if (!showAll_ && requests.size() > kShownFirst) {
        showAllButton_ =
            kindButton(texts.joinRequestsShowAll(static_cast<int>(requests.size())), "text", body_);
        showAllButton_->setObjectName(QStringLiteral("incoming-join-requests-show-all"));
        connect(showAllButton_, &QPushButton::clicked, this, [self] {
            if (self) {
                self->showAll_ = true;
                self->rebuild();
            }
        });
        column->addWidget(showAllButton_, 0, Qt::AlignLeft);
    }
    column_->addWidget(body_);
}

QCoro::Task<> IncomingJoinRequestsSection::answer(JoinRequest request, bool approve) {
    const QString key = IncomingJoinRequestsService::keyOf(request);
    if (answering_.contains(key)) {
        co_return;
    }
    answering_.insert(key);
    rebuild();
    const QPointer<IncomingJoinRequestsSection> self(this);
    QPointer<IncomingJoinRequestsService> service = service_;
    std::exception_ptr failure;
    bool approved = false;
    try {
        if (!service) {
            throw std::runtime_error("no incoming join requests service");
        }
        if (approve) {
            ApproveCall call =
                [service, request](std::optional<ApproveInto> into) -> QCoro::Task<std::optional<QString>> {
                if (!service) {
                    throw std::runtime_error("no incoming join requests service");
                }
                QCoro::Task<std::optional<QString>> approving = service->approve(request, std::move(into));
                std::optional<QString> placed = co_await std::move(approving);
                co_return placed;
            };
            QCoro::Task<bool> flow = approveJoinRequestFlow(this, call, request.chatId,
                                                            request.invitedUsername, services_.approval);
            approved = co_await std::move(flow);
        } else {
            QCoro::Task<> declining = service->decline(request);
            co_await std::move(declining);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (approved && self && self->onApproved_) {
        const auto done = self->onApproved_;
        done();
    }
    if (!self) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(self);
    if (failure) {
        bool full = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ChatFullException&) {
            full = true;
        } catch (...) {
        }
        showTopErrorSnackBar(self, full ? texts.joinRequestChatFullSnack() : texts.somethingWentWrong());
    } else if (!approve) {
        showTopSnackBar(self, texts.joinRequestRejected());
    }
    self->answering_.remove(key);
    self->rebuild();
}

}  // namespace zt
