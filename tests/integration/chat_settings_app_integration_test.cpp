// The chat settings page in the whole application against the stand-in, in a real window: an owned
// group chat's settings opened from its hold menu in the chats tab; the chat renamed in the edit
// sheet, its story emptied and saved, narration switched for everyone; back to the list: the
// stand-in holds every change and the chat list has the renamed chat.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/background_story_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/edit_chat_sheet.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "testing/fake_service/chats_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class ChatSettingsAppTest : public zt::testing::WholeAppTest {};

template <typename W>
W* shownIn(QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(ChatSettingsAppTest, RenameEmptyTheStorySwitchNarrationAndGoBack) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    chats[u"chat_inn"_s] = QJsonObject{{"chat_id"_L1, u"chat_inn"_s},
                                       {"title"_L1, u"The Inn"_s},
                                       {"background"_L1, u"Rain on the harbour."_s},
                                       {"created_by"_L1, user_->sub},
                                       {"created_at"_L1, now - 600},
                                       {"updated_at"_L1, now - 600},
                                       {"max_participants"_L1, 5},
                                       {"settings"_L1, QJsonObject{{"narrator_for_everyone"_L1, true}}},
                                       {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, user_->sub},
                                                                                  {"username"_L1, u"ann"_s},
                                                                                  {"role"_L1, u"owner"_s},
                                                                                  {"joined_at"_L1, now - 600},
                                                                                  {"is_active"_L1, true}}}}};
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(900, 800);
    view().show();
    ChatListScreen* list = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (list = view().findChild<ChatListScreen*>()) && list->rows(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_inn"_s) >= 0; }, 10000));
    // The first start's question about AI features stands aside.
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // The settings from the row's hold menu.
    list->list()->layoutNow();
    const QPoint row =
        list->list()->rowRect(list->rows()->model().indexOf(u"chat-row-chat_inn"_s)).center().toPoint();
    QTest::mouseClick(list->list()->viewport(), Qt::RightButton, {}, row);
    QPushButton* entry = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (entry = shownIn<QPushButton>(&view(), u"chat-hold-settings"_s)) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = view().findChild<ChatSettingsScreen*>()) && page->isVisible(); }));
    spinUntil([] { return false; }, 400);  // the page's entrance

    // Rename in the edit sheet.
    page->content()->selectMore(MoreAction::edit);
    EditChatSheet* sheet = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (sheet = view().findChild<EditChatSheet*>()) && sheet->isVisible(); }));
    sheet->titleField()->lineEdit()->selectAll();
    QTest::keyClicks(sheet->titleField()->lineEdit(), u"The Lantern Inn"_s);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->currentChat().title == u"The Lantern Inn"_s; }, 5000));

    // Empty the story and save.
    auto* about = page->findChild<CollapsibleSection*>(u"chat-settings-about-story"_s);
    ASSERT_NE(about, nullptr);
    QTest::mouseClick(about->header(), Qt::LeftButton);
    auto* story = page->findChild<BackgroundStorySection*>(u"chat-settings-background-story"_s);
    ASSERT_TRUE(spinUntil([&] { return story->field()->isVisible(); }));
    story->field()->setFocus();
    story->field()->selectAll();
    QTest::keyClick(story->field(), Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return story->saveButton()->isVisible(); }));
    QTest::mouseClick(story->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->currentChat().background.value_or(QString()).size(); }, 5000));

    // Narration for everyone off.
    auto* narrator = page->findChild<ZtSwitch*>(u"chat-settings-narrator-everyone-switch"_s);
    ASSERT_NE(narrator, nullptr);
    ASSERT_TRUE(narrator->isChecked());
    QTest::mouseClick(narrator, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->currentChat().narratorForEveryone; }, 5000));

    // Back.
    auto* back = page->findChild<QWidget*>(u"page-back"_s);
    ASSERT_NE(back, nullptr);
    const QPointer<Route> route(Route::of(page));
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !route || !route->isActive(); }));

    const QJsonObject held = chats[u"chat_inn"_s];
    EXPECT_EQ(held.value("title"_L1).toString(), u"The Lantern Inn"_s);
    EXPECT_EQ(held.value("background"_L1).toString(), QString());
    EXPECT_FALSE(held.value("settings"_L1).toObject().value("narrator_for_everyone"_L1).toBool(true));
    ASSERT_TRUE(spinUntil([&] {
        for (const Chat& chat : app()->chatsBloc().state().chats) {
            if (chat.id == u"chat_inn"_s) {
                return chat.title == u"The Lantern Inn"_s && !chat.narratorForEveryone;
            }
        }
        return false;
    }));
}

}  // namespace
}  // namespace zt
