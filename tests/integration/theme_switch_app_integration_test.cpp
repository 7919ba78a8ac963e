// A theme picked at run time in the whole application against the stand-in, in a real window: every
// main screen is made in the light theme (the chats tab with a chat open beside the list, the World,
// friends, characters and profile tabs), then the dark theme is picked as the theme page picks it and
// each screen is looked at again, the theme page first, and so after going back to the light theme. Nothing
// the user sees may keep a colour of the theme before: no text, background, field, button face, style sheet
// colour or icon ink of it (see StaleColours). And the theme changed while a sheet and a dialog over it
// stay open (a table of pairs, opened over the open chat: sheets and dialogs, the slot sheet, the
// first-run tour, the code push page and the questions of a first sign-in among them; and the chat
// settings page with the invite dialog over it, whose people and friend rows lie on nameplates):
// nothing in the window keeps a colour of the theme before either. The app lock's cover, which is
// no route, likewise while it covers the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "core/ai_consent/ai_features_views.h"
#include "core/app_lock/app_lock_gate.h"
#include "core/code_push/code_push_prompt.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/navigation/overlays.h"
#include "core/navigation/navigator.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/theme/stale_colours_test_support.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/character/presentation/profile/profile_entry_sheet.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "features/chat/presentation/direct/direct_chat_pieces.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/invite_friends_modal.h"
#include "features/chat/presentation/widgets/ai_context_dialog.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/dice/presentation/screens/dice_studio_sheets.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/home/main_navigation_screen.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/profile/presentation/edit_profile_sheet.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

struct Tab {
    AppTab tab;
    const char* name;
};

constexpr Tab kTabs[] = {{AppTab::chats, "chats (list and open chat)"},
                         {AppTab::world, "world"},
                         {AppTab::friends, "friends"},
                         {AppTab::characters, "characters"},
                         {AppTab::profile, "profile"}};

template <typename W>
W* shownIn(QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Opens a sheet or a dialog over `over` (it shows on a later turn).
using Open = std::function<QCoro::Task<>(QWidget* over)>;

struct SheetAndDialog {
    const char* sheet;
    Open openSheet;
    const char* dialog;
    Open openDialog;
};

const QList<SheetAndDialog>& sheetsAndDialogs() {
    static const QList<SheetAndDialog> table{
        {"the edit profile sheet", [](QWidget* at) -> QCoro::Task<> { co_await showEditProfileSheet(at); },
         "the not enough credits dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showInsufficientCreditsDialog(at, 500); }},
        {"the mute sheet", [](QWidget* at) -> QCoro::Task<> { co_await showMuteDurationSheet(at, true); },
         "a person's profile",
         [](QWidget* at) -> QCoro::Task<> {
             co_await showUserProfile(at, u"Gus"_s, std::nullopt, u"guest"_s);
         }},
        {"the add section sheet",
         [](QWidget* at) -> QCoro::Task<> {
             QList<SectionPreset> presets;
             presets.append(SectionPreset{u"Likes"_s, ProfileSectionKind::facts});
             presets.append(SectionPreset{u"Friends"_s, ProfileSectionKind::people});
             co_await showAddSectionSheet(at, presets);
         },
         "the section title dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showSectionTitleDialog(at, u"Section"_s, u"Likes"_s); }},
        {"the measurement sheet", [](QWidget* at) -> QCoro::Task<> { co_await showMeasurementSheet(at); },
         "the character notes dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showAiNotesDialog(at, u"Keeps to the harbour."_s); }},
        {"the safety tips sheet", [](QWidget* at) -> QCoro::Task<> { co_await showDmSafetyTips(at); },
         "a confirmation in a colour of its own",
         [](QWidget* at) -> QCoro::Task<> {
             const ZtTokens t = zt(at);
             co_await askToConfirm(at, u"Remove role"_s, u"Members keep their seats."_s, u"Remove"_s,
                                   u"confirm"_s, t.colors.danger, t.colors.onDanger);
         }},
        {"the slot sheet",
         [](QWidget* at) -> QCoro::Task<> {
             SlotSheetInputs inputs;
             inputs.title = [](const SlotInfo&) { return u"More chats"_s; };
             inputs.body = [](const SlotInfo&, int added) { return u"Add %1 chats."_s.arg(added); };
             inputs.info = SlotInfo{3, 3, 2, 100, 0, 10, std::nullopt};
             inputs.packsPerPurchase = 3;
             co_await SlotPurchaseSheet::show(at, inputs, SlotSheetServices{});
         },
         "the not enough credits dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showInsufficientCreditsDialog(at, 300); }},
        {"the first-run tour",
         [](QWidget* at) -> QCoro::Task<> { co_await showFirstRunTour(at, u"profile"_s, true); },
         "a person's profile",
         [](QWidget* at) -> QCoro::Task<> {
             co_await showUserProfile(at, u"Gus"_s, std::nullopt, u"guest"_s);
         }},
        {"the code push page",
         [](QWidget* at) -> QCoro::Task<> { co_await showCodePushPage(rootNavigatorOf(at), {}, nullptr); },
         "the character notes dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showAiNotesDialog(at, u"Waits for the tide."_s); }},
        {"the edit profile sheet", [](QWidget* at) -> QCoro::Task<> { co_await showEditProfileSheet(at); },
         "the AI features question",
         [](QWidget* at) -> QCoro::Task<> {
             co_await showAppDialog(at, [at] { return new AiFeaturesChoiceDialog(at); });
         }},
        {"the mute sheet", [](QWidget* at) -> QCoro::Task<> { co_await showMuteDurationSheet(at, true); },
         "the content filter question",
         [](QWidget* at) -> QCoro::Task<> {
             if (ContentFilterService* filter = locator::find<ContentFilterService>()) {
                 co_await showAppDialog(at, [at, filter] { return new ContentFilterChoiceDialog(*filter, at); });
             }
         }},
        {"the dice rename dialog",
         [](QWidget* at) -> QCoro::Task<> { co_await showDiceRenameDialog(at, u"Bone dice"_s); },
         "a destructive confirmation",
         [](QWidget* at) -> QCoro::Task<> {
             co_await showDiceConfirm(at, u"Delete"_s, u"The set goes."_s, u"Delete"_s, true);
         }},
    };
    return table;
}

class ThemeSwitchAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const auto person = [at](const QString& id, const QString& name, const QString& role) {
            return QJsonObject{{"user_id"_L1, id},
                               {"username"_L1, name},
                               {"role"_L1, role},
                               {"joined_at"_L1, at},
                               {"is_active"_L1, true}};
        };
        const QJsonArray people{person(user_->sub, u"ann"_s, u"owner"_s),
                                person(u"guest"_s, u"Gus"_s, u"participant"_s)};
        service_.state<fake::ChatsState>().chats[u"c1"_s] =
            QJsonObject{{"chat_id"_L1, u"c1"_s},     {"title"_L1, u"Tavern"_s}, {"created_by"_L1, user_->sub},
                        {"created_at"_L1, at},       {"updated_at"_L1, at},     {"max_participants"_L1, 5},
                        {"participants"_L1, people}, {"message_count"_L1, 1}};
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, user_->sub},
                        {"username"_L1, u"ann"_s},
                        {"content"_L1, u"The lanterns swing as the tide comes in."_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, at + 60}}};
        for (const auto& [id, name] : {std::pair{u"f1"_s, u"Fay"_s}, std::pair{u"f2"_s, u"Finn"_s}}) {
            service_.state<fake::FriendsState>().friendships.append(
                QJsonObject{{"a"_L1, user_->sub}, {"b"_L1, id}, {"since"_L1, at}});
            service_.state<fake::ProfilesState>().byUserId[id] =
                QJsonObject{{"user_id"_L1, id}, {"username"_L1, name}};
        }
        service_.state<fake::ProfilesState>().byUserId[u"guest"_s] =
            QJsonObject{{"user_id"_L1, u"guest"_s}, {"username"_L1, u"Gus"_s}};
    }

    MainNavigationScreen* main() { return MainNavigationScreen::globalKey(); }

    void settle(int ms = 300) {
        spinUntil([] { return false; }, ms);
    }

    // Signs in, opens the chat beside the list, and visits every other tab once.
    void startAndVisit() {
        seed();
        signInEarlier();
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        view().resize(1300, 900);
        view().show();
        QApplication::setActiveWindow(&view());
        ChatsTab* tab = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
        PaintedList* rows = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                for (PaintedList* l : tab->list()->findChildren<PaintedList*>()) {
                    if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0) {
                        rows = l;
                    }
                }
                return rows != nullptr;
            },
            10000));
        settle();
        // The first start's questions stand aside.
        while (Navigator* root = rootNavigatorOf(tab)) {
            if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
                break;
            }
            root->pop();
        }
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint());
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* chat = view().findChild<ChatDetailScreen*>();
                return chat && chat->messagesBloc();
            },
            10000));
        settle(600);
        for (const Tab& t : kTabs) {
            main()->switchToTab(static_cast<int>(t.tab));
            settle(600);
        }
    }

    ZtTokens appTokens() { return zt(&view()); }

    ThemeShopScreen* themePage() {
        for (ThemeShopScreen* page : view().findChildren<ThemeShopScreen*>()) {
            if (page->isVisible()) {
                return page;
            }
        }
        return nullptr;
    }

    // Picks the theme on the theme page, opened from the profile tab as the user opens it, and
    // returns what the page itself still shows in the colours before.
    QStringList pick(const QString& themeId) {
        main()->switchToTab(static_cast<int>(AppTab::profile));
        settle();
        async::detach(ThemeShopScreen::open(main()->tabBody(AppTab::profile)), u"ThemeSwitchAppTest"_s);
        EXPECT_TRUE(spinUntil([&] { return themePage() != nullptr; }, 10000));
        if (!themePage()) {
            return {u"no theme page"_s};
        }
        settle(600);
        const ZtTokens before = appTokens();
        themePage()->tap(themeId);
        settle(800);
        const QStringList left = zt::testing::StaleColours(before, appTokens()).in(themePage());
        app()->navigator()->pop();
        settle(600);
        return left;
    }

    // A route opened over the screens: the navigator that took it and its depth before.
    struct Opened {
        QPointer<Navigator> navigator;
        int below = 0;
    };

    // Opens what `open` opens over `over` and waits until it stands on top of a navigator's routes.
    std::optional<Opened> openOver(QWidget* over, const Open& open, const char* what) {
        QHash<Navigator*, int> before;
        for (Navigator* n : view().findChildren<Navigator*>()) {
            before.insert(n, n->depth());
        }
        async::detach(open(over), u"ThemeSwitchAppTest"_s);
        std::optional<Opened> opened;
        spinUntil(
            [&] {
                for (Navigator* n : view().findChildren<Navigator*>()) {
                    if (n->depth() > before.value(n, 0)) {
                        opened = Opened{n, before.value(n, 0)};
                    }
                }
                return opened.has_value();
            },
            5000);
        if (!opened) {
            ADD_FAILURE() << what << " did not open";
            return std::nullopt;
        }
        settle(600);
        return opened;
    }

    // Closes what was opened.
    void close(const std::optional<Opened>& opened) {
        while (opened && opened->navigator && opened->navigator->depth() > opened->below) {
            opened->navigator->pop();
            settle(300);
        }
    }

    // Switches the application theme as the theme page does, the sheets and dialogs open where they
    // are, and returns what the whole window still shows in the colours before.
    QStringList switchTheme(const QString& themeId) {
        const ZtTokens before = appTokens();
        ThemeCubit* cubit = locator::find<ThemeCubit>();
        if (cubit == nullptr) {
            return {u"no theme cubit"_s};
        }
        async::detach([](ThemeCubit* c, QString id) -> QCoro::Task<> { co_await c->select(std::move(id)); }(
                                                        cubit, themeId),
                      u"ThemeSwitchAppTest"_s);
        spinUntil([&] { return appTokens().colors.ink != before.colors.ink; }, 5000);
        settle(800);
        if (appTokens().colors.ink == before.colors.ink) {
            return {u"the theme did not change"_s};
        }
        return zt::testing::StaleColours(before, appTokens()).in(&view());
    }

    // What each tab still shows in the colours of `before`.
    void expectNothingLeftOf(const ZtTokens& before) {
        const ZtTokens after = appTokens();
        ASSERT_NE(after.colors.ink, before.colors.ink) << "the theme did not change";
        const zt::testing::StaleColours stale(before, after);
        for (const Tab& t : kTabs) {
            main()->switchToTab(static_cast<int>(t.tab));
            settle();
            // The whole window as shown: the navigation and the tab.
            const QStringList left = stale.in(main());
            EXPECT_TRUE(left.isEmpty()) << t.name << ":\n" << left.join(u'\n').toStdString();
        }
    }
};

TEST_F(ThemeSwitchAppTest, EveryMainScreenTakesTheDarkThemeAndTheLightOneBack) {
    startAndVisit();
    const ZtTokens light = appTokens();
    ASSERT_FALSE(light.isDark());
    QStringList left = pick(u"zantux_dark"_s);
    EXPECT_TRUE(left.isEmpty()) << "the theme page:\n" << left.join(u'\n').toStdString();
    ASSERT_TRUE(appTokens().isDark());
    expectNothingLeftOf(light);

    const ZtTokens dark = appTokens();
    left = pick(u"zantux"_s);
    EXPECT_TRUE(left.isEmpty()) << "the theme page:\n" << left.join(u'\n').toStdString();
    ASSERT_FALSE(appTokens().isDark());
    expectNothingLeftOf(dark);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST_F(ThemeSwitchAppTest, OpenSheetsAndDialogsTakeTheNewThemeWhereTheyStand) {
    startAndVisit();
    main()->switchToTab(static_cast<int>(AppTab::chats));
    settle();
    auto* chat = view().findChild<ChatDetailScreen*>();
    ASSERT_NE(chat, nullptr);
    bool dark = false;
    for (const SheetAndDialog& row : sheetsAndDialogs()) {
        SCOPED_TRACE(std::string(row.sheet) + " and " + row.dialog);
        const std::optional<Opened> sheet = openOver(chat, row.openSheet, row.sheet);
        if (!sheet) {
            continue;
        }
        // The dialog over what the sheet shows.
        const std::optional<Opened> dialog =
            openOver(sheet->navigator->top()->content(), row.openDialog, row.dialog);
        if (dialog) {
            dark = !dark;
            const QStringList left = switchTheme(dark ? u"zantux_dark"_s : u"zantux"_s);
            EXPECT_TRUE(left.isEmpty()) << row.sheet << " with " << row.dialog << " over it:\n"
                                        << left.join(u'\n').toStdString();
        }
        close(dialog);
        close(sheet);
    }

    // The chat settings page, its people on their nameplates, with the invite dialog over it.
    ChatsTab* tab = view().findChild<ChatsTab*>();
    ASSERT_NE(tab, nullptr);
    PaintedList* rows = nullptr;
    for (PaintedList* l : tab->list()->findChildren<PaintedList*>()) {
        if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0) {
            rows = l;
        }
    }
    ASSERT_NE(rows, nullptr);
    QTest::mouseClick(rows->viewport(), Qt::RightButton, {},
                      rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint());
    QPushButton* entry = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (entry = shownIn<QPushButton>(&view(), u"chat-hold-settings"_s)) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (page = view().findChild<ChatSettingsScreen*>()) && page->isVisible(); }, 5000));
    settle(600);
    ASSERT_TRUE(openOver(
                    page, [](QWidget* at) -> QCoro::Task<> { co_await showInviteFriendsModal(at, u"c1"_s); },
                    "the invite dialog")
                    .has_value());
    ASSERT_TRUE(spinUntil([&] { return shownIn<QCheckBox>(&view(), u"invite-check-f1"_s); }, 5000));
    settle(300);
    for (int i = 0; i < 2; ++i) {
        dark = !dark;
        const QStringList left = switchTheme(dark ? u"zantux_dark"_s : u"zantux"_s);
        EXPECT_TRUE(left.isEmpty()) << "the chat settings with the invite dialog:\n"
                                    << left.join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// What opens as no route: the app lock's cover over the whole window.
TEST_F(ThemeSwitchAppTest, TheAppLockCoverTakesTheNewThemeWhileItCovers) {
    startAndVisit();
    auto* cover = new AppLockScreen([] {}, main());
    cover->setGeometry(main()->rect());
    cover->show();
    cover->raise();
    cover->setState(true, false, AppLockProblem::failed);
    settle(300);
    for (const char* theme : {"zantux_dark", "zantux"}) {
        SCOPED_TRACE(theme);
        const QStringList left = switchTheme(QString::fromLatin1(theme));
        EXPECT_TRUE(left.isEmpty()) << "the app lock cover:\n" << left.join(u'\n').toStdString();
    }
    delete cover;
}

}  // namespace
}  // namespace zt
