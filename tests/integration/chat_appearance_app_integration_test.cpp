// The appearance group and the chat summary in the whole application against the stand-in, in a real
// window: in an owned chat's settings two background pictures are picked in the file dialog and
// uploaded, the second is made active and the opacity set; back in the chat a summary is generated,
// streams in and appears in the summary history. The stand-in holds every change.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/content_filter/content_filter_service.h"
#include "core/navigation/navigator.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/settings/chat_appearance_section.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/presentation/settings/picture_sheets.h"
#include "features/chat/presentation/summary/chat_summary_sheet.h"
#include "features/chat/presentation/summary/summary_history_screen.h"
#include "features/chat/presentation/summary/summary_views.h"
#include "features/home/main_navigation_screen.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Follows one long path through a seeded chat: it is opened from the list, its settings are
// changed, and its conversation is summarised. Changes to the settings are read back on both
// sides, from the page's currentChat() and from the service's stored record through row(). The
// steps build on one another: choosing the second background needs both uploads, and the history
// needs the finished summary. seed() fills the fake service and the local preferences and has to
// run before startApp(), so that the application finds all of it at its start.
class ChatAppearanceAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        // Ten minutes back. The message below is set 60 seconds later, so chat and message both
        // lie in the past and in the right order.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        // The record has to agree with itself and with the message state: the signed-in user is
        // both creator and owner, and message_count is 1 for the one message stored below.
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
        // An adult who chose AI features and allowed the outside AI service.
        service_.state<fake::ProfilePreferencesState>().documents[user_->sub] = QJsonObject{
            {"ai_features"_L1, true}, {"content_filter"_L1, true}, {"birthdate"_L1, u"1990-01-01"_s}};
        // The consent is kept in the local preferences under a key for this user, apart from the
        // profile document on the service, so both have to be seeded.
        preferences_->setBool(AiConsent::keyFor(user_->sub), true);
        fake::RealtimeState& realtime = service_.state<fake::RealtimeState>();
        // The pieces are joined as they stand, so the spaces and blank line at their ends are part
        // of the expected text: "The crew " and "reached " and "the harbour." make one sentence.
        realtime.aiChunks = {u"## Where we are\n\n"_s, u"The crew "_s, u"reached "_s, u"the harbour."_s};
        // The gap between the pieces keeps the streaming view up long enough for a polling wait to
        // see it. Sent all at once, the summary could be finished before the first look.
        realtime.aiChunkIntervalMs = 150;
        // With an estimate of zero the summary does not depend on a credit balance, which is not
        // seeded here.
        realtime.estimate.insert(u"creditsNeeded"_s, 0);
    }
    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }
    // Returns the first visible match, or null. A page that is hidden but still in the widget tree
    // does not count, so the same call serves to wait for a screen to close. The default name is a
    // null string, which findChildren takes as any name.
    template <typename T>
    T* shown(const QString& name = {}) {
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // Looks the record up on each call, so a poll sees what the service holds at that moment.
    const QJsonObject& row() { return service_.state<fake::ChatsState>().chats[u"c1"_s]; }
    // Picks `files` in the file dialog that the add button opens.
    void pickInDialog(const QStringList& files) {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                // The dialog may be a window of its own or a child of the application's window, so
                // both places are searched.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                        dialog = d;
                    }
                }
                for (QFileDialog* d : view().window()->findChildren<QFileDialog*>()) {
                    if (d->isVisible()) {
                        dialog = d;
                    }
                }
                return dialog != nullptr;
            },
            5000));
        // The directory comes first, because the names selected below carry no path.
        dialog->setDirectory(QFileInfo(files.first()).absolutePath());
        QStringList names;
        for (const QString& f : files) {
            // Several files are passed as one string of quoted names, here "dawn.png" "dusk.png"
            // with a space between, the form the dialog's name field reads as a multiple
            // selection.
            names.append(u'"' + QFileInfo(f).fileName() + u'"');
        }
        dialog->selectFile(names.join(u' '));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    }
    QString picture(const QString& name, QColor colour) {
        QImage image(300, 500, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files_.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Removed with its files when the fixture is destroyed, which is after the test body, so the
    // pictures exist for as long as the upload may read them.
    QTemporaryDir files_;
};

TEST_F(ChatAppearanceAppTest, TwoBackgroundsTheActiveOneAndTheOpacityThenASummaryInTheHistory) {
    seed();
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1300, 860);
    view().show();
    ChatsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    PaintedList* rows = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The tab may hold more than one painted list, and some may have no model yet; the
            // right one is the list whose model knows the seeded chat's row.
            for (PaintedList* l : tab->list()->findChildren<PaintedList*>()) {
                if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0) {
                    rows = l;
                }
            }
            return rows != nullptr;
        },
        10000));
    // The first start's questions stand aside.
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(tab)) {
        // Stops at a page or at the last route, so only what stands over the tab is popped and the
        // tab itself stays.
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint());
    // The screen can exist before its messages bloc does, and later steps use that bloc, so both
    // are waited for.
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->messagesBloc(); }, 10000));

    // The settings, the "Thumbnail and backgrounds" section opened.
    screen()->menuSelected(u"settings"_s);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = shown<ChatSettingsScreen>()) != nullptr; }, 10000));
    spinUntil([] { return false; }, 400);
    auto* section = page->findChild<CollapsibleSection*>(u"chat-settings-cover-backgrounds"_s);
    ASSERT_NE(section, nullptr);
    QTest::mouseClick(section->header(), Qt::LeftButton);
    auto* content = page->findChild<AppearanceSectionContent*>(u"chat-appearance-content"_s);
    ASSERT_NE(content, nullptr);
    // findChild also returns hidden widgets, so having the content proves nothing about the
    // section; the tile being visible shows that it has opened.
    ASSERT_TRUE(spinUntil([&] { return content->backgroundTile()->isVisible(); }));

    // Two pictures added and uploaded.
    QTest::mouseClick(content->backgroundTile()->box(), Qt::LeftButton);
    BackgroundModalSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = shown<BackgroundModalSheet>()) != nullptr; }, 5000));
    ASSERT_NE(sheet->addButton(), nullptr);
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    pickInDialog({picture(u"dawn.png"_s, QColor(240, 180, 90)), picture(u"dusk.png"_s, QColor(60, 40, 120))});
    // Picking only collects the pictures in the sheet. They are sent by the upload button, and the
    // chat has its two backgrounds only after that.
    ASSERT_TRUE(spinUntil([&] { return sheet->newImages().size() == 2; }, 10000));
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->currentChat().backgroundImages.size() == 2; }, 10000));
    EXPECT_EQ(row().value("background_images"_L1).toArray().size(), 2);

    // The second made active from the sheet.
    content = page->findChild<AppearanceSectionContent*>(u"chat-appearance-content"_s);
    // The first sheet must be gone before the tile is clicked again, or the next wait could find
    // the closing sheet instead of the new one.
    ASSERT_TRUE(spinUntil([&] { return shown<BackgroundModalSheet>() == nullptr; }, 5000));
    QTest::mouseClick(content->backgroundTile()->box(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return (sheet = shown<BackgroundModalSheet>()) != nullptr; }, 5000));
    // The tiles count from zero, so tile 1 is the second picture and matches the index 1 expected
    // below.
    QWidget* second = sheet->findChild<QWidget*>(u"background-tile-1"_s);
    ASSERT_TRUE(spinUntil([&] { return second && second->isVisible(); }));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, second->height() / 2));
    ASSERT_TRUE(spinUntil([&] { return page->currentChat().selectedBackgroundIndex == 1; }, 10000));
    EXPECT_EQ(row().value("selected_background_index"_L1).toInt(), 1);

    // The opacity at 60 %.
    ASSERT_TRUE(spinUntil([&] {
        // Fetched again on each poll, since the section's content may be rebuilt when the chat
        // changes and an older pointer might not be the one shown.
        content = page->findChild<AppearanceSectionContent*>(u"chat-appearance-content"_s);
        return content && content->slider() && content->slider()->isVisible();
    }));
    content->moveSlider(0.6);
    ASSERT_TRUE(spinUntil(
        [&] {
            // Until the setting is stored, the missing value reads as 0, the difference is 0.6 and
            // the wait goes on. The small tolerance avoids an exact comparison of floating-point
            // numbers.
            return std::abs(row().value("settings"_L1).toObject().value("background_opacity"_L1).toDouble() -
                            0.6) < 1e-9;
        },
        10000));
    // The stored value and the page's own chat are updated separately, so each gets its own wait.
    ASSERT_TRUE(spinUntil([&] { return std::abs(page->currentChat().backgroundOpacity - 0.6) < 1e-9; }));

    // Back in the chat, a summary streams in and joins the history.
    page->close();
    ASSERT_TRUE(spinUntil([&] { return shown<ChatSettingsScreen>() == nullptr; }, 5000));
    ASSERT_TRUE(spinUntil(
        [&] {
            // The summary is made from the conversation, so the chat must have its message loaded
            // before the sheet is opened.
            const auto& state = screen()->messagesBloc()->state();
            return !state.messages.isEmpty();
        },
        10000));
    // The account's AI choice and age are read from the service first.
    ContentFilterService& filter = locator::locator().get<ContentFilterService>();
    // All three are needed: the preferences synced, an age known from the birthdate, and AI
    // features on. They come from the document that seed() wrote.
    ASSERT_TRUE(spinUntil([&] { return filter.synced() && filter.age() && aiFeaturesOn(); }, 10000));
    screen()->menuSelected(u"summary"_s);
    ChatSummaryBottomSheet* summary = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (summary = shown<ChatSummaryBottomSheet>()) != nullptr; }, 5000));
    ASSERT_TRUE(
        spinUntil([&] { return summary->generateButton() && summary->generateButton()->isEnabled(); }, 5000));
    QTest::mouseClick(summary->generateButton(), Qt::LeftButton);
    // Has to be awaited before the loaded view, as the streaming view is only there while pieces
    // are still arriving.
    ASSERT_TRUE(spinUntil([&] { return summary->view() == ChatSummaryBottomSheet::View::streaming; }, 10000));
    EXPECT_NE(summary->cursor(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return summary->view() == ChatSummaryBottomSheet::View::loaded; }, 10000));
    // The exact text shows that the four pieces were joined in order, with none lost or doubled.
    EXPECT_EQ(summary->summaryText()->markdown(), u"## Where we are\n\nThe crew reached the harbour."_s);

    QPushButton* history = summary->findChild<QPushButton*>(u"chat-summary-history"_s);
    ASSERT_NE(history, nullptr);
    QTest::mouseClick(history, Qt::LeftButton);
    SummaryHistoryScreen* past = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (past = shown<SummaryHistoryScreen>()) != nullptr; }, 5000));
    // std::get below throws if the variant holds another state, so the loaded state is waited for
    // first.
    ASSERT_TRUE(
        spinUntil([&] { return std::holds_alternative<SummaryHistoryLoaded>(past->cubit().state()); }, 5000));
    const auto& records = std::get<SummaryHistoryLoaded>(past->cubit().state()).records;
    ASSERT_EQ(records.size(), 1);
    // The history must hold the same text that was streamed, down to the heading and the blank
    // line.
    EXPECT_EQ(records[0].summary, u"## Where we are\n\nThe crew reached the harbour."_s);
    EXPECT_NE(past->clearAllButton(), nullptr);
}

}  // namespace
}  // namespace zt
