/*
 * Turns a main chat's channel listing into rows and runs what a tap on them asks for. Shared state
 * is the loaded list, the failed-load flag and the set of busy ids; changes to it are followed by
 * rebuild(), which discards the widgets, makes new ones and emits framed(). A tap reaches
 * tapRow(), which picks one coroutine by membership, access and pending request. That coroutine
 * marks the id busy, redraws, waits for the service, and goes on only if its QPointer shows the
 * section still exists. Everything that opens another page or panel ends in load(), so the rows
 * follow what was changed there.
 */
#include "features/chat/presentation/channels/channels_settings_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/chat_service.h"
#include "core/services/chat_service_types.h"
#include "core/services/websocket_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// A row that runs its action when released under the pointer.
class TapRow : public QWidget {
public:
    // An empty onTap is allowed: the row then shows the hand cursor but a release does nothing.
    TapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to land inside the row, so pressing, dragging off and letting go cancels
        // the tap. Buttons other than the left one are ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            // The tap can run straight into rebuild(), which retires this very row. Calling
            // through a local copy keeps the function and its captures alive until it returns,
            // whatever happens to the member.
            const auto tap = onTap_;
            tap();
        }
    }

private:
    std::function<void()> onTap_;
};

// Scales the alpha the colour already has instead of setting a fixed one, so a translucent ink
// stays in proportion: 1.0 becomes 0.6 and 0.5 becomes 0.3.
QColor faded(QColor colour) {
    colour.setAlphaF(colour.alphaF() * 0.6);
    return colour;
}

}  // namespace

QString channelPeopleText(const AppLocalizations& texts, int members, int mainCount) {
    // The main count can lag behind a channel's own count, so the larger one is the total and the
    // text can't read "7 of 5". With 3 members and a main count of 12 it is 3 of 12; with 7 and 5
    // it is 7 of 7; with a main count of 0 the total is 0, which selects the text without a total.
    const int total = mainCount >= 1 ? std::max(mainCount, members) : 0;
    return total == 0 ? texts.channelPeopleCount(members) : texts.channelPeopleOfChat(members, total);
}

// The order matters: the missing services are filled in first, then the rows are drawn in their
// loading state, and the load starts last, since a coroutine runs at once up to its first wait and
// may already redraw.
ChannelsSettingsSection::ChannelsSettingsSection(Chat chat, QString viewer, int mainParticipantCount,
                                                 ChannelsSectionServices services, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      viewer_(std::move(viewer)),
      mainCount_(mainParticipantCount),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("chat-settings-channels"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 8);
    column_->setSpacing(0);
    if (!services_.showPanel) {
        services_.showPanel = [](QWidget* context, Chat chat, bool newChannel) {
            return showChannelsSheet(context, std::move(chat), newChannel);
        };
    }
    if (!services_.openChat) {
        services_.openChat = [](QWidget* context, const Chat& chat) { zt::openChat(context, chat); };
    }
    if (!services_.openSettings) {
        // The default opener captures its own copy of the list context, not the section, so it
        // doesn't depend on the section's lifetime while the settings page is open.
        const ChatListContext list = services_.list;
        services_.openSettings = [list](QWidget* context, Chat channel) {
            return openChannelSettingsFromMain(context, std::move(channel), list);
        };
    }
    if (WebSocketService* socket = services_.socket) {
        realtime_ = connect(socket, &WebSocketService::responses, this,
                            [this](const WebSocketResponsePtr& r) { onResponse(r); });
    }
    rebuild();
    // Rows, people lines and action labels are made from the catalogue: a new language makes them anew.
    followLanguageChanges(
        this, [this] { rebuild(); }, "channels");
    async::detach(load(), QStringLiteral("ChannelsSectionLoad"));
}

ChannelsSettingsSection::~ChannelsSettingsSection() {
    QObject::disconnect(realtime_);
}

// Redraws from the new chat without asking the service again. An equal chat returns early, which
// spares the rows a needless rebuild and the page a framed() signal.
void ChannelsSettingsSection::setChat(const Chat& chat) {
    if (chat == chat_) {
        return;
    }
    chat_ = chat;
    rebuild();
}

void ChannelsSettingsSection::setMainParticipantCount(int count) {
    if (count == mainCount_) {
        return;
    }
    mainCount_ = count;
    rebuild();
}

bool ChannelsSettingsSection::isOwner() const {
    // The empty check matters when the viewer is unknown: an empty id would otherwise equal an
    // empty creator and make that viewer the owner.
    return !viewer_.isEmpty() && viewer_ == chat_.createdBy;
}

bool ChannelsSettingsSection::managesChannels() const {
    if (isOwner()) {
        return true;
    }
    // The switch is tested before the stored role, so with roles off nobody but the owner manages
    // channels here, whatever permission the chat's roles hold.
    return RolesSwitch::on().value() &&
           chatMay(chat_, viewer_, RolePermission::channels, ChatRolesScope::read(this));
}

bool ChannelsSettingsSection::isMember(const ChannelSummary& channel) const {
    // The owner counts as a member of each channel, even one the service doesn't mark as theirs.
    // Owner rows therefore lead to the settings page and don't offer to join.
    return channel.mine || isOwner();
}

std::optional<int> ChannelsSettingsSection::count() const {
    // A loaded list wins even when it is empty. A chat with 3 links counts 3 before the load; if
    // the service then lists 2 for this viewer the count becomes 2, and with an empty list there
    // is no count at all.
    const int n = channels_ ? static_cast<int>(channels_->size()) : static_cast<int>(chat_.channels.size());
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

bool ChannelsSettingsSection::showsNothing() const {
    // Stays false until a list has arrived, so the group isn't taken away while loading or after a
    // failed first load.
    return !isOwner() && channels_ && channels_->isEmpty();
}

// Returns a copy, so the result stays usable after the list is replaced. Gives nothing while no
// list is loaded or when the id has left it.
std::optional<ChannelSummary> ChannelsSettingsSection::channelOf(const QString& id) const {
    for (const ChannelSummary& channel : channels_.value_or(QList<ChannelSummary>())) {
        if (channel.id == id) {
            return channel;
        }
    }
    return std::nullopt;
}

void ChannelsSettingsSection::onResponse(const WebSocketResponsePtr& response) {
    if (!response) {
        return;
    }
    if (const auto* updated = response->as<ChatSettingsUpdatedResponse>();
        updated && updated->chatId == chat_.id) {
        async::detach(load(), QStringLiteral("ChannelsSectionLoad"));
    }
}

// Reads the list and redraws whatever the outcome. It sets no busy mark of its own, so a notice, a
// retry and a closing page may each start it.
QCoro::Task<void> ChannelsSettingsSection::load() {
    const QPointer<ChannelsSettingsSection> self(this);
    if (loadFailed_) {
        // The spinner again while the retry runs.
        loadFailed_ = false;
        rebuild();
    }
    ChatService* service = services_.chatService;
    std::optional<ChannelListing> listing;
    try {
        if (!service) {
            // A missing service takes the same path as a failed request: the handler below leaves
            // the listing empty, and the retry row appears if there is no list yet.
            throw std::runtime_error("no chat service");
        }
        listing = co_await service->getChannels(chat_.id);
    } catch (...) {
        listing.reset();
    }
    // The section may have been destroyed during the request. From here on members are touched, so
    // this check has to come first.
    if (!self) {
        co_return;
    }
    if (listing) {
        // An empty listing is still a result: it replaces the old rows, and for a viewer who isn't
        // the owner it makes showsNothing() true.
        channels_ = listing->channels;
    } else if (!channels_) {
        // Set only while there is no list. Once channels_ holds one, a failed reload leaves both
        // the rows and this flag as they were.
        loadFailed_ = true;
    }
    rebuild();
}

// Looks the channel up again by id, because the list may have been reloaded since the row was
// drawn. A tap on a channel that is gone or busy does nothing. The order of the tests counts:
// membership comes before access, and a pending request before a new one. A pending mark on an
// open channel is ignored, so that tap joins.
void ChannelsSettingsSection::tapRow(const QString& id) {
    const std::optional<ChannelSummary> channel = channelOf(id);
    if (!channel || busy_.contains(id)) {
        return;
    }
    if (isMember(*channel)) {
        async::detach(openSettings(id), QStringLiteral("ChannelsSectionOpen"));
    } else if (channel->access == ChannelAccess::ask && channel->requested) {
        async::detach(cancel(id), QStringLiteral("ChannelsSectionCancel"));
    } else if (channel->access == ChannelAccess::ask) {
        async::detach(ask(id), QStringLiteral("ChannelsSectionAsk"));
    } else {
        async::detach(join(id), QStringLiteral("ChannelsSectionJoin"));
    }
}

// Marks the row busy, joins, and opens the joined chat. A failure is told while the row is still
// busy, so a second tap can't start another join in the meantime.
QCoro::Task<void> ChannelsSettingsSection::join(QString id) {
    if (busy_.contains(id)) {
        co_return;
    }
    const QPointer<ChannelsSettingsSection> self(this);
    busy_.insert(id);
    rebuild();
    std::optional<Chat> joined;
    // The failure is kept and told after the try block, because C++ doesn't allow co_await inside
    // a catch handler and tellFailure() may have to wait for a reload.
    std::exception_ptr failure;
    bool notAllowed = false;
    try {
        QCoro::Task<Chat> joining = joinChannel(this, id, chat_.id);
        joined = co_await std::move(joining);
    } catch (const ChannelException& e) {
        failure = std::current_exception();
        // A refusal of this kind suggests the row shows an access that no longer holds, so it is
        // passed on as "stale" and the list is read again. Other failures are told straight away.
        notAllowed = e.kind() == ChannelErrorKind::notAllowed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (joined) {
        services_.openChat(this, *joined);
    } else {
        QCoro::Task<bool> telling = tellFailure(failure, notAllowed, "join failed");
        const bool alive = co_await std::move(telling);
        // False means the section was destroyed during the reload. The busy set went with it, so
        // there is nothing left to clear.
        if (!alive) {
            co_return;
        }
    }
    busy_.remove(id);
    rebuild();
}

QCoro::Task<void> ChannelsSettingsSection::ask(QString id) {
    QCoro::Task<void> asking = setRequested(std::move(id), true);
    co_await std::move(asking);
}

QCoro::Task<void> ChannelsSettingsSection::cancel(QString id) {
    QCoro::Task<void> withdrawing = setRequested(std::move(id), false);
    co_await std::move(withdrawing);
}

QCoro::Task<void> ChannelsSettingsSection::setRequested(QString id, bool requested) {
    if (busy_.contains(id)) {
        co_return;
    }
    const QPointer<ChannelsSettingsSection> self(this);
    busy_.insert(id);
    rebuild();
    std::exception_ptr failure;
    bool conflict = false;
    try {
        if (requested) {
            QCoro::Task<void> asking = askToJoinChannel(id, chat_.id);
            co_await std::move(asking);
        } else {
            QCoro::Task<void> withdrawing = cancelChannelRequest(id);
            co_await std::move(withdrawing);
        }
    } catch (const ChannelException& e) {
        failure = std::current_exception();
        // A conflict counts as a stale list only when asking. When withdrawing, the same kind of
        // error is told without a reload.
        conflict = requested && e.kind() == ChannelErrorKind::conflict;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        // The row is looked up again after the wait, since a realtime reload may have replaced the
        // list. If the channel is no longer in it, there is nothing to mark.
        if (const std::optional<ChannelSummary> channel = channelOf(id)) {
            replace(channel->copyWith({.requested = requested}));
        }
    } else {
        QCoro::Task<bool> telling =
            tellFailure(failure, conflict, requested ? "ask failed" : "withdraw failed");
        const bool alive = co_await std::move(telling);
        if (!alive) {
            co_return;
        }
    }
    busy_.remove(id);
    rebuild();
}

// Returns whether the section still exists, so the caller knows if it may touch its members. The
// failure must not be null: rethrowing a null exception pointer is undefined behaviour, and the
// callers get here only after catching something.
QCoro::Task<bool> ChannelsSettingsSection::tellFailure(std::exception_ptr failure, bool stale,
                                                       const char* fallback) {
    const QPointer<ChannelsSettingsSection> self(this);
    // A refusal that says the list is out of date: read it again before telling why.
    if (stale) {
        co_await load();
        if (!self) {
            co_return false;
        }
    }
    try {
        // Rethrown to get back at the exception's type. Whatever doesn't derive from
        // std::exception is told under the fallback text instead.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        showChannelError(this, e);
    } catch (...) {
        showChannelError(this, std::runtime_error(fallback));
    }
    co_return true;
}

// Changes the stored list only and doesn't redraw; setRequested() calls rebuild() once the busy
// mark is cleared too, so both changes show in one redraw.
void ChannelsSettingsSection::replace(const ChannelSummary& channel) {
    if (!channels_) {
        return;
    }
    for (ChannelSummary& row : *channels_) {
        if (row.id == channel.id) {
            row = channel;
        }
    }
}

// The row is busy only while its chat is being found, not while the settings page is open. If no
// chat is found it ends there, without opening a page or reloading.
QCoro::Task<void> ChannelsSettingsSection::openSettings(QString id) {
    if (busy_.contains(id)) {
        co_return;
    }
    const QPointer<ChannelsSettingsSection> self(this);
    busy_.insert(id);
    rebuild();
    QCoro::Task<std::optional<Chat>> finding = listedOrFetchedChat(this, id, services_.list);
    const std::optional<Chat> channel = co_await std::move(finding);
    if (!self) {
        co_return;
    }
    busy_.remove(id);
    rebuild();
    if (!channel) {
        co_return;
    }
    QCoro::Task<void> page = services_.openSettings(this, *channel);
    co_await std::move(page);
    // Checked once more, because the page can stay open for a long time and the section may be
    // gone when it closes. The reload picks up a rename, a new access or a deletion made there.
    if (self) {
        co_await self->load();
    }
}

QCoro::Task<void> ChannelsSettingsSection::sheet(bool newChannel) {
    const QPointer<ChannelsSettingsSection> self(this);
    QCoro::Task<void> panel = services_.showPanel(this, chat_, newChannel);
    co_await std::move(panel);
    if (self) {
        co_await self->load();
    }
}

// Throws away the widgets and makes them from the current state. The old parts are retired first,
// then the layout's items are deleted, which frees the items but not the widgets. Both ways out
// emit framed(), so a listener hears of an emptied group as well.
void ChannelsSettingsSection::rebuild() {
    for (QWidget* part : parts_) {
        retireWidget(part);
    }
    parts_.clear();
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto add = [this](QWidget* part) {
        parts_.append(part);
        column_->addWidget(part);
        // A child added to a parent that is already visible starts out hidden, so it has to be
        // shown explicitly.
        part->show();
    };

    if (showsNothing()) {
        // An empty box: the page leaves the whole group out.
        Q_EMIT framed();
        return;
    }
    if (!channels_) {
        if (loadFailed_) {
            auto* box = new QWidget(this);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(16, 8, 16, 8);
            QLabel* text = followMadeText(
                plainLabel(texts.somethingWentWrong(), 13, QFont::Normal, tokens.colors.inkMuted, box),
                &AppLocalizations::somethingWentWrong);
            text->setWordWrap(true);
            line->addWidget(text, 1);
            QPushButton* retry =
                followMadeText(kindButton(texts.retry(), "text", box), &AppLocalizations::retry);
            retry->setObjectName(QStringLiteral("chat-settings-channels-retry"));
            connect(retry, &QPushButton::clicked, this,
                    [this] { async::detach(load(), QStringLiteral("ChannelsSectionRetry")); });
            line->addWidget(retry);
            add(box);
        } else {
            auto* box = new QWidget(this);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(16, 12, 16, 12);
            auto* spinner = new ProgressSpinner(20, 2, std::nullopt, box);
            spinner->setObjectName(QStringLiteral("chat-settings-channels-loading"));
            line->addWidget(spinner, 0, Qt::AlignCenter);
            // The loading and retry boxes stand in for rows only while no list has been loaded.
            // Later reloads keep showing the old rows, without a spinner.
            add(box);
        }
    } else if (channels_->isEmpty()) {
        // Only the owner gets this far with an empty list, since showsNothing() has already
        // returned for other viewers.
        auto* box = new QWidget(this);
        auto* line = new QVBoxLayout(box);
        line->setContentsMargins(16, 8, 16, 8);
        QLabel* none = followMadeText(
            plainLabel(texts.channelsNoneYet(), 13, QFont::Normal, tokens.colors.inkMuted, box),
            &AppLocalizations::channelsNoneYet);
        none->setObjectName(QStringLiteral("chat-settings-channels-none"));
        none->setWordWrap(true);
        line->addWidget(none);
        add(box);
    } else {
        for (const ChannelSummary& channel : *channels_) {
            add(buildRow(channel));
        }
    }

    if (managesChannels()) {
        // False while loading, after a failed first load and for an empty list. The owner still
        // gets the "new" button then, whereas someone who manages through a role gets neither
        // button, so no box is added.
        const bool listed = channels_ && !channels_->isEmpty();
        if (listed) {
            add(new ChannelSeatsNote(QStringLiteral("chat-settings-channels-note"), this));
        }
        QList<QPushButton*> buttons;
        if (isOwner()) {
            QPushButton* create = followMadeText(kindButton(texts.newChannel(), "outlined", nullptr),
                                                 &AppLocalizations::newChannel);
            create->setObjectName(QStringLiteral("chat-settings-channels-new"));
            setThemedIcon(create, Glyph::add, &ThemeColors::primary, 18);
            connect(create, &QPushButton::clicked, this,
                    [this] { async::detach(sheet(true), QStringLiteral("ChannelsSectionNew")); });
            buttons.append(create);
        }
        if (listed) {
            QPushButton* manage = followMadeText(kindButton(texts.channelsManage(), "outlined", nullptr),
                                                 &AppLocalizations::channelsManage);
            manage->setObjectName(QStringLiteral("chat-settings-channels-manage"));
            setThemedIcon(manage, Glyph::tune, &ThemeColors::primary, 18);
            connect(manage, &QPushButton::clicked, this,
                    [this] { async::detach(sheet(false), QStringLiteral("ChannelsSectionManage")); });
            buttons.append(manage);
        }
        if (!buttons.isEmpty()) {
            auto* box = new QWidget(this);
            box->setObjectName(QStringLiteral("chat-settings-channels-buttons"));
            auto* row = new AdaptiveButtonRow(12, 10, nullptr);
            row->setContentsMargins(16, 8, 16, 8);
            box->setLayout(row);
            for (QPushButton* button : buttons) {
                // The buttons are made without a parent and are handed to the box here, so they
                // are retired together with it at the next rebuild.
                button->setParent(box);
                row->addWidget(button);
            }
            add(box);
        }
    }
    Q_EMIT framed();
}

// Builds one row for the current state and keeps no link to the summary: the callbacks carry the
// id and a QPointer, and tapRow() reads the channel afresh.
QWidget* ChannelsSettingsSection::buildRow(const ChannelSummary& channel) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString id = channel.id;
    const bool member = isMember(channel);
    const bool busy = busy_.contains(id);
    const bool asks = channel.access == ChannelAccess::ask;
    const QPointer<ChannelsSettingsSection> self(this);
    auto* row = new TapRow(
        [self, id] {
            if (self) {
                self->tapRow(id);
            }
        },
        this);
    row->setObjectName(QStringLiteral("settings-channel-") + id);
    row->setAccessibleName(channel.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto* glyph = new ChannelGlyph(36, !member, asks, row);
    glyph->setObjectName(QStringLiteral("settings-channel-glyph-") + id);
    line->addWidget(glyph, 0, Qt::AlignVCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* name = new ElidedLabel(channel.name, 15, QFont::DemiBold,
                                 member ? tokens.colors.ink : faded(tokens.colors.ink), row);
    name->setObjectName(QStringLiteral("settings-channel-name-") + id);
    words->addWidget(name);
    QLabel* people = plainLabel(channelPeopleText(texts, channel.people, mainCount_), 12, QFont::Normal,
                                faded(tokens.colors.ink), row);
    people->setObjectName(QStringLiteral("settings-channel-people-") + id);
    words->addWidget(people);
    line->addLayout(words, 1);

    if (member) {
        QWidget* end = nullptr;
        if (busy) {
            end = new ProgressSpinner(16, 2, std::nullopt, row);
        } else {
            end = new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, row);
        }
        end->setObjectName(QStringLiteral("settings-channel-open-") + id);
        line->addWidget(end, 0, Qt::AlignVCenter);
    } else {
        // The same conditions as in tapRow(), so the label names what the tap will do: ask with a
        // pending request shows the requested label and withdraws, ask without one asks, and
        // anything else joins. A change in one place needs the same change in the other.
        const bool withdraws = asks && channel.requested;
        const QString label =
            withdraws ? texts.channelRequested() : (asks ? texts.channelAskToJoin() : texts.channelJoin());
        auto* action = new ChannelActionButton(
            label,
            [self, id] {
                if (self) {
                    self->tapRow(id);
                }
            },
            withdraws, busy, row);
        action->setObjectName(QStringLiteral("settings-channel-action-") + id);
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace zt
