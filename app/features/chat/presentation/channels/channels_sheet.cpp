/*
 * Shows the channels of a chat family in a dialog or bottom sheet and carries out what is chosen
 * there. The free functions gather the services and put a capped box around the panel; the panel
 * loads a listing, places a row for the main chat in front, and keeps the rows, the busy ids and
 * the closed flag as its state. Row actions run as coroutines, several of them through busyStep().
 * After each wait they test the QPointer first and isOpen() second, because the panel may be
 * deleted, or closed but not yet deleted. Actions that navigate copy what they need before
 * closing.
 */
#include "features/chat/presentation/channels/channels_sheet.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/services/credits_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channel_members_sheet.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// These two are the dialog's fixed width and its height limit; a sheet uses the share below
// instead. For a navigator 801 high the cap is int(680.85), which is 680.
constexpr int kDialogWidth = 520;
constexpr int kDialogHeight = 640;
constexpr double kSheetShare = 0.85;

// The panel's frame on the surface: a rounded card in a dialog (the sheet paints its own), and a
// size hint within the surface's limits.
class ChannelsSurfaceBox : public QWidget {
public:
    // A sheet's cap is a share of `area` (the navigator), worked out again whenever it is resized.
    ChannelsSurfaceBox(QWidget* content, bool dialog, int maxHeight, QWidget* area = nullptr)
        : dialog_(dialog), maxHeight_(maxHeight), content_(content), area_(area) {
        // Only a sheet passes an area to follow. A dialog leaves it null, installs no filter and
        // keeps the height limit it was given.
        setObjectName(u"channels-surface"_s);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setMaximumHeight(maxHeight);
        if (dialog) {
            setMaximumWidth(kDialogWidth);
        }
        if (area_) {
            area_->installEventFilter(this);
        }
    }
    // The height is the content's own up to the cap: in a dialog, content wanting 900 gets 640 and
    // content wanting 300 keeps 300.
    QSize sizeHint() const override {
        QSize hint = content_->sizeHint();
        if (dialog_) {
            hint.setWidth(kDialogWidth);
        }
        hint.setHeight(std::min(hint.height(), maxHeight_));
        return hint;
    }
    // Answers in place of the layout, which would report height-for-width when its content does. A
    // layout around the box then goes by the capped sizeHint().
    bool hasHeightForWidth() const override { return false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (area_ && watched == area_.data() && event->type() == QEvent::Resize) {
            // At least 1, so a navigator squeezed to almost no height still leaves a valid cap.
            const int cap = std::max(1, int(area_->height() * kSheetShare));
            // Skips the relayout when the cap is unchanged, as when only the width was resized.
            if (cap != maxHeight_) {
                maxHeight_ = cap;
                setMaximumHeight(cap);
                updateGeometry();
            }
        }
        // The base class doesn't consume the event, so the navigator still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        // A sheet already has a painted surface, and a second one would cover it.
        if (!dialog_) {
            return;
        }
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(20);
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    bool dialog_;
    int maxHeight_;
    QWidget* content_;
    QPointer<QWidget> area_;
};

// Looks a service up without requiring it: null when none is registered, so callers have to test
// the pointer.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

}  // namespace

// Returns a reference to the one stored function, so assigning to the result installs the
// resolver. Being a local static, it is created on first use and doesn't depend on the order in
// which globals are set up.
std::function<ChatListContext(const QWidget*)>& ChannelsHost::lookup() {
    static std::function<ChatListContext(const QWidget*)> resolve;
    return resolve;
}

ChatListContext ChannelsHost::of(const QWidget* context) {
    // With no resolver installed the context is a default one, and fromLocator() then fills in
    // what the locator has.
    return lookup() ? lookup()(context) : ChatListContext();
}

// What the caller's context already holds wins; the locator is asked only for the gaps. A service
// registered nowhere stays null, and the panel's methods check for that before using it. The gaps
// must be filled before the context is moved into the result.
ChannelsPanelServices ChannelsPanelServices::fromLocator(ChatListContext host) {
    ChannelsPanelServices services;
    if (!host.chatService) {
        host.chatService = registered<ChatService>();
    }
    if (!host.repository) {
        host.repository = registered<ChatRepository>();
    }
    if (!host.socket) {
        host.socket = registered<WebSocketService>();
    }
    services.host = std::move(host);
    services.roles = &ChatRolesStore::app();
    services.credits = registered<CreditsService>();
    services.paywall = [](QWidget* context, qint64 cost) {
        return showInsufficientCreditsDialog(context, cost);
    };
    services.openChat = [](QWidget* host, const Chat& chat) { zt::openChat(host, chat); };
    return services;
}

async::SharedResult<QVariant> showChannelsSurface(QWidget* context, std::function<QWidget*()> content,
                                                  bool aboveKeyboard) {
    // The desktop has no on-screen keyboard to rise above.
    (void)aboveKeyboard;
    const bool wide = isWideLayout(context);
    Navigator* navigator = Navigator::of(context);
    // Falls back to the window's height without a navigator, and to 800 without a context either.
    // Only the sheet below uses it, since a dialog has its own fixed limit.
    const int area = navigator ? navigator->height() : (context ? context->window()->height() : 800);
    if (wide) {
        return showAppDialog(
            context, [content] { return new ChannelsSurfaceBox(content(), true, kDialogHeight); }, true,
            u"channels"_s);
    }
    const int cap = int(area * kSheetShare);
    // Held weakly, because the builder runs later and the navigator could be gone by then. The box
    // then gets null and keeps the first cap.
    const QPointer<QWidget> follow(navigator);
    return showAppBottomSheet(
        context,
        [content, cap, follow] { return new ChannelsSurfaceBox(content(), false, cap, follow.data()); },
        BottomSheetOptions{.heightFactor = std::nullopt, .scrollControlled = true, .showDragHandle = true},
        u"channels"_s);
}

// Finishes when the surface closes, not when it opens, so a caller can wait for it and then
// refresh. The chat and the services are copied into the builder, and the host is held weakly
// because the page behind may go first.
QCoro::Task<void> showChannelsSheet(QWidget* context, Chat chat, bool newChannel,
                                    std::optional<ChannelsPanelServices> services) {
    QPointer<QWidget> host(context);
    ChannelsPanelServices given =
        services ? *services : ChannelsPanelServices::fromLocator(ChannelsHost::of(context));
    async::SharedResult<QVariant> closed =
        showChannelsSurface(context, [host, chat, given, newChannel]() -> QWidget* {
            return new ChannelsPanel(chat, host.data(), given, newChannel);
        });
    co_await closed;
}

// --- The panel's state and actions -------------------------------------------------------------------

ChannelsPanel::ChannelsPanel(Chat chat, QWidget* hostContext, ChannelsPanelServices services, bool newChannel,
                             QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      host_(hostContext),
      services_(std::move(services)),
      newChannel_(newChannel) {
    // Draws the loading state before the load starts. A wish for a new channel is only remembered
    // here: maybeAutoStart() acts on it once there are rows.
    setObjectName(u"channels-panel"_s);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 8, 0, 0);
    column_->setSpacing(0);
    if (WebSocketService* socket = services_.host.socket) {
        realtime_ = connect(socket, &WebSocketService::responses, this,
                            [this](const WebSocketResponsePtr& r) { onResponse(r); });
    }
    rebuild();
    async::detach(load(), u"ChannelsLoad"_s);
}

ChannelsPanel::~ChannelsPanel() {
    disconnect(realtime_);
}

// The panel can be opened from the main chat or from one of its channels. Requests about the
// family use this id, while chat_.id means the chat the user came from.
QString ChannelsPanel::mainId() const {
    return chat_.channel ? chat_.channel->parentId : chat_.id;
}

// The flag is needed beside the route: closePanel() sets it before the route goes, so whatever
// runs during the closing already sees the panel as closed.
bool ChannelsPanel::isOpen() const {
    // Once its route has left the stack, requests ending now change nothing. A panel on no route
    // (built directly) counts as open.
    const Route* route = Route::of(this);
    return !closed_ && (route == nullptr || route->isActive());
}

QString ChannelsPanel::me() const {
    return services_.host.currentUserId();
}

bool ChannelsPanel::isOwner() const {
    const QString user = me();
    // An unknown user has an empty id, which must not match an empty creator.
    return !user.isEmpty() && user == chat_.createdBy;
}

bool ChannelsPanel::managesChannels() const {
    if (isOwner()) {
        return true;
    }
    if (!services_.roles || !RolesSwitch::on().value()) {
        return false;
    }
    // Uses only the roles already at hand and requests none. Until they are known, a user who
    // isn't the owner doesn't count as a manager.
    const std::optional<ChatRoles> roles = services_.roles->peek(chat_.id);
    return roles && roles->can(me(), RolePermission::channels);
}

// Chooses the control at the end of a row. A manager gets the menu on channels, though the owner
// only on those marked as theirs, and nothing on the main row. Without that right, the main chat
// and joined channels offer leaving. A channel that is neither joined nor managed gets no tool.
ChannelsPanel::Tool ChannelsPanel::toolOf(const ChannelSummary& row) const {
    const bool manages = managesChannels();
    if (manages && !row.isMain && (row.mine || !isOwner())) {
        return Tool::menu;
    }
    if ((row.isMain || row.mine) && !manages) {
        return Tool::leave;
    }
    return Tool::none;
}

QList<Chat> ChannelsPanel::listed() const {
    return services_.host.listedChats();
}

// Worked out once and kept. From a channel it is read off the listed main chat, or taken as false
// if that isn't listed, until mainPeople() overwrites it with the service's answer.
bool ChannelsPanel::mainMature() {
    if (!mainMature_) {
        if (!chat_.channel) {
            mainMature_ = chat_.mature;
        } else {
            mainMature_ = false;
            for (const Chat& c : listed()) {
                if (c.id == mainId()) {
                    mainMature_ = c.mature;
                    break;
                }
            }
        }
    }
    return *mainMature_;
}

QString ChannelsPanel::mainTitle() const {
    const QList<Chat> chats = listed();
    for (const Chat& c : chats) {
        if (c.id == mainId()) {
            return c.title;
        }
    }
    return channelChatTitle(chat_, chats);
}

// Returns a copy, which stays valid across a wait while the rows are replaced. Changes have to go
// back through replace().
std::optional<ChannelSummary> ChannelsPanel::rowOf(const QString& id) const {
    if (rows_) {
        for (const ChannelSummary& row : *rows_) {
            if (row.id == id) {
                return row;
            }
        }
    }
    return std::nullopt;
}

void ChannelsPanel::replace(const ChannelSummary& row) {
    if (!rows_) {
        return;
    }
    for (ChannelSummary& r : *rows_) {
        if (r.id == row.id) {
            r = row;
        }
    }
    // Redraws by itself, so callers don't have to follow up with rebuild().
    rebuild();
}

void ChannelsPanel::refreshList() {
    services_.host.send(ChatRefreshRequested{});
}

void ChannelsPanel::closePanel() {
    // Closing may delete the panel at once: nothing of it is touched after the route went.
    closed_ = true;
    const QPointer<ChannelsPanel> self(this);
    // If the route refused to close and the panel still exists, the flag is taken back; otherwise
    // isOpen() would stay false and later answers would be dropped.
    if (!closeRoute(this) && self) {
        closed_ = false;
    }
}

// The chat must not be a member of the panel, since it is used after the panel may have been
// deleted. Callers pass one from their own list copy or coroutine frame.
void ChannelsPanel::goTo(const Chat& chat) {
    // The host and the opener are copied out first, because closePanel() can delete the members
    // they come from.
    const QPointer<QWidget> host = host_;
    const auto openChat = services_.openChat;
    closePanel();
    if (host && openChat) {
        openChat(host, chat);
    }
}

// Works on the passed host alone, so it can follow closePanel(). A chat shown in a pane is left
// out, because popping there would unwind the navigator around it.
void ChannelsPanel::popHostToFirst(const QPointer<QWidget>& host) {
    if (!host || ChatPaneScope::isPaneChat(host)) {
        return;
    }
    if (Navigator* navigator = Navigator::of(host)) {
        // The predicate accepts no route, so none of them ends the popping early.
        navigator->popUntil([](const Route*) { return false; });
    }
}

// Used once the user's own chat is gone from under the panel. A listed main chat is opened in its
// place; otherwise the panel closes and, if asked, the host's routes are popped as well.
void ChannelsPanel::goToMainOrClose(bool popHost) {
    for (const Chat& c : listed()) {
        if (c.id == mainId()) {
            goTo(c);
            return;
        }
    }
    const QPointer<QWidget> host = host_;
    closePanel();
    if (popHost) {
        popHostToFirst(host);
    }
}

// Counts the main chat's people and, on the way, picks up its mature setting. 0 stands for "not
// known": no service, a failed request, a vanished panel or an answer without a participant array.
QCoro::Task<int> ChannelsPanel::mainPeople() {
    const QPointer<ChannelsPanel> self(this);
    ChatService* service = services_.host.chatService;
    if (!service) {
        co_return 0;
    }
    std::optional<QJsonObject> answer;
    try {
        answer = co_await service->getChat(mainId());
    } catch (...) {
    }
    if (!answer || !self) {
        co_return 0;
    }
    const QJsonValue settings = answer->value("settings"_L1);
    if (settings.isObject()) {
        mainMature_ = settings.toObject().value("mature"_L1).toBool(false);
    }
    const QJsonValue participants = answer->value("participants"_L1);
    if (!participants.isArray()) {
        co_return 0;
    }
    int count = 0;
    for (const QJsonValue& p : participants.toArray()) {
        // Only an explicit false excludes an entry; a missing is_active counts as active. Entries
        // with true, false and no flag give 2.
        if (!p.isObject() || p.toObject().value("is_active"_L1) != QJsonValue(false)) {
            ++count;
        }
    }
    co_return count;
}

// The listing holds only channels, so the main row is made here and put first. That position is an
// invariant: reload() takes the people count from the first row and reorder() treats all after it
// as channels.
void ChannelsPanel::setRows(const ChannelListing& listing, int mainPeopleCount) {
    price_ = listing.channelCostCredits;
    maxChannels_ = listing.maxChannels;
    ChannelSummary main;
    main.id = mainId();
    main.access = ChannelAccess::open;
    main.people = mainPeopleCount;
    main.mine = true;
    main.isMain = true;
    QList<ChannelSummary> rows{main};
    rows.append(listing.channels);
    rows_ = rows;
    rebuild();
    maybeAutoStart();
}

void ChannelsPanel::maybeAutoStart() {
    if (!newChannel_ || autoStarted_ || !rows_) {
        return;
    }
    // Set before the timer starts, so the setRows() of a later reload doesn't ask for a new
    // channel a second time.
    autoStarted_ = true;
    const QPointer<ChannelsPanel> self(this);
    // Waits for the event loop, so the dialog opens after the current redraw has finished. The
    // panel is the timer's context, so the call is dropped if the panel goes first.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isOpen()) {
            async::detach(self->newChannel(), u"ChannelsNew"_s);
        }
    });
}

QCoro::Task<void> ChannelsPanel::load() {
    const QPointer<ChannelsPanel> self(this);
    failed_ = false;
    rebuild();
    ChatService* service = services_.host.chatService;
    std::optional<ChannelListing> listing;
    // Both requests run together.
    QCoro::Task<int> people = mainPeople();
    if (service) {
        try {
            listing = co_await service->getChannels(chat_.id);
        } catch (...) {
        }
    }
    const int count = co_await std::move(people);
    if (!self || !isOpen()) {
        co_return;
    }
    // Only a missing listing is a failure. If just the people request failed, the rows still
    // appear, with a main count of 0.
    if (!listing) {
        failed_ = true;
        rebuild();
        co_return;
    }
    setRows(*listing, count);
}

// The quiet counterpart of load(): no loading state, and a failure leaves the rows as they are. It
// asks only for the listing and carries the known main count over.
QCoro::Task<void> ChannelsPanel::reload() {
    const QPointer<ChannelsPanel> self(this);
    ChatService* service = services_.host.chatService;
    if (!service || !rows_) {
        co_return;
    }
    std::optional<ChannelListing> listing;
    try {
        listing = co_await service->getChannels(chat_.id);
    } catch (...) {
    }
    // Without rows there is no main row to keep: the load still to come (or Retry) makes it.
    if (!self || !isOpen() || !listing || !rows_) {
        co_return;
    }
    setRows(*listing, rows_->first().people);
}

void ChannelsPanel::onResponse(const WebSocketResponsePtr& response) {
    // A null response needs no test of its own, because dynamic_cast of a null pointer gives null
    // and both branches are skipped.
    if (const auto* settings = dynamic_cast<const ChatSettingsUpdatedResponse*>(response.get())) {
        if (settings->chatId == mainId() || settings->chatId == chat_.id) {
            async::detach(reload(), u"ChannelsReload"_s);
        }
        return;
    }
    if (const auto* changed = dynamic_cast<const ChatParticipantChangedResponse*>(response.get())) {
        // People coming or going matter only for a listed channel. Changes in the main chat or in
        // unrelated chats cause no request.
        if (const std::optional<ChannelSummary> row = rowOf(changed->chatId); row && !row->isMain) {
            async::detach(reload(), u"ChannelsReload"_s);
        }
    }
}

// The order of the tests decides. The chat the user is already in just closes the panel, a joined
// one opens, and a pending request is withdrawn whatever the access is now. Only then does the
// access choose between asking and joining.
void ChannelsPanel::tapRow(const QString& id) {
    const std::optional<ChannelSummary> row = rowOf(id);
    if (!row || busy_.contains(id)) {
        return;
    }
    if (id == chat_.id) {
        closePanel();
    } else if (row->mine) {
        async::detach(open(id), u"ChannelsOpen"_s);
    } else if (row->requested) {
        async::detach(cancelRequest(id), u"ChannelsCancel"_s);
    } else if (row->access == ChannelAccess::ask) {
        async::detach(ask(id), u"ChannelsAsk"_s);
    } else {
        async::detach(join(id), u"ChannelsJoin"_s);
    }
}

// Runs one action per id at a time. The step is taken by value on purpose: a coroutine lambda
// reads its captures from the function object, so that object has to live in this frame until the
// step has finished.
QCoro::Task<void> ChannelsPanel::busyStep(QString id, std::function<QCoro::Task<void>()> step) {
    const QPointer<ChannelsPanel> self(this);
    if (busy_.contains(id)) {
        co_return;
    }
    busy_.insert(id);
    rebuild();
    QCoro::Task<void> running = step();
    co_await std::move(running);
    // The step may have closed or even deleted the panel, for instance through goTo(), so the mark
    // is cleared only if the panel is still there and open.
    if (self && isOpen()) {
        busy_.remove(id);
        rebuild();
    }
}

QCoro::Task<void> ChannelsPanel::tellFailure(std::exception_ptr failure, bool stale) {
    const QPointer<ChannelsPanel> self(this);
    // A refusal that says the list is out of date: read it again before telling why.
    if (stale) {
        // The row stays busy during this reload when the call comes from a busyStep() action, so
        // it can't be tapped again until the failure has been told.
        co_await load();
        if (!self || !isOpen()) {
            co_return;
        }
    }
    showChannelError(this, failure);
}

// A chat that is already listed opens without a request or a busy mark; only an unlisted one is
// fetched from the repository.
QCoro::Task<void> ChannelsPanel::open(QString id) {
    if (busy_.contains(id)) {
        co_return;
    }
    for (const Chat& c : listed()) {
        if (c.id == id) {
            goTo(c);
            co_return;
        }
    }
    const QPointer<ChannelsPanel> self(this);
    std::function<QCoro::Task<void>()> step = [self, id]() -> QCoro::Task<void> {
        ChatRepository* repository = self->services_.host.repository;
        std::exception_ptr failure;
        std::optional<Chat> chat;
        try {
            if (!repository) {
                throw std::runtime_error("No chat repository");
            }
            chat = co_await repository->getChat(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !self->isOpen()) {
            co_return;
        }
        if (chat) {
            // Sent before going there, because goTo() can delete the panel and with it the
            // services this call needs.
            self->services_.host.send(ChatAdded{*chat});
            self->goTo(*chat);
            co_return;
        }
        showChannelError(self, failure);
    };
    QCoro::Task<void> running = busyStep(id, std::move(step));
    co_await std::move(running);
}

QCoro::Task<void> ChannelsPanel::join(QString id) {
    const QPointer<ChannelsPanel> self(this);
    std::function<QCoro::Task<void>()> step = [self, id]() -> QCoro::Task<void> {
        // Kept for after the handlers: co_await isn't allowed inside a catch block, and telling
        // the failure may wait for a reload.
        std::exception_ptr failure;
        bool refused = false;
        std::optional<Chat> joined;
        try {
            joined = co_await joinChannel(self->host_, id, self->mainId());
        } catch (const ChannelException& e) {
            // A refusal to join suggests the shown access is out of date, so this kind alone makes
            // tellFailure() read the list first.
            refused = e.kind() == ChannelErrorKind::notAllowed;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !self->isOpen()) {
            co_return;
        }
        if (joined) {
            self->goTo(*joined);
            co_return;
        }
        QCoro::Task<void> telling = self->tellFailure(failure, refused);
        co_await std::move(telling);
    };
    QCoro::Task<void> running = busyStep(id, std::move(step));
    co_await std::move(running);
}

QCoro::Task<void> ChannelsPanel::ask(QString id) {
    QCoro::Task<void> asking = setRequested(std::move(id), true);
    co_await std::move(asking);
}

QCoro::Task<void> ChannelsPanel::cancelRequest(QString id) {
    QCoro::Task<void> withdrawing = setRequested(std::move(id), false);
    co_await std::move(withdrawing);
}

QCoro::Task<void> ChannelsPanel::setRequested(QString id, bool requested) {
    const QPointer<ChannelsPanel> self(this);
    std::function<QCoro::Task<void>()> step = [self, id, requested]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        bool conflict = false;
        try {
            if (requested) {
                co_await askToJoinChannel(id, self->mainId());
            } else {
                co_await cancelChannelRequest(id);
            }
        } catch (const ChannelException& e) {
            // Only asking treats a conflict as a sign of an old list; a failed withdrawal is told
            // without reading it again.
            conflict = requested && e.kind() == ChannelErrorKind::conflict;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !self->isOpen()) {
            co_return;
        }
        if (!failure) {
            // Read again after the request, because a reload may have brought newer values or
            // dropped the channel. Copying from the current row keeps its other fields up to date.
            if (std::optional<ChannelSummary> row = self->rowOf(id)) {
                self->replace(row->copyWith({.requested = requested}));
            }
            co_return;
        }
        QCoro::Task<void> telling = self->tellFailure(failure, conflict);
        co_await std::move(telling);
    };
    QCoro::Task<void> running = busyStep(id, std::move(step));
    co_await std::move(running);
}

QCoro::Task<void> ChannelsPanel::leave(QString id) {
    const QPointer<ChannelsPanel> self(this);
    const std::optional<ChannelSummary> row = rowOf(id);
    if (!row) {
        co_return;
    }
    // Leaving the main chat ends the visit altogether: the request is sent, panes showing either
    // chat are closed, then the panel, then the host's routes.
    if (row->isMain) {
        bool joined = false;
        for (const ChannelSummary& r : *rows_) {
            // True if the user is in at least one channel besides the main chat; the confirmation
            // is told so. The rows are known to exist here, since rowOf() has just found one.
            joined = joined || (!r.isMain && r.mine);
        }
        const bool yes = co_await confirmLeaveMainChat(this, joined, mainTitle());
        if (!yes || !self || !isOpen()) {
            co_return;
        }
        services_.host.send(ChatLeaveRequested{mainId(), {}});
        ChatPaneController::instance().closeIf(mainId());
        ChatPaneController::instance().closeIf(chat_.id);
        // Copied before closing, because host_ is a member and may be gone with the panel.
        const QPointer<QWidget> host = host_;
        closePanel();
        popHostToFirst(host);
        co_return;
    }
    const bool yes = co_await confirmLeaveChannel(this, row->name);
    if (!yes || !self || !isOpen()) {
        co_return;
    }
    services_.host.send(ChatLeaveRequested{id, {}});
    // Leaving the chat the panel was opened from moves the user to the main chat. For another
    // channel the panel stays open and its row just stops being marked as joined, without waiting
    // for an answer.
    if (id == chat_.id) {
        goToMainOrClose(true);
        co_return;
    }
    if (std::optional<ChannelSummary> now = rowOf(id)) {
        replace(now->copyWith({.mine = false}));
    }
}

QCoro::Task<void> ChannelsPanel::remove(QString id) {
    const QPointer<ChannelsPanel> self(this);
    const std::optional<ChannelSummary> row = rowOf(id);
    // The main row is made locally and isn't a channel, so it can't be deleted from here.
    if (!row || row->isMain) {
        co_return;
    }
    const bool yes = co_await confirmDeleteChannel(this, row->name);
    if (!yes || !self || !isOpen()) {
        co_return;
    }
    services_.host.send(ChatDeleteRequested{id, {}});
    if (id == chat_.id) {
        // Unlike after leaving, the host's routes are not popped when the main chat isn't listed.
        goToMainOrClose(false);
        co_return;
    }
    if (rows_) {
        rows_->removeIf([&](const ChannelSummary& r) { return r.id == id; });
        rebuild();
    }
}

QCoro::Task<void> ChannelsPanel::people(QString id) {
    const QPointer<ChannelsPanel> self(this);
    const std::optional<ChannelSummary> row = rowOf(id);
    if (!row || row->isMain) {
        co_return;
    }
    // The members sheet may report a count after the panel has closed or the row has gone, so both
    // are checked at the time of the call.
    std::function<void(int)> counted = [self, id](int count) {
        if (!self || !self->isOpen()) {
            return;
        }
        if (std::optional<ChannelSummary> now = self->rowOf(id)) {
            self->replace(now->copyWith({.people = count}));
        }
    };
    QCoro::Task<void> sheet =
        showChannelMembersSheet(this, mainId(), id, row->name, row->access == ChannelAccess::ask,
                                chat_.createdBy, std::move(counted));
    co_await std::move(sheet);
}

QCoro::Task<void> ChannelsPanel::changeAccess(QString id) {
    const QPointer<ChannelsPanel> self(this);
    const std::optional<ChannelSummary> row = rowOf(id);
    if (!row || row->isMain) {
        co_return;
    }
    const std::optional<ChannelAccess> answer = co_await askWhoCanJoin(this, row->access);
    // A dismissed question and an unchanged answer both end here, without a request.
    if (!answer || *answer == row->access || !self || !isOpen()) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (!services_.host.chatService) {
            throw std::runtime_error("No chat service");
        }
        co_await services_.host.chatService->updateChannel(mainId(), id, std::nullopt, *answer, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isOpen()) {
        co_return;
    }
    if (!failure) {
        if (std::optional<ChannelSummary> now = rowOf(id)) {
            // The row changes only once the service has accepted, so a failure leaves the old
            // access showing and needs no undoing.
            replace(now->copyWith({.access = *answer}));
        }
        refreshList();
        co_return;
    }
    showChannelError(this, failure);
}

// The typed text, if given, fills the dialog in place of the current name. That is how a refused
// name comes back: with "News" stored and "Newz" refused, the next round starts from "Newz".
QCoro::Task<void> ChannelsPanel::rename(QString id, std::optional<QString> typed) {
    const QPointer<ChannelsPanel> self(this);
    const std::optional<ChannelSummary> row = rowOf(id);
    if (!row || row->isMain) {
        co_return;
    }
    QCoro::Task<std::optional<QString>> asking =
        askChannelName(this, AppLocalizations::of(this).channelRename(), typed.value_or(row->name));
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !self || !isOpen()) {
        co_return;
    }
    std::exception_ptr failure;
    std::optional<ContentRefusal> refusal;
    try {
        if (!services_.host.chatService) {
            throw std::runtime_error("No chat service");
        }
        co_await services_.host.chatService->updateChannel(mainId(), id, *answer, std::nullopt, std::nullopt);
    } catch (const ChannelException& e) {
        // Taken out here, because the typed exception is no longer at hand once the handler ends.
        // Without a refusal inside, the error is told in the ordinary way.
        refusal = e.refusal();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isOpen()) {
        co_return;
    }
    if (!failure) {
        if (std::optional<ChannelSummary> now = rowOf(id)) {
            replace(now->copyWith({.name = *answer}));
        }
        refreshList();
        co_return;
    }
    if (refusal) {
        // Explained, then the dialog comes back with the refused text to correct.
        QCoro::Task<bool> explained = showListingRefusalDialog(this, *refusal, false, true, true, false);
        co_await std::move(explained);
        if (self && isOpen()) {
            // Starts over from the top, so the row is looked up again and the round ends if the
            // channel has disappeared meanwhile.
            QCoro::Task<void> again = rename(id, answer);
            co_await std::move(again);
        }
        co_return;
    }
    showChannelError(this, failure);
}

// The indexes count channels only, without the main row, and `to` is the place after the moved one
// has been taken out. For A, B, C, moving 0 to 2 leaves B, C and inserts at 2: B, C, A. A `to` of
// 9 is clamped to 2, while a `from` outside the list is ignored.
QCoro::Task<void> ChannelsPanel::reorder(int from, int to) {
    const QPointer<ChannelsPanel> self(this);
    if (!rows_ || rows_->size() < 2) {
        co_return;
    }
    QList<ChannelSummary> channels = rows_->mid(1);
    // The order before the move, kept so a failed request can put it back.
    const QList<ChannelSummary> kept = channels;
    if (from < 0 || from >= channels.size()) {
        co_return;
    }
    const ChannelSummary moved = channels.takeAt(from);
    channels.insert(std::clamp(to, 0, int(channels.size())), moved);
    // Shown before the service answers, so the row stays where it was dropped during the request.
    rows_ = QList<ChannelSummary>{rows_->first()} + channels;
    rebuild();
    QStringList order;
    for (const ChannelSummary& c : channels) {
        order.append(c.id);
    }
    // Stays false without a service too, so the move is undone then just as after an error.
    bool ok = false;
    try {
        if (services_.host.chatService) {
            co_await services_.host.chatService->reorderChannels(mainId(), order);
            ok = true;
        }
    } catch (...) {
    }
    if (ok) {
        refreshList();
        co_return;
    }
    if (!self || !isOpen() || !rows_) {
        co_return;
    }
    // Takes the main row as it is now and the channels as they were before the move.
    rows_ = QList<ChannelSummary>{rows_->first()} + kept;
    rebuild();
    showTopErrorSnackBar(this, AppLocalizations::of(this).somethingWentWrong());
}

}  // namespace zt
