/*
 * Builds the notification settings page from a static table of sections, showing a row only when
 * its feature condition holds. Two paths keep it current: rebuild() throws away all rows and makes
 * new ones when the set of rows or a text count can change, and refreshRows() writes values into
 * the rows that exist. A flipped switch goes through set() to the settings service, and the rows
 * then take their values back from the service, so the page keeps no switch state of its own. The
 * constructor must create the column before it connects any signal, because rebuild() writes into
 * it.
 */
#include "features/notifications/presentation/notification_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/notifications/notification_services.h"
#include "core/services/chat_mute_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/media/chat_media_services.h"
#include "features/games/data/games_offered.h"
#include "features/profile/presentation/credits_page.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// The condition under which a row appears; rebuild() evaluates it. A new enumerator also needs a
// term in the test there, otherwise its rows stay hidden.
enum class Shown { always, richPush, games, sessions };

// Texts are kept as member pointers, not strings, so the static table holds no language: each
// rebuild calls them on the current localizations, and the same pointers go to followMadeText.
struct RowSpec {
    NotificationSwitch value;
    Glyph glyph;
    QString (AppLocalizations::*title)() const;
    QString (AppLocalizations::*subtitle)() const;
    Shown shown;
};

struct SectionSpec {
    QString (AppLocalizations::*heading)() const;
    QList<RowSpec> rows;
};

// The order here is the order on the page. Each switch may appear only once, because rows_ holds
// one tile per switch and refreshRows() would update only the last tile inserted. Every section
// has at least one `always` row, which is why rebuild() adds headings and cards without checking
// for an empty section.
const QList<SectionSpec>& sections() {
    using A = AppLocalizations;
    using S = NotificationSwitch;
    static const QList<SectionSpec> all{
        {&A::notifSectionMessages,
         {
             {S::groupMessages, Glyph::forumOutline, &A::notifGroupMessages, &A::notifGroupMessagesSubtitle,
              Shown::always},
             {S::directMessages, Glyph::chatBubbleOutline, &A::notifDirectMessages,
              &A::notifDirectMessagesSubtitle, Shown::always},
             {S::mentions, Glyph::alternateEmail, &A::notifMentions, &A::notifMentionsSubtitle,
              Shown::always},
             {S::reactions, Glyph::favorite, &A::notifReactions, &A::notifReactionsSubtitle, Shown::always},
             {S::previews, Glyph::description, &A::notifPreviews, &A::notifPreviewsSubtitle, Shown::always},
             {S::pictures, Glyph::imageOutline, &A::notifPictures, &A::notifPicturesSubtitle,
              Shown::richPush},
             {S::quickReply, Glyph::send, &A::notifQuickReply, &A::notifQuickReplySubtitle, Shown::richPush},
         }},
        {&A::notifSectionChats,
         {
             {S::chatInvites, Glyph::mail, &A::notifChatInvites, &A::notifChatInvitesSubtitle, Shown::always},
             {S::joinRequests, Glyph::howToReg, &A::notifJoinRequests, &A::notifJoinRequestsSubtitle,
              Shown::always},
             {S::joinAnswers, Glyph::markChatRead, &A::notifJoinAnswers, &A::notifJoinAnswersSubtitle,
              Shown::always},
             {S::games, Glyph::casino, &A::notifGames, &A::notifGamesSubtitle, Shown::games},
             {S::sessionReminders, Glyph::event, &A::notifSessionReminders, &A::notifSessionRemindersSubtitle,
              Shown::sessions},
         }},
        {&A::notifSectionFriends,
         {
             {S::friends, Glyph::personAdd, &A::notifFriends, &A::notifFriendsSubtitle, Shown::always},
             {S::family, Glyph::groupOutline, &A::notifFamily, &A::notifFamilySubtitle, Shown::always},
         }},
        {&A::notifSectionCredits,
         {
             {S::rewards, Glyph::gift, &A::notifRewards, &A::notifRewardsSubtitle, Shown::always},
         }},
    };
    return all;
}

// refreshRows() chooses between exactly two subtitles for these switches: anything other than
// `pictures` gets the quick-reply text. A third switch added here needs its own subtitle there.
bool needsPreviews(NotificationSwitch value) {
    return value == NotificationSwitch::pictures || value == NotificationSwitch::quickReply;
}

QLabel* mutedText(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    followRole(label, QPalette::WindowText, zt(parent).colors.inkMuted);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    return label;
}

}  // namespace

NotificationSettingsServices NotificationSettingsServices::fromLocator(QWidget* context) {
    NotificationSettingsServices s;
    s.settings = locator::find<NotificationSettingsService>();
    s.games = locator::find<GamesOffered>();
    s.richPush = locator::find<RichPushOffered>();
    s.sessions = &SessionsSwitch::on();
    // A sound service that is registered but not available is left out, so rebuild() only has to
    // test the pointer to decide on the sounds section.
    if (auto* sounds = locator::find<ChatSounds>(); sounds && sounds->available()) {
        s.sounds = sounds;
    }
    s.muted = MutedChatsSources::fromLocator(context);
    return s;
}

NotificationSettingsTile::NotificationSettingsTile(QWidget* parent) : QWidget(parent) {
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* row = followMadeText(
        followMadeText(new SettingsTile(
                           Glyph::bell, l10n.notifSettingsTitle(), l10n.notifSettingsSubtitle(), true,
                           [this] {
                               async::detach(NotificationSettingsScreen::open(this),
                                             QStringLiteral("Notifications"));
                           },
                           this),
                       &AppLocalizations::notifSettingsTitle),
        &AppLocalizations::notifSettingsSubtitle);
    row->setObjectName(QStringLiteral("profile_notifications"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row);
}

NotificationSettingsScreen::NotificationSettingsScreen(NotificationSettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("notification-settings-screen"));
    // rebuild() and the connect below dereference `sessions` without a check, so the fallback has
    // to be set before either runs.
    if (!services_.sessions) {
        services_.sessions = &SessionsSwitch::on();
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = followMadeText(
        new CreditsPageFrame(AppLocalizations::of(parent ? parent : this).notifSettingsTitle(), this),
        &AppLocalizations::notifSettingsTitle);
    outer->addWidget(frame);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("notification_settings_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(0);
    scroll->setWidget(page);
    frame->setBody(scroll);

    // The order of sync() and connect does not lose an answer: the rebuild() at the end of the
    // constructor reads the service's current state, and later changes arrive as signals. Switch
    // changes only need new values, while a change of `unavailable` adds or removes the notice and
    // so needs a full rebuild.
    if (NotificationSettingsService* settings = services_.settings) {
        async::detach(settings->sync(), QStringLiteral("Notifications"));
        connect(settings, &NotificationSettingsService::switchesChanged, this,
                &NotificationSettingsScreen::refreshRows);
        connect(&settings->unavailable(), &BoolNotifier::valueChanged, this,
                &NotificationSettingsScreen::rebuild);
    }
    if (services_.games) {
        // Connected before refresh(), so an answer given at once already reaches rebuild(). That
        // is harmless this early because column_ exists by now.
        connect(services_.games, &BoolNotifier::valueChanged, this, &NotificationSettingsScreen::rebuild);
        services_.games->refresh();
    }
    if (services_.richPush) {
        connect(services_.richPush, &BoolNotifier::valueChanged, this, &NotificationSettingsScreen::rebuild);
        async::detach(services_.richPush->refresh(), QStringLiteral("Notifications"));
    }
    connect(services_.sessions, &FeatureSwitch::valueChanged, this, &NotificationSettingsScreen::rebuild);
    if (services_.muted.mutes) {
        connect(services_.muted.mutes, &ChatMuteService::mutesChanged, this,
                &NotificationSettingsScreen::rebuild);
    }
    if (services_.sounds) {
        connect(&services_.sounds->enabled(), &BoolNotifier::valueChanged, this,
                &NotificationSettingsScreen::refreshRows);
    }
    rebuild();
}

// Tells a set() that is still waiting for the service that the page is gone. The coroutine holds
// its own reference to the flag, so the bool outlives this object.
NotificationSettingsScreen::~NotificationSettingsScreen() {
    *alive_ = false;
}

QCoro::Task<void> NotificationSettingsScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // The route's builder may run after `context` has been destroyed; the QPointer then yields
    // null instead of a dangling pointer.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("notification_settings"), {}}, [parent] {
            return new NotificationSettingsScreen(NotificationSettingsServices::fromLocator(parent.data()),
                                                  parent.data());
        }));
    co_await left;
}

// Walks the table rather than rows_, because a QMap iterates by key, which is the enum's order and
// not the order on the page.
QList<NotificationSwitch> NotificationSettingsScreen::shownSwitches() const {
    QList<NotificationSwitch> shown;
    for (const SectionSpec& section : sections()) {
        for (const RowSpec& spec : section.rows) {
            if (rows_.contains(spec.value)) {
                shown.append(spec.value);
            }
        }
    }
    return shown;
}

bool NotificationSettingsScreen::showsUnavailable() const {
    return unavailable_ != nullptr;
}

// Replaces the whole list widget. Tile pointers obtained earlier through row(), soundsRow() or
// mutedRow() are stale afterwards and must be fetched again.
void NotificationSettingsScreen::rebuild() {
    // deleteLater() keeps the old tiles alive until control is back in the event loop, so a
    // rebuild reached from inside a tile's own signal does not destroy the sender. Hiding the list
    // at once keeps it from taking up space beside the new one until then.
    if (list_) {
        list_->hide();
        list_->deleteLater();
    }
    // Cleared before anything new is built, so refreshRows() cannot write to tiles that are
    // waiting for deletion, and showsUnavailable() does not report an old notice.
    rows_.clear();
    sounds_ = nullptr;
    muted_ = nullptr;
    unavailable_ = nullptr;
    list_ = new QWidget(column_->parentWidget());
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);

    column->addWidget(
        followMadeText(mutedText(l10n.notifSettingsIntro(), list_), &AppLocalizations::notifSettingsIntro));
    if (services_.settings && services_.settings->unavailable().value()) {
        column->addSpacing(12);
        unavailable_ = new QWidget(list_);
        unavailable_->setObjectName(QStringLiteral("notification_settings_unavailable"));
        auto* row = new QHBoxLayout(unavailable_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new GlyphIcon(Glyph::wifiOff, 20, tokens.colors.danger, unavailable_), 0,
                       Qt::AlignTop);
        row->addWidget(followMadeText(mutedText(l10n.notifSettingsUnavailable(), unavailable_),
                                      &AppLocalizations::notifSettingsUnavailable),
                       1);
        column->addWidget(unavailable_);
    }
    // The defaults differ on purpose of the services' contract: without a games service its row
    // shows, without a rich-push service its rows do not. With rich push off, two of the seven
    // message rows drop out and five remain.
    const bool games = !services_.games || services_.games->value();
    const bool richPush = services_.richPush && services_.richPush->value();
    const bool sessions = services_.sessions->value();
    for (const SectionSpec& section : sections()) {
        column->addSpacing(20);
        column->addWidget(followMadeText(mutedText((l10n.*section.heading)(), list_, true), section.heading));
        column->addSpacing(8);
        auto* card = new SettingsCard(list_);
        bool first = true;
        for (const RowSpec& spec : section.rows) {
            const bool shown = spec.shown == Shown::always || (spec.shown == Shown::richPush && richPush) ||
                               (spec.shown == Shown::games && games) ||
                               (spec.shown == Shown::sessions && sessions);
            if (!shown) {
                continue;
            }
            // The divider depends on the rows actually shown, not on the position in the table, so
            // a hidden row leaves no divider at the top of the card or two in succession.
            if (!first) {
                card->addRow(settingsDivider(card));
            }
            first = false;
            auto* tile = followMadeText(
                followMadeText(
                    new SettingsSwitchTile(spec.glyph, (l10n.*spec.title)(), (l10n.*spec.subtitle)(), card),
                    spec.title),
                spec.subtitle);
            // The name is built from the wire name, for example "notif_switch_session_reminders",
            // and the tests look at it, so renaming a wire name changes it too.
            tile->setObjectName(QStringLiteral("notif_switch_") + wireName(spec.value));
            const NotificationSwitch value = spec.value;
            // A slot cannot await, so the save runs detached; set() itself handles the refusal and
            // puts the tile right.
            connect(tile, &SettingsSwitchTile::switched, this, [this, value](bool on) {
                async::detach(set(value, on), QStringLiteral("Notifications"));
            });
            rows_.insert(spec.value, tile);
            card->addRow(tile);
        }
        column->addWidget(card);
    }
    if (services_.sounds) {
        column->addSpacing(20);
        column->addWidget(followMadeText(mutedText(l10n.notifSectionSounds(), list_, true),
                                         &AppLocalizations::notifSectionSounds));
        column->addSpacing(8);
        auto* card = new SettingsCard(list_);
        sounds_ =
            followMadeText(followMadeText(new SettingsSwitchTile(Glyph::volumeUp, l10n.notifChatSounds(),
                                                                 l10n.notifChatSoundsSubtitle(), card),
                                          &AppLocalizations::notifChatSounds),
                           &AppLocalizations::notifChatSoundsSubtitle);
        sounds_->setObjectName(QStringLiteral("notif_switch_chat_sounds"));
        // Sounds do not pass through set(): the value belongs to ChatSounds, and the tile follows
        // its enabled() notifier through refreshRows().
        ChatSounds* chatSounds = services_.sounds;
        connect(sounds_, &SettingsSwitchTile::switched, this, [chatSounds](bool on) {
            async::detach(chatSounds->setEnabled(on), QStringLiteral("Notifications"));
            Analytics::notificationSettingChanged(QStringLiteral("chat_sounds"), on);
        });
        card->addRow(sounds_);
        column->addWidget(card);
    }
    column->addSpacing(20);
    auto* mutedCard = new SettingsCard(list_);
    // The count is taken only here, so a new number needs a rebuild, which mutesChanged triggers.
    // Mutes of chats that are not loaded do not count: two mutes with one chat loaded give 1.
    const int mutedCount = int(mutedChats(services_.muted).size());
    muted_ = followMadeText(
        followMadeText(
            new SettingsTile(
                Glyph::notificationsOff, l10n.notifMutedChats(), l10n.notifMutedChatsCount(mutedCount), true,
                [this] {
                    if (services_.openMuted) {
                        services_.openMuted(this);
                    } else {
                        async::detach(MutedChatsScreen::open(this), QStringLiteral("Notifications"));
                    }
                },
                mutedCard),
            &AppLocalizations::notifMutedChats),
        [a = mutedCount](const AppLocalizations& t) { return t.notifMutedChatsCount(a); });
    muted_->setObjectName(QStringLiteral("notif_muted_chats"));
    mutedCard->addRow(muted_);
    column->addWidget(mutedCard);
    column->addSpacing(20);
    QLabel* always = followMadeText(mutedText(l10n.notifAlwaysOn(), list_), &AppLocalizations::notifAlwaysOn);
    always->setObjectName(QStringLiteral("notification_settings_always_on"));
    column->addWidget(always);
    column_->insertWidget(0, list_);
    // The stretch keeps the list at the top and must be added only once. On the first build the
    // column holds just the new list, so the count is 1; on later builds the stretch is already
    // there, and often the old list as well, so the count is higher.
    if (column_->count() == 1) {
        column_->addStretch(1);
    }
    // A child created after its parent became visible stays hidden until it is shown, which is the
    // case for each rebuild on an open page.
    list_->show();
    // The tiles were created without values; this gives them their state and disables the rows
    // that depend on previews.
    refreshRows();
}

// Writes the services' current values into the existing tiles. Without a settings service every
// switch reads as on.
void NotificationSettingsScreen::refreshRows() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const auto isOn = [this](NotificationSwitch value) {
        return services_.settings ? services_.settings->isOn(value) : true;
    };
    const bool previews = isOn(NotificationSwitch::previews);
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        SettingsSwitchTile* tile = it.value();
        if (needsPreviews(it.key())) {
            // Only the display is forced off; the stored value is not touched. With previews off
            // and pictures stored as on, the tile shows off and disabled, and turning previews on
            // brings it back as on without another save.
            tile->setSwitchEnabled(previews);
            tile->setValue(previews && isOn(it.key()));
            tile->setSubtitle(previews ? (it.key() == NotificationSwitch::pictures
                                              ? l10n.notifPicturesSubtitle()
                                              : l10n.notifQuickReplySubtitle())
                                       : l10n.notifNeedsPreviews());
        } else {
            tile->setValue(isOn(it.key()));
        }
    }
    if (sounds_ && services_.sounds) {
        sounds_->setValue(services_.sounds->enabled().value());
    }
}

// Saves one switch and then lets refreshRows() show what the service holds, which after a refusal
// is the old value, so no explicit undo is needed.
QCoro::Task<void> NotificationSettingsScreen::set(NotificationSwitch value, bool on) {
    // Copied before the first suspension: after the co_await `this` may be destroyed, and then
    // even reading alive_ would be invalid.
    const std::shared_ptr<bool> alive = alive_;
    NotificationSettingsService* settings = services_.settings;
    if (!settings) {
        co_return;
    }
    bool saved = false;
    try {
        co_await settings->set(value, on);
        saved = true;
    } catch (const NotificationSettingsUnavailable&) {
        saved = false;
    }
    // Stands before the alive check because it uses only the parameters: a saved change is
    // reported even if the page was closed in the meantime.
    if (saved) {
        Analytics::notificationSettingChanged(wireName(value), on);
    }
    // Everything below touches members or uses the page as a widget, so it must not run once the
    // page is gone.
    if (!*alive) {
        co_return;
    }
    if (!saved) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).notifSettingsSaveFailed());
    }
    refreshRows();
}

}  // namespace zt
