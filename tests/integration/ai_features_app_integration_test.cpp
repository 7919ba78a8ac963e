// The AI features of the whole application against the stand-in, in a real window: a question asked on
// a chat's questions screen, its answer arriving in chunks over the socket and shown again after the
// screen is reopened (read back from the questions store); and an own key added on the character model
// screen through the own-key sheet, after which the screen marks it in use, while no log line carries
// the key.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/ai_features/ai_services.h"
#include "core/content_filter/content_filter_service.h"
#include "core/navigation/navigator.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"
#include "features/chat/presentation/ai_qa/ai_qa_screen.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/profile/presentation/character_model_screen.h"
#include "features/profile/presentation/own_key_sheet.h"
#include "libs/async/log_capture_for_tests.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/realtime_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class AiFeaturesAppTest : public zt::testing::WholeAppTest {
protected:
    // An adult who chose AI features, answered the content filter and allowed the outside AI service.
    void prepareAdult() {
        service_.state<fake::ProfilePreferencesState>().documents[user_->sub] = QJsonObject{
            {"ai_features"_L1, true}, {"content_filter"_L1, true}, {"birthdate"_L1, u"1990-01-01"_s}};
        preferences_->setBool(AiConsent::keyFor(user_->sub), true);
    }
    void seedOwnChat() {
        fake::ChatsState& chats = service_.state<fake::ChatsState>();
        QJsonObject row = fake::chats::newChat(chats, user_->sub, u"Night Watch"_s, 1'700'000'000);
        chatId_ = row.value("chat_id"_L1).toString();
        chats.chats[chatId_] = row;
    }
    bool start() {
        signInEarlier();
        prepareAdult();
        seedOwnChat();
        startApp();
        if (!app()) {
            return false;
        }
        view().resize(1000, 760);
        view().show();
        return spinUntil(
            [&] {
                for (const Chat& chat : app()->chatsBloc().state().chats) {
                    if (chat.id == chatId_) {
                        return true;
                    }
                }
                return false;
            },
            15000);
    }
    Navigator* root() { return view().findChild<Navigator*>(); }
    template <typename T>
    T* shown() {
        for (T* w : view().findChildren<T*>()) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    static QStringList texts(AiQaScreen& screen) {
        QStringList out;
        for (const PaintedRow& row : screen.list().model()->rows()) {
            if (const auto* turn = dynamic_cast<const AiQaTurnRow*>(row.data.get())) {
                out.append(turn->text);
            }
        }
        return out;
    }

    QString chatId_;
};

TEST_F(AiFeaturesAppTest, AQuestionsAnswerArrivesInChunksAndIsThereAfterReopening) {
    ASSERT_TRUE(start()) << "the start failed";
    fake::RealtimeState& realtime = service_.state<fake::RealtimeState>();
    realtime.aiChunks = {u"The keeper "_s, u"relit "_s, u"the lamp."_s};
    realtime.aiChunkIntervalMs = 40;

    openAiQaScreen(root(), chatId_, u"Night Watch"_s);
    AiQaScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (screen = shown<AiQaScreen>()) != nullptr; }, 10000));
    // The account's AI choice and age are read from the service first.
    ContentFilterService& filter = locator::locator().get<ContentFilterService>();
    ASSERT_TRUE(spinUntil([&] { return filter.synced() && filter.age() && aiFeaturesOn(); }, 10000));
    // Every answer text the screen's state holder publishes: on a busy machine the chunks may come
    // in faster than the list is redrawn, so the growth is read from the states, not the rows.
    QStringList answers;
    QObject::connect(&screen->bloc(), &bloc::BlocBase::stateChanged, screen, [&answers, screen] {
        if (const auto* state = std::get_if<AiQaConversationState>(&screen->bloc().state())) {
            if (!state->messages.isEmpty() && state->messages.last().role == u"assistant"_s &&
                (answers.isEmpty() || answers.last() != state->messages.last().content)) {
                answers.append(state->messages.last().content);
            }
        }
    });
    screen->field().setPlainText(u"What happened recently?"_s);
    QTest::keyClick(&screen->field(), Qt::Key_Return);

    // The answer grows chunk by chunk before it is complete.
    ASSERT_TRUE(spinUntil([&] { return texts(*screen).contains(u"The keeper relit the lamp."_s); }, 10000));
    EXPECT_TRUE(answers.contains(u"The keeper "_s) || answers.contains(u"The keeper relit "_s))
        << answers.join(u" | "_s).toStdString();
    ASSERT_TRUE(
        spinUntil([&] { return !std::get<AiQaConversationState>(screen->bloc().state()).isLoading; }, 10000));
    EXPECT_EQ(texts(*screen), (QStringList{u"What happened recently?"_s, u"The keeper relit the lamp."_s}));

    root()->pop();
    ASSERT_TRUE(spinUntil([&] { return shown<AiQaScreen>() == nullptr; }, 10000));
    openAiQaScreen(root(), chatId_, u"Night Watch"_s);
    ASSERT_TRUE(spinUntil(
        [&] {
            screen = shown<AiQaScreen>();
            return screen && texts(*screen).contains(u"The keeper relit the lamp."_s);
        },
        10000));
}

TEST_F(AiFeaturesAppTest, AnOwnKeyAddedIsMarkedInUseAndWrittenNowhere) {
    const QString key = u"sk-e2e-secret-7781"_s;
    QLoggingCategory::setFilterRules(u"*.debug=true"_s);
    async::testing::LogCapture logs;
    ASSERT_TRUE(start()) << "the start failed";
    ModelSettingsService& settings = locator::locator().get<ModelSettingsService>();
    ASSERT_TRUE(spinUntil([&] { return !settings.settings().value().providers.isEmpty(); }, 10000));

    CharacterModelScreen::open(root());
    CharacterModelScreen* screen = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (screen = shown<CharacterModelScreen>()) && !screen->busy(); }, 10000));
    ASSERT_NE(screen->addKeyButton(), nullptr);
    screen->addKeyButton()->click();
    OwnKeySheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = shown<OwnKeySheet>()) != nullptr; }, 10000));
    QTest::keyClicks(sheet->keyField(), key);
    sheet->saveButton()->click();

    ASSERT_TRUE(
        spinUntil([&] { return screen->note(u"character_model_own_key_in_use"_s) != nullptr; }, 10000));
    EXPECT_FALSE(screen->row(QString())->isEnabled());
    EXPECT_EQ(screen->keyRowSubtitle()->text(), u"gpt-4o-mini · Key …7781"_s);
    ASSERT_TRUE(spinUntil([&] { return shown<OwnKeySheet>() == nullptr; }, 10000));
    EXPECT_EQ(logs.count(QtDebugMsg, key), 0);
    preferences_->flush();
    QFile stored(preferences_->filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains(key.toUtf8()));
}

}  // namespace
}  // namespace zt
