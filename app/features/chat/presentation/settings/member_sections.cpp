/*
 * Draws the people lists of a chat's settings: requests to join, open invitations and blocked
 * users. The first two fetch JSON records and draw from the stored list, while the blocked list
 * draws from the states its cubit reports. A redraw replaces the whole body with new rows, so the
 * coroutines started by a row's click take copies of ids and names. They run detached, and a
 * QPointer to the section is tested after a wait before the section is touched, since it may be
 * gone by then. Answering a request or an invitation loads the list again, as do matching socket
 * messages about the chat.
 */
#include "features/chat/presentation/settings/member_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/models/websocket_response.h"
#include "core/services/chat_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_participants_section.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// A missing key, a null and a value of another type all read as an empty string, so callers have
// one case to test: {"kind": 5} gives the same result as a record without "kind".
QString textOf(const QJsonObject& record, const char* key) {
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// An empty text counts as no picture, so the avatar widgets get nullopt rather than an empty
// picture value.
std::optional<QString> pictureOf(const QJsonObject& record, const char* key) {
    const QString text = textOf(record, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QLabel* mutedCentred(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, 14, QFont::Normal, zt(parent).colors.inkMuted, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(16, 12, 16, 12);
    return label;
}

QWidget* spinnerBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 12, 0, 12);
    // The equal stretches before and after the spinner keep it centred at any width.
    row->addStretch(1);
    row->addWidget(new ProgressSpinner(22, 2.5, std::nullopt, box));
    row->addStretch(1);
    return box;
}

// A row of a person: the avatar, the name (struck through when asked), a small subtitle, and room at
// the end for buttons. A click on the row (outside the buttons) runs `onTap`. Its colours follow the
// theme in effect on the row, which changes when the person's nameplate comes to lie under it.
class PersonRow : public TapArea {
public:
    // The avatar arrives without a parent and is adopted here, so the row owns it. Rows that open
    // no profile pass an empty onTap.
    PersonRow(QWidget* avatar, const QString& name, bool struck, const QString& subtitle,
              QColor ThemeColors::*subColour, std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent) {
        row_ = new QHBoxLayout(this);
        // With a LetterAvatar, 36 pixels wide, the texts start 16 + 36 + 12 = 64 pixels from the
        // row's left edge.
        row_->setContentsMargins(16, 8, 8, 8);
        row_->setSpacing(12);
        avatar->setParent(this);
        row_->addWidget(avatar, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new ElidedLabel(name, 15, QFont::DemiBold, QColor(), this);
        title->setObjectName(QStringLiteral("person-name"));
        if (struck) {
            QFont f = title->font();
            f.setStrikeOut(true);
            title->setFont(f);
        }
        texts->addWidget(title);
        QLabel* sub = plainLabel(subtitle, 12, QFont::Medium, QColor(), this);
        sub->setObjectName(QStringLiteral("person-subtitle"));
        texts->addWidget(sub);
        // The stretch of 1 gives the texts all spare width, so widgets added later through
        // trailing() sit together at the end of the row, in the order they were added.
        row_->addLayout(texts, 1);
        // The colours are handed over as members of ThemeColors, not as resolved values, so they
        // can be looked up again when the theme on the row changes. A QColor taken here would keep
        // the shade of the moment the row was built.
        paintRole(title, QPalette::WindowText, &ThemeColors::ink);
        paintRole(sub, QPalette::WindowText, subColour);
    }
    QHBoxLayout* trailing() const { return row_; }

private:
    QHBoxLayout* row_ = nullptr;
};

// Returned without a parent; the PersonRow that receives it takes ownership.
QWidget* avatarOf(const QString& name, const std::optional<QString>& picture) {
    auto* avatar = new UserProfileAvatar(AvatarSize::small);
    avatar->setUser(name, picture);
    return avatar;
}

// The invitee's round letter on the tertiary container colour.
class LetterAvatar : public QWidget {
public:
    explicit LetterAvatar(QString letter) : letter_(std::move(letter)) {
        setObjectName(QStringLiteral("letter-avatar"));
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The tertiary container, which the scheme leaves to the tertiary itself (with its ink).
        const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
        // scheme is a reference into the theme object, so heldTheme has to stay in scope until the
        // last drawing call that reads a colour from it.
        const ColorScheme& scheme = heldTheme->scheme;
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.tertiary);
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(scheme.onTertiary);
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

// A handler set in the services takes the place of the standard profile dialog. The standard one
// is started detached, so the click returns at once and nothing here waits for the dialog to
// close.
void openProfileWith(const MemberSectionServices& services, QWidget* context, const QString& name,
                     const std::optional<QString>& picture, const QString& userId) {
    if (services.openProfile) {
        services.openProfile(context, name, picture, userId);
    } else {
        async::detach(showUserProfile(context, name, picture, userId), QStringLiteral("MemberProfile"));
    }
}

// The chat's invitations without the join requests the service lists among them.
QCoro::Task<QList<QJsonObject>> invitationsOnly(ChatService& service, QString chatId) {
    QCoro::Task<QList<QJsonObject>> asking = service.getChatInvitations(chatId);
    const QList<QJsonObject> list = co_await std::move(asking);
    QList<QJsonObject> kept;
    for (const QJsonObject& record : list) {
        // A record without a kind is kept, because textOf gives an empty string for it. Of three
        // records with the kinds "join_request", none and "invite", the last two remain, in their
        // order.
        if (textOf(record, "kind") != QLatin1String("join_request")) {
            kept.append(record);
        }
    }
    co_return kept;
}

// A text button in the danger colour at the end of a row; a click runs `onClick`.
QPushButton* dangerButton(PersonRow* row, const QString& label, const QString& name,
                          std::function<void()> onClick) {
    QPushButton* button = kindButton(label, "text", row);
    button->setObjectName(name);
    paintRole(button, QPalette::ButtonText, &ThemeColors::danger);
    // The row is the context object of the connection, so the handler goes away with the row when
    // a rebuild destroys it.
    QObject::connect(button, &QPushButton::clicked, row, std::move(onClick));
    row->trailing()->addWidget(button);
    return button;
}

}  // namespace

// --- MemberListSection ---------------------------------------------------------------------------

MemberListSection::MemberListSection(QString chatId, MemberSectionServices services, const QString& name,
                                     QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(name);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

// QObject ends the connection only in its own destructor, after the members and the derived parts
// of the section are gone. Ending it here keeps a message from calling reload() on a section that
// is partly destroyed.
MemberListSection::~MemberListSection() {
    stopListening();
}

void MemberListSection::stopListening() {
    QObject::disconnect(subscription_);
}

// An empty list of kinds accepts every kind. With {"invitation_answered"}, a "join_requested"
// message for this chat starts nothing, and neither does any message for another chat. Only one
// connection is remembered in subscription_, so a section calls this once; a second call would
// leave the first connection out of stopListening()'s reach. Without a socket the section still
// works, but loads only when told to.
void MemberListSection::reloadOnChanges(QStringList kinds) {
    WebSocketService* socket = services_.socket;
    if (!socket) {
        return;
    }
    subscription_ = connect(socket, &WebSocketService::responses, this,
                            [this, kinds = std::move(kinds)](const WebSocketResponsePtr& r) {
                                const auto* changed = r ? r->as<ChatParticipantChangedResponse>() : nullptr;
                                if (changed && changed->chatId == chatId_ &&
                                    (kinds.isEmpty() || kinds.contains(changed->changeType))) {
                                    reload();
                                }
                            });
}

// The number is only compared, never interpreted: going from 3 to 4 loads again, 3 to 3 does
// nothing. Constructors that take a refresh number store it directly, so the first call with that
// same number does not load a second time.
void MemberListSection::setRefresh(int refresh) {
    if (refresh != refresh_) {
        refresh_ = refresh;
        reload();
    }
}

// Swaps in an empty body at the same place in the column and returns its layout. The caller gets
// the new body through column->parentWidget(). Pointers to widgets of the previous body must not
// be kept across this call.
QVBoxLayout* MemberListSection::freshList() {
    auto* fresh = new QWidget(this);
    if (body_) {
        // replaceWidget() passes ownership of the removed layout item to the caller, but not the
        // widget inside it; the item is deleted here and the widget is dealt with separately.
        delete column_->replaceWidget(body_, fresh);  // the layout hands back the old item
        retireWidget(body_);
    } else {
        column_->addWidget(fresh);
    }
    body_ = fresh;
    auto* column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    return column;
}

// Returns true when it has filled the body, which tells the caller to add no rows. Loading is
// tested first: before the first answer the list is both loading and empty, and it shows the
// spinner, not the claim that there is nobody.
bool MemberListSection::placeholder(QVBoxLayout* column, bool loading, bool empty, const QString& emptyText,
                                    const QString& emptyName) {
    QWidget* body = column->parentWidget();
    if (loading) {
        column->addWidget(spinnerBox(body));
        return true;
    }
    if (empty) {
        QLabel* none = mutedCentred(emptyText, body);
        none->setObjectName(emptyName);
        column->addWidget(none);
        return true;
    }
    return false;
}

// Runs one service call for a row, reports the outcome and, on success, loads the list again. It
// answers true only if the call succeeded and the section still exists, so a caller may do its
// follow-up work on true alone. The call is taken by value and so lives in the coroutine's frame
// until the service has answered.
QCoro::Task<bool> MemberListSection::answerRow(std::function<QCoro::Task<void>(ChatService&)> call,
                                               QString done) {
    const QPointer<MemberListSection> self(this);
    ChatService* service = services_.chatService;
    // ok turns true only after the call has finished, so a missing service and a thrown error both
    // end in the same error message.
    bool ok = false;
    try {
        if (service) {
            QCoro::Task<void> answering = call(*service);
            co_await std::move(answering);
            ok = true;
        }
    } catch (...) {
    }
    // The section may have been destroyed during the wait. From here on members are reached
    // through self, and a closed section shows neither message.
    if (!self) {
        co_return false;
    }
    if (!ok) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        co_return false;
    }
    showTopSnackBar(self, done);
    self->reload();
    co_return true;
}

// --- MemberRecordsSection ------------------------------------------------------------------------

MemberRecordsSection::MemberRecordsSection(QString chatId, MemberSectionServices services,
                                           const QString& name, Fetch fetch, QWidget* parent)
    : MemberListSection(std::move(chatId), std::move(services), name, parent), fetch_(std::move(fetch)) {}

// Starts the load and returns at once; the section's object name serves as the label of the
// detached task.
void MemberRecordsSection::reload() {
    async::detach(loadRecords(), objectName());
}

// Fetches the records and redraws whether or not the fetch worked. The missing service is thrown
// inside the try so that it takes the same path as a failed request.
QCoro::Task<> MemberRecordsSection::loadRecords() {
    const QPointer<MemberRecordsSection> self(this);
    ++loads_;
    ChatService* service = services_.chatService;
    try {
        if (!service) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<QList<QJsonObject>> asking = fetch_(*service, chatId_);
        QList<QJsonObject> list = co_await std::move(asking);
        // Tested before records_ is written, as the answer may arrive after the section is gone;
        // the list is then simply dropped.
        if (!self) {
            co_return;
        }
        self->records_ = std::move(list);
    } catch (...) {
        // The old list stays.
    }
    if (self) {
        // Cleared after a failure too, otherwise a first load that fails would leave the spinner
        // running for good. A failed first load therefore shows the empty text. Later loads do not
        // set it again, so the current rows stay visible while a reload runs.
        self->loading_ = false;
        self->rebuild();
    }
}

// --- PendingJoinRequestsSection ------------------------------------------------------------------

PendingJoinRequestsSection::PendingJoinRequestsSection(QString chatId, std::function<void()> onApproved,
                                                       std::function<void()> onBlocked, bool canBlock,
                                                       MemberSectionServices services, QWidget* parent)
    : MemberRecordsSection(
          std::move(chatId), std::move(services), QStringLiteral("pending-join-requests"),
          [](ChatService& service, QString id) { return service.getChatJoinRequests(id); }, parent),
      onApproved_(std::move(onApproved)),
      onBlocked_(std::move(onBlocked)),
      canBlock_(canBlock) {
    // The first drawing and load happen here and not in the base constructors, where a virtual
    // rebuild() would not yet reach this class. Drawing first gives the section a body while the
    // request is under way.
    rebuild();
    reload();
    reloadOnChanges({QStringLiteral("join_requested"), QStringLiteral("join_request_withdrawn"),
                     QStringLiteral("join_request_resolved")});
}

// Redraws from the records already held, with no new request, since only the menu button of each
// row depends on this value.
void PendingJoinRequestsSection::setCanBlock(bool canBlock) {
    if (canBlock != canBlock_) {
        canBlock_ = canBlock;
        rebuild();
    }
}

// Builds one row per request from records_, with approve and reject buttons and, where allowed, a
// menu for blocking. It reads only held data, so it can run at any time, but it drops all widgets
// of the earlier drawing.
void PendingJoinRequestsSection::rebuild() {
    QVBoxLayout* column = freshList();
    QWidget* body = column->parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (placeholder(column, loading_, records_.isEmpty(), texts.noPendingJoinRequests(),
                    QStringLiteral("no-pending-join-requests"))) {
        return;
    }
    const QPointer<PendingJoinRequestsSection> self(this);
    // as_const keeps the loop from detaching the implicitly shared list, which would copy it for
    // nothing.
    for (const QJsonObject& record : std::as_const(records_)) {
        const QString userId = textOf(record, "invited_user_id");
        const QString username = textOf(record, "invited_username");
        // Not translated, as the service's other rows show it.
        const QString name = username.isEmpty() ? QStringLiteral("Unknown") : username;
        const std::optional<QString> picture = pictureOf(record, "invited_avatar");
        const QString message = textOf(record, "message").trimmed();
        auto* row = followMadeText(new PersonRow(
                                       new DressedUserAvatar(userId, name, picture, AvatarSize::small), name,
                                       false, texts.wantsToJoin(), &ThemeColors::primary,
                                       [self, name, picture, userId] {
                                           if (self) {
                                               openProfileWith(self->services_, self, name, picture, userId);
                                           }
                                       },
                                       body),
                                   &AppLocalizations::wantsToJoin);
        row->setObjectName(QStringLiteral("join-request-") + userId);
        QPushButton* approve =
            followMadeText(kindButton(texts.approve(), "text", row), &AppLocalizations::approve);
        approve->setObjectName(QStringLiteral("join-request-approve-") + userId);
        // The whole record is captured by value: a reload may replace records_ while the approval
        // is still waiting, and a reference into the list would then dangle.
        connect(approve, &QPushButton::clicked, this, [self, record] {
            if (self) {
                async::detach(self->approve(record), QStringLiteral("JoinRequestApprove"));
            }
        });
        row->trailing()->addWidget(approve);
        followMadeText(dangerButton(row, texts.reject(), QStringLiteral("join-request-reject-") + userId,
                                    [self, userId] {
                                        if (self) {
                                            async::detach(self->reject(userId),
                                                          QStringLiteral("JoinRequestReject"));
                                        }
                                    }),
                       &AppLocalizations::reject);
        if (canBlock_) {
            auto* more = new QToolButton(row);
            more->setObjectName(QStringLiteral("join-request-menu-") + userId);
            setThemedIcon(more, Glyph::moreVert, &ThemeColors::inkMuted);
            more->setAutoRaise(true);
            more->setCursor(Qt::PointingHandCursor);
            connect(more, &QToolButton::clicked, this, [self, more, userId, name] {
                if (!self) {
                    return;
                }
                // popup() returns immediately, so the menu has to live on the heap. It deletes
                // itself on closing, and as a child of the button it also goes when a rebuild
                // destroys the row while the menu is open.
                auto* menu = new QMenu(more);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                QAction* block = menu->addAction(glyphIcon(Glyph::block, zt(self).colors.danger),
                                                 AppLocalizations::of(self).block());
                block->setObjectName(QStringLiteral("block"));
                connect(block, &QAction::triggered, self, [self, userId, name] {
                    if (self) {
                        async::detach(self->block(userId, name), QStringLiteral("JoinRequestBlock"));
                    }
                });
                // The point (0, height) is the button's lower left corner, so the menu opens
                // directly below it.
                menu->popup(more->mapToGlobal(QPoint(0, more->height())));
            });
            row->trailing()->addWidget(more);
        }
        // The request lies on the requester's nameplate.
        column->addWidget(new UserNameplate(userId, row, {}, std::nullopt, true, body));
        // The text was trimmed above, so a message of blanks alone gets no bubble. The bubble is
        // added to the column after the nameplate, not inside the row, so the row's tap handler
        // does not cover it.
        if (!message.isEmpty()) {
            auto* bubble = new JoinRequestMessage(name, message, {}, body);
            bubble->setObjectName(QStringLiteral("join-request-message-") + userId);
            auto* inset = new QHBoxLayout;
            inset->setContentsMargins(64, 0, 16, 8);
            inset->addWidget(bubble);
            column->addLayout(inset);
        }
    }
}

// Asks the service for incoming requests to refresh, without waiting for it. Where that service is
// not given, nothing happens.
void PendingJoinRequestsSection::syncChatList() {
    if (IncomingJoinRequestsService* incoming = services_.incoming) {
        async::detach(incoming->refresh(), QStringLiteral("IncomingJoinRequests"));
    }
}

// Approves through a flow that may ask for a target first. There are three outcomes: an exception
// shows an error, false means it ended without an approval and shows nothing here, and true loads
// the list again and tells the owner. The record is a copy, so it stays valid when rows are
// rebuilt during the wait.
QCoro::Task<> PendingJoinRequestsSection::approve(QJsonObject record) {
    const QPointer<PendingJoinRequestsSection> self(this);
    ChatService* service = services_.chatService;
    if (!service) {
        co_return;
    }
    const QString chatId = chatId_;
    const QString userId = textOf(record, "invited_user_id");
    // Handed to the flow, which decides when to call it and with which target. It captures the
    // service and ids but not the section, so making the request does not depend on the section
    // being alive.
    ApproveCall call = [service, chatId, userId](std::optional<ApproveInto> into) {
        return service->approveJoinRequest(chatId, userId, std::move(into));
    };
    bool approved = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> flow = approveJoinRequestFlow(
            this, call, chatId, textOf(record, "invited_username"), services_.approval);
        approved = co_await std::move(flow);
    } catch (...) {
        // The exception is only stored here, so that the section's existence is checked once for
        // all outcomes before any message is shown.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        bool full = false;
        try {
            // Rethrowing the stored exception is the way to learn its type: a full chat gets its
            // own text and everything else the general one. The list is not reloaded on failure,
            // so the request stays and can be tried again.
            std::rethrow_exception(failure);
        } catch (const ChatFullException&) {
            full = true;
        } catch (...) {
        }
        const AppLocalizations& texts = AppLocalizations::of(self);
        showTopErrorSnackBar(self, full ? texts.joinRequestChatFullSnack() : texts.somethingWentWrong());
        co_return;
    }
    if (!approved) {
        co_return;
    }
    // Waited for, unlike a plain reload(), so the owner's callback runs only after this load has
    // ended. The wait is another point where the section can disappear, hence the second test.
    co_await self->loadRequests();
    if (!self) {
        co_return;
    }
    self->syncChatList();
    if (self->onApproved_) {
        // If the callback destroys the section, onApproved_ is destroyed with it. The copy lives
        // in the coroutine's frame, so the function being run stays valid; nothing after it
        // touches the section.
        const auto done = self->onApproved_;
        done();
    }
}

// answerRow shows the message and reloads this list; only a confirmed rejection also refreshes the
// incoming requests.
QCoro::Task<> PendingJoinRequestsSection::reject(QString userId) {
    const QPointer<PendingJoinRequestsSection> self(this);
    const QString chatId = chatId_;
    QCoro::Task<bool> answering = answerRow(
        [chatId, userId](ChatService& service) { return service.rejectJoinRequest(chatId, userId); },
        AppLocalizations::of(this).joinRequestRejected());
    const bool answered = co_await std::move(answering);
    if (answered && self) {
        self->syncChatList();
    }
}

// Asks first, then blocks the person, then rejects their request. Only the block decides the
// outcome: if it fails, an error is shown and no rejection is sent; if only the rejection fails,
// the person still counts as blocked and the success message appears.
QCoro::Task<> PendingJoinRequestsSection::block(QString userId, QString name) {
    const QPointer<PendingJoinRequestsSection> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The tokens are held as a local copy, so both colours come from the same theme reading.
    const ZtTokens tokens = zt(this);
    const bool yes = co_await askToConfirm(this, texts.blockParticipant(), texts.blockConfirmation(name),
                                           texts.block(), QStringLiteral("join-request-block-confirm"),
                                           tokens.colors.danger, tokens.colors.onDanger);
    if (!yes || !self) {
        co_return;
    }
    // The service and the chat id are read only after the dialog has been answered and the section
    // found alive; the local copies are then used across both requests.
    ChatService* service = services_.chatService;
    const QString chatId = chatId_;
    try {
        if (!service) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<void> blocking = service->blockParticipant(chatId, userId);
        co_await std::move(blocking);
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
        co_return;
    }
    try {
        QCoro::Task<void> rejecting = service->rejectJoinRequest(chatId, userId);
        co_await std::move(rejecting);
    } catch (...) {
        // The block stands; the request goes with it on the service.
    }
    if (!self) {
        co_return;
    }
    showTopSnackBar(self, AppLocalizations::of(self).participantBlocked(name));
    self->reload();
    self->syncChatList();
    if (self->onBlocked_) {
        // Copied for the same reason as in approve(): the callback may destroy the section and the
        // stored function along with it. It comes last, after the reload and the refresh have been
        // started.
        const auto done = self->onBlocked_;
        done();
    }
}

// --- PendingInvitationsSection -------------------------------------------------------------------

PendingInvitationsSection::PendingInvitationsSection(QString chatId, int refresh,
                                                     MemberSectionServices services, QWidget* parent)
    : MemberRecordsSection(std::move(chatId), std::move(services), QStringLiteral("pending-invitations"),
                           invitationsOnly, parent) {
    // Stored before anything loads, so a later setRefresh() with the same number is not taken for
    // a change.
    refresh_ = refresh;
    rebuild();
    reload();
    reloadOnChanges({QStringLiteral("invitation_answered")});
}

// Builds one row per invitation with a button that revokes it. The invitee is shown by the first
// letter of the name and the rows have no tap action, so no profile opens from here. A record
// without a name shows as "Unknown".
void PendingInvitationsSection::rebuild() {
    QVBoxLayout* column = freshList();
    QWidget* body = column->parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (placeholder(column, loading_, records_.isEmpty(), texts.noPendingInvitations(),
                    QStringLiteral("no-pending-invitations"))) {
        return;
    }
    const QPointer<PendingInvitationsSection> self(this);
    for (const QJsonObject& record : std::as_const(records_)) {
        const QString userId = textOf(record, "invited_user_id");
        const QString username = textOf(record, "invited_username");
        const QString name = username.isEmpty() ? QStringLiteral("Unknown") : username;
        auto* row = followMadeText(new PersonRow(new LetterAvatar(initialOf(name)), name, false,
                                                 texts.pendingInvite(), &ThemeColors::primary, {}, body),
                                   &AppLocalizations::pendingInvite);
        row->setObjectName(QStringLiteral("invitation-") + userId);
        followMadeText(
            dangerButton(row, texts.revokeInvitation(), QStringLiteral("invitation-revoke-") + userId,
                         [self, userId] {
                             if (self) {
                                 async::detach(self->revokeInvitation(userId),
                                               QStringLiteral("InvitationRevoke"));
                             }
                         }),
            &AppLocalizations::revokeInvitation);
        // The invitation lies on the invitee's nameplate.
        column->addWidget(new UserNameplate(userId, row, {}, std::nullopt, true, body));
    }
}

// The result is not needed, because answerRow has by then shown the message and, on success,
// started the reload that redraws the list without relying on this method.
QCoro::Task<> PendingInvitationsSection::revokeInvitation(QString invitedUserId) {
    const QString chatId = chatId_;
    QCoro::Task<bool> answering =
        answerRow([chatId, invitedUserId](
                      ChatService& service) { return service.revokeInvitation(chatId, invitedUserId); },
                  AppLocalizations::of(this).invitationRevoked());
    co_await std::move(answering);
}

// --- BlockedUsersSection -------------------------------------------------------------------------

BlockedUsersSection::BlockedUsersSection(QString chatId, int refresh, MemberSectionServices services,
                                         QWidget* parent)
    : MemberListSection(std::move(chatId), std::move(services), QStringLiteral("blocked-users"), parent) {
    refresh_ = refresh;
    if (!services_.chatService) {
        // Built inside the page's layout: without its service the section says it cannot load
        // rather than throwing out of the page being built.
        ChatParticipantsState failed;
        failed.status = ChatParticipantsStatus::error;
        rebuild(failed);
        return;
    }
    // Created only when there is a service and never replaced afterwards, so a null cubit_ means
    // for the other methods that the section cannot load or unblock.
    cubit_ = std::make_unique<ChatParticipantsCubit>(chatId_, *services_.chatService);
    // The listener is in place before the load starts, so the states of that first load reach
    // rebuild(). The call below draws the state the cubit holds already.
    cubit_->listen(this, [this](const ChatParticipantsState& state) { rebuild(state); });
    rebuild(cubit_->state());
    reload();
    reloadOnChanges({});  // every kind
}

// The subscription ends before the cubit is closed, so no message can start a load on a cubit that
// is shutting down. The base destructor disconnects again, which does no harm on a connection
// already ended.
BlockedUsersSection::~BlockedUsersSection() {
    stopListening();
    if (cubit_) {
        cubit_->close();
    }
}

// Nothing is redrawn here; the rows change when the cubit reports a new state to the listener.
// Without a cubit the call does nothing, so setRefresh() leaves the failure text in place.
void BlockedUsersSection::reload() {
    if (cubit_) {
        async::detach(cubit_->loadParticipants(), QStringLiteral("BlockedUsers"));
    }
}

void BlockedUsersSection::rebuild(const ChatParticipantsState& state) {
    QVBoxLayout* column = freshList();
    QWidget* body = column->parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The initial state counts as loading, so the section opens with a spinner and not with the
    // text for an empty list.
    const bool loading =
        state.status == ChatParticipantsStatus::loading || state.status == ChatParticipantsStatus::initial;
    // Only an error without any people replaces the list. If a state reports an error but still
    // carries three blocked users, their three rows are drawn as usual.
    if (!loading && state.status == ChatParticipantsStatus::error && state.blockedUsers.isEmpty()) {
        // A failed load is not an empty list.
        QLabel* failed = followMadeText(
            plainLabel(texts.failedToLoadParticipants(), 14, QFont::Normal, zt(body).colors.danger, body),
            &AppLocalizations::failedToLoadParticipants);
        failed->setObjectName(QStringLiteral("blocked-users-failed"));
        failed->setAlignment(Qt::AlignCenter);
        failed->setContentsMargins(16, 12, 16, 12);
        column->addWidget(failed);
        return;
    }
    // The returned value is not used, since an empty list must still reach the end of the method:
    // with nobody blocked and an operation running, the empty text and the spinner below it both
    // appear.
    placeholder(column, loading, state.blockedUsers.isEmpty(), texts.noBlockedUsers(),
                QStringLiteral("no-blocked-users"));
    if (loading) {
        return;
    }
    const QPointer<BlockedUsersSection> self(this);
    for (const ChatParticipant& person : state.blockedUsers) {
        const QString name = person.username.trimmed().isEmpty() ? texts.unknownUser() : person.username;
        auto* row = followMadeText(new PersonRow(avatarOf(name, person.profilePicture), name, true,
                                                 texts.blocked(), &ThemeColors::danger, {}, body),
                                   &AppLocalizations::blocked);
        row->setObjectName(QStringLiteral("blocked-user-") + person.userId);
        auto* unblock = new QToolButton(row);
        unblock->setObjectName(QStringLiteral("blocked-user-unblock-") + person.userId);
        setThemedIcon(unblock, Glyph::lock, &ThemeColors::ink);
        followToolTip(unblock, &AppLocalizations::unblock);
        followAccessibleName(unblock, &AppLocalizations::unblock);
        unblock->setAutoRaise(true);
        unblock->setCursor(Qt::PointingHandCursor);
        // The person is captured by value because state is only a reference for the length of this
        // call, while the click comes later.
        connect(unblock, &QToolButton::clicked, this, [self, person] {
            if (self) {
                async::detach(self->confirmUnblock(person), QStringLiteral("Unblock"));
            }
        });
        row->trailing()->addWidget(unblock);
        column->addWidget(row);
    }
    // The spinner is added after the rows, so the list stays readable while an operation runs.
    if (state.operationInProgress) {
        column->addWidget(spinnerBox(body));
    }
}

// Asks, unblocks through the cubit and reports the result. The participant is a copy, as the list
// it came from may be redrawn while the dialog is open. No reload is started here: the rows follow
// the states the cubit reports.
QCoro::Task<> BlockedUsersSection::confirmUnblock(ChatParticipant participant) {
    if (!cubit_) {
        co_return;
    }
    const QPointer<BlockedUsersSection> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString name =
        participant.username.trimmed().isEmpty() ? texts.unknownUser() : participant.username;
    const bool yes = co_await askToConfirm(this, texts.unblockParticipant(), texts.unblockConfirmation(name),
                                           texts.unblock(), QStringLiteral("unblock-confirm"));
    // cubit_ belongs to the section, so it may be used below only once self is known to be alive.
    if (!yes || !self) {
        co_return;
    }
    QCoro::Task<std::optional<std::exception_ptr>> unblocking =
        cubit_->unblockParticipant(participant.userId);
    // The failure comes back as a value: nullopt means the person was unblocked, otherwise the
    // stored exception is turned into a text for the message.
    const std::optional<std::exception_ptr> failure = co_await std::move(unblocking);
    if (!self) {
        co_return;
    }
    if (failure) {
        showTopErrorSnackBar(self, participantActionErrorText(AppLocalizations::of(self), *failure));
    } else {
        showTopSnackBar(self, AppLocalizations::of(self).participantUnblocked(name));
    }
}

}  // namespace zt
