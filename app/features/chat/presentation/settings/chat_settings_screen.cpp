/*
 * Builds the settings page of one chat, pushes it on the navigator and hands the chat back to
 * whoever opened it. openChatSettings makes the route and waits for its result; the route builds
 * the screen, which puts an app bar with a more button above the content widget. The content holds
 * the live chat, so menu choices, redraws and the closing answer go through it. The rights rules
 * are free functions that take their inputs as arguments and read no page state. openChatOver
 * stands apart: it fetches a chat by id and opens its conversation.
 */
#include "features/chat/presentation/settings/chat_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/ai_qa/ai_qa_screen.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/rounded_menu.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

bool chatSettingsMay(const Chat& chat, const QString& userId, RolePermission permission, bool rolesOn,
                     const std::optional<ChatRoles>& roles) {
    // Must come before the creator test: a chat with an empty createdBy would otherwise match an
    // empty id and grant everything.
    if (userId.isEmpty()) {
        return false;
    }
    if (userId == chat.createdBy) {
        return true;
    }
    // With the roles switch off, everyone but the creator is refused and chatMay is not asked.
    return rolesOn && chatMay(chat, userId, permission, roles);
}

// Narrows the rule to the characters of one owner. In a group made by "a", viewer "a" gets true
// for owner "b" and false for owner "a"; viewer "b" gets what chatMayOn answers, or false with
// roles off. For a viewer who is not the creator, the tests on the owner are left to chatMayOn.
bool chatSettingsMayOn(const Chat& chat, const QString& userId, const QString& ownerId, bool rolesOn,
                       const std::optional<ChatRoles>& roles) {
    if (userId.isEmpty()) {
        return false;
    }
    if (userId == chat.createdBy) {
        // The creator acts on everyone's characters but their own.
        return ownerId != userId && chat.kind != ChatKind::direct;
    }
    return rolesOn && chatMayOn(chat, userId, RolePermission::characters, ownerId, roles);
}

// The append order is the menu order. The creator of a group with mayEdit true and aiOn false gets
// edit, then duplicate; in a direct chat with mayEdit false and aiOn true only ask is left.
QList<MoreAction> chatSettingsMoreActions(const Chat& chat, const QString& userId, bool mayEdit, bool aiOn) {
    QList<MoreAction> actions;
    if (mayEdit) {
        actions.append(MoreAction::edit);
    }
    if (!userId.isEmpty() && userId == chat.createdBy && chat.kind != ChatKind::direct) {
        actions.append(MoreAction::duplicate);
    }
    if (aiOn) {
        actions.append(MoreAction::ask);
    }
    return actions;
}

namespace {

// One entry of the more menu: 48 high, the icon, 12 px, the text; highlighted under the pointer.
class MoreEntry : public MenuActionRow {
public:
    MoreEntry(const QString& key, Glyph glyph, const QString& text, QAction* action, QWidget* parent)
        : MenuActionRow(action, parent) {
        setObjectName(key);
        // Read once, as the entry is built. The menu is made anew on each click, so an entry gets
        // the colours in force when it opens.
        const QColor ink = ThemeScope::of(parent)->scheme.onSurface;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 4, 20, 4);
        row->setSpacing(12);
        row->addWidget(new GlyphIcon(glyph, 20, ink, this));
        row->addWidget(plainLabel(text, 14, QFont::Normal, ink, this), 1);
    }
};

}  // namespace

ChatSettingsScreen::ChatSettingsScreen(Chat chat, ChatCharactersBloc& characters,
                                       CharacterInfoBloc* characterInfo, ChatSettingsSources sources,
                                       bool fromMainSettings,
                                       std::function<void(const Message&)> onShowInChat, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chat-settings-screen"));
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);

    // One cosmetic clock for every decoration on the page, and the chat's roles for the rights rule.
    new CosmeticClockScope(this, kFrameRate);
    // Needs chat and sources.roles, so it must stay ahead of the moves into the content further
    // down.
    rolesScope_ = new ChatRolesScope(this, chat, sources.roles);
    // Filled in before sources is moved, so the content gets a callable openAiQa whether or not
    // the opener set one.
    if (!sources.openAiQa) {
        sources.openAiQa = [](QWidget* context, const QString& chatId, const QString& title) {
            openAiQaScreen(context, chatId, title);
        };
    }
    // Copied out because sources has been moved from by the time the listener is added below.
    AuthBloc* auth = sources.auth;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 8, 0);
    auto* more = new QToolButton(actions);
    more->setObjectName(QStringLiteral("chat-settings-more"));
    more->setAutoRaise(true);
    setThemedIcon(more, Glyph::moreVert, &ThemeColors::ink, 24);
    more->setIconSize(QSize(24, 24));
    more->setFixedSize(40, 40);
    followToolTip(more, &AppLocalizations::moreOptions);
    more->setCursor(Qt::PointingHandCursor);
    actionRow->addWidget(more);
    more_ = more;
    // The bar and the content box below are given the same kMaxWidth. The bar's callback goes
    // through close(), which pops with the current chat.
    column->addWidget(new ContentAppBar(
        kMaxWidth, pageAppBar(this, &AppLocalizations::chatSettings, nullptr, actions, [this] { close(); }),
        std::nullopt, this));

    // From here on chat and sources are moved from; later code must read the chat through the
    // content.
    content_ = new ChatSettingsContent(std::move(chat), characters, characterInfo, std::move(sources),
                                       fromMainSettings, std::move(onShowInChat), this);
    content_->close = [this] { close(); };
    // Set only once the content exists, so a rebuild during its construction cannot reach this
    // callback; the refreshMoreButton() call at the end of this constructor covers the first
    // state.
    content_->onRebuilt = [this] { refreshMoreButton(); };
    column->addWidget(new ContentBox(kMaxWidth, content_, this), 1);

    connect(more, &QToolButton::clicked, this, [this, more] {
        const AppLocalizations& texts = AppLocalizations::of(this);
        auto* menu = new RoundedMenu(QStringLiteral("chat-settings-more-popup"), this);
        // Asked for at click time, so the menu shows what the content offers at that moment.
        for (MoreAction action : content_->moreActions()) {
            auto* item = new QWidgetAction(menu);
            // The switch covers each MoreAction value. A new value needs its own case, or entry
            // stays null and the row has no widget.
            QWidget* entry = nullptr;
            switch (action) {
                case MoreAction::edit:
                    entry = followMadeText(new MoreEntry(QStringLiteral("chat-settings-edit"),
                                                         Glyph::editNote, texts.editChat(), item, menu),
                                           &AppLocalizations::editChat);
                    break;
                case MoreAction::duplicate:
                    entry = followMadeText(new MoreEntry(QStringLiteral("chat-settings-duplicate"),
                                                         Glyph::copy, texts.duplicate(), item, menu),
                                           &AppLocalizations::duplicate);
                    break;
                case MoreAction::ask:
                    entry = followMadeText(new MoreEntry(QStringLiteral("chat-settings-ask"),
                                                         Glyph::autoAwesome, texts.askAi(), item, menu),
                                           &AppLocalizations::askAi);
                    break;
            }
            item->setDefaultWidget(entry);
            // The action is captured by value, since the loop variable is gone by the time an
            // entry is chosen.
            connect(item, &QAction::triggered, this, [this, action] { content_->selectMore(action); });
            menu->addAction(item);
        }
        menu->popupUnder(more);
    });

    // Redrawn when the roles, the roles or channels switch, or the signed-in user change.
    connect(&rolesScope_->slot(), &ChatRolesSlot::changed, content_,
            [this] { content_->takeChat(content_->currentChat()); });
    connect(&RolesSwitch::on(), &FeatureSwitch::valueChanged, content_,
            [this] { content_->takeChat(content_->currentChat()); });
    connect(&ChannelsSwitch::on(), &FeatureSwitch::valueChanged, content_,
            [this] { content_->takeChat(content_->currentChat()); });
    if (auth) {
        auth->listen(content_, [this](const AuthState&) { content_->takeChat(content_->currentChat()); });
    }
    refreshMoreButton();
}

ChatSettingsScreen::~ChatSettingsScreen() = default;

// The screen keeps no chat of its own: the constructor's chat was moved into the content, which
// holds the current one.
const Chat& ChatSettingsScreen::currentChat() const {
    return content_->currentChat();
}

// Runs when the content reports a rebuild and once from the constructor. With no action left the
// button is hidden, so a click cannot open an empty menu.
void ChatSettingsScreen::refreshMoreButton() {
    if (more_ && content_) {
        more_->setVisible(!content_->moreActions().isEmpty());
    }
}

void ChatSettingsScreen::close() {
    // Copied before the pop, so the answer does not depend on the content outliving the page.
    const QVariant chat = QVariant::fromValue(currentChat());
    // pop acts on the navigator, not on this page in particular, so without the isCurrent() test a
    // late call could close another page.
    if (Route* route = Route::of(this); route && route->isCurrent() && route->navigator()) {
        route->navigator()->pop(chat);
    }
}

QCoro::Task<> openChatOver(QWidget* context, QString chatId, ChatRepository* repository) {
    // The widget may be destroyed while the fetch is pending; the QPointer then turns null, where
    // the plain pointer would dangle.
    const QPointer<QWidget> guard(context);
    std::optional<Chat> chat;
    try {
        // A missing repository takes the same path as a failed fetch: the catch swallows the
        // exception, chat stays empty and the error is shown below.
        if (!repository) {
            throw std::runtime_error("no chat repository");
        }
        chat = co_await repository->getChat(chatId);
    } catch (...) {
    }
    // Tested before the widget is used again. If it is gone there is nowhere to show a page or an
    // error, so the coroutine ends silently.
    if (!guard) {
        co_return;
    }
    Navigator* navigator = Navigator::of(guard);
    if (!chat || !navigator) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard).somethingWentWrong());
        co_return;
    }
    pushChatOver(navigator, *chat);
}

QCoro::Task<std::optional<Chat>> openChatSettings(QWidget* context, Chat chat, ChatCharactersBloc* characters,
                                                  CharacterInfoBloc* characterInfo,
                                                  ChatSettingsSources sources, bool fromMainSettings,
                                                  std::function<void(const Message&)> onShowInChat) {
    Navigator* navigator = Navigator::of(context);
    // The page is built by the route: what it cannot be built without is checked before it is pushed.
    if (!navigator || !characters || !sources.list.chatService) {
        co_return std::nullopt;
    }
    const QPointer<QWidget> from(context);
    const QPointer<ChatCharactersBloc> holder(characters);
    // The builder copies the chat, the sources and the callbacks, so it does not refer to this
    // call's parameters. characterInfo is copied as a plain pointer and must stay alive as long as
    // the page uses it.
    auto route =
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("chat_settings"), {}}, [=]() -> QWidget* {
            // Built under the navigator, so it reads the catalogue at once; inside the chat's theme.
            auto* screen = new ChatSettingsScreen(chat, *holder, characterInfo, sources, fromMainSettings,
                                                  onShowInChat, navigator);
            return ChatThemeScope::carry(from, screen);
        });
    // Taken before the route is moved into push. The callback below belongs to the route it points
    // to.
    Route* raw = route.get();
    // However the page is closed, it answers its chat.
    route->setPopResult([raw]() -> QVariant {
        // The content may be the screen itself or a widget around it, since the builder returns
        // what ChatThemeScope::carry gives back; both are tried. With no screen the answer is an
        // invalid QVariant, which becomes nullopt below.
        QWidget* content = raw->content();
        auto* screen = qobject_cast<ChatSettingsScreen*>(content);
        if (!screen && content) {
            screen = content->findChild<ChatSettingsScreen*>();
        }
        return screen ? QVariant::fromValue(screen->currentChat()) : QVariant();
    });
    const async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    const QVariant answer = co_await closed;
    // An empty answer or one of another type counts as no chat; value<Chat>() alone would return a
    // default-made Chat instead.
    if (!answer.canConvert<Chat>()) {
        co_return std::nullopt;
    }
    co_return answer.value<Chat>();
}

}  // namespace zt
