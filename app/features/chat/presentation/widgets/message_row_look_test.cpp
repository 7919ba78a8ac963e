// Renders a fixture chat of every message row kind (another's and own; sending, failed and read;
// a jumbo line; stickers inline and alone; a GIF, an image, files, a voice note and a video; a link
// card; reactions; a reply; a mention of the reader; event lines and a run of joins; the safety card;
// a dice roll and a coin flip) at 600 and 1300 px in the light and the dark theme, with and without a
// chat background behind the list, for looking at. Each picture is checked for the colours it must
// show; with ZT_LOOK_DIR set they are also written there as PNG files.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The emoji lookup in the test resolves this id alone. `kMissing` has the same shape but gets no
// address, so a line that carries both shows a custom emoji that is found beside one that is not.
const QString kKnown = u"11111111-2222-4333-8444-555555555555"_s;
const QString kMissing = u"99999999-2222-4333-8444-555555555555"_s;

// Does nothing unless the variable is set, so an ordinary run leaves no files behind. `mkpath`
// also creates missing parent folders and accepts a folder that already exists.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Counts exact matches only: a pixel blended at an antialiased edge or under a shadow does not
// count, so the result measures flat fill. `rgb()` reports opaque alpha on both sides, which keeps
// transparency out of the comparison.
int countOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return n;
}

// A picture for every address: a diagonal of two colours, so its place is plain to see.
QImage pictureFor(const QString& url) {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    // Both hues come from the one hash, so an address keeps its colours throughout a run. With h =
    // 1000 the first hue is 1000 % 360 = 280 and the second is 1000 / 7 = 142. Being unsigned, h
    // keeps both within the 0 to 359 that `fromHsv` takes.
    const uint h = qHash(url);
    QPainter p(&image);
    QLinearGradient g(0, 0, 256, 256);
    g.setColorAt(0, QColor::fromHsv(int(h % 360), 150, 230));
    g.setColorAt(1, QColor::fromHsv(int((h / 7) % 360), 200, 120));
    p.fillRect(image.rect(), g);
    return image;
}

// The user id doubles as the username. The status and the optional parts stay at their defaults,
// and callers set what their row needs afterwards.
Message line(const QString& id, const QString& user, const QDateTime& at, const QString& text,
             MessageType type = MessageType::ic) {
    Message m;
    m.messageId = id;
    m.chatId = u"chat"_s;
    m.userId = user;
    m.username = user;
    m.content = text;
    m.messageType = type;
    m.createdAt = at;
    return m;
}

Attachment attachment(AttachmentType type, const QString& id, std::optional<int> w = {},
                      std::optional<int> h = {}) {
    Attachment a;
    a.type = type;
    a.id = id;
    a.url = u"https://cdn.example.com/"_s + id;
    a.width = w;
    a.height = h;
    a.fileName = id + u".pdf"_s;
    a.fileSize = 1536000;
    return a;
}

// Messages run oldest first, one minute apart, from `today` to 14 minutes later. Ids and user
// names are referred to elsewhere: the reply names message "a", and the test's participants, roles
// and receipts use the same user ids.
QList<Message> fixture(const QDateTime& today) {
    QList<Message> out;
    auto at = [&](int minutes) { return today.addSecs(minutes * 60); };
    Message joined = line(u"j1"_s, u"sela"_s, at(0), {}, MessageType::system);
    joined.chatEvent = ChatEvent{};
    joined.chatEvent->kind = ChatEventKind::memberJoined;
    joined.chatEvent->targetName = u"sela"_s;
    out.append(joined);
    Message joined2 = joined;
    joined2.messageId = u"j2"_s;
    // `emplace` returns a reference to the new username, so this one statement sets both fields.
    // The rest of the copy stays a join event, which makes two joins in a row.
    joined2.userId = joined2.username.emplace(u"tobin"_s);
    joined2.chatEvent->targetName = u"tobin"_s;
    joined2.createdAt = at(1);
    out.append(joined2);

    Message mention = line(u"a"_s, u"sela"_s, at(2), u"_looks at @me_ and points to www.example.com/road."_s);
    // The mention's id equals the `me` of the view's config, which is what makes the reader the
    // one mentioned.
    Mention m;
    m.id = u"me"_s;
    m.name = u"me"_s;
    mention.mentions = {m};
    mention.reactions.insert(u"sela"_s, {u"👍"_s});
    // The thumb now has two users behind it, one of them the reader, while the custom emoji has
    // the reader alone.
    mention.reactions.insert(u"me"_s, {u"👍"_s, u":e:"_s + kKnown + u":"_s});
    out.append(mention);

    Message reply = line(u"b"_s, u"me"_s, at(3), u"Then we go at night. <b>Not</b> in the heat."_s);
    reply.replyToMessageId = u"a"_s;
    out.append(reply);

    out.append(line(u"c"_s, u"me"_s, at(4), u"🔥🔥 :e:"_s + kKnown + u":"_s));  // jumbo
    Message sticker = line(u"d"_s, u"tobin"_s, at(5), u"look at this"_s, MessageType::ooc);
    sticker.attachments = {attachment(AttachmentType::sticker, u"st1"_s, 100, 200)};
    out.append(sticker);
    Message stickerAlone = line(u"e"_s, u"tobin"_s, at(6), {}, MessageType::ooc);
    // No size is given here, unlike the 100 by 200 sticker above, and there is no text to share
    // the row with.
    stickerAlone.attachments = {attachment(AttachmentType::sticker, u"st2"_s)};
    out.append(stickerAlone);
    Message media = line(u"f"_s, u"sela"_s, at(7), u"The map and my notes, and what the guide said:"_s);
    media.attachments = {
        attachment(AttachmentType::image, u"img1"_s), attachment(AttachmentType::file, u"notes"_s),
        attachment(AttachmentType::audio, u"voice1"_s), attachment(AttachmentType::video, u"vid1"_s)};
    out.append(media);
    Message gif = line(u"g"_s, u"me"_s, at(8), {});
    gif.attachments = {attachment(AttachmentType::gif, u"gif1"_s, 200, 150)};
    out.append(gif);
    Message emojiText = line(u"h"_s, u"oren"_s, at(9),
                             u"The wind :e:"_s + kKnown + u": drops and :e:"_s + kMissing + u": turns."_s,
                             MessageType::narrator);
    out.append(emojiText);
    Message scam = line(u"i"_s, u"stranger"_s, at(10), u"I can send you money, just pay the fee first."_s,
                        MessageType::ooc);
    // Set by hand: nothing here derives the warning from the wording.
    scam.safetyWarning = SafetyWarning::money;
    out.append(scam);
    Message dice = line(u"k"_s, u"tobin"_s, at(11), u"rolls"_s);
    dice.diceRoll = DiceRoll{};
    dice.diceRoll->notation = u"2d6+1"_s;
    // The parts agree with the total set below: 4 + 5 + 1 = 10.
    dice.diceRoll->dice = {DieResult{6, 4}, DieResult{6, 5}};
    dice.diceRoll->modifier = 1;
    dice.diceRoll->total = 10;
    dice.diceRoll->label = u"Climb"_s;
    out.append(dice);
    Message coin = line(u"l"_s, u"me"_s, at(12), u"flips"_s);
    // The result stays at its default, which the accessible name checked at the end of the test
    // reads as Heads.
    coin.coinFlip = CoinFlip{};
    coin.coinFlip->label = u"Who keeps watch"_s;
    out.append(coin);
    Message failed = line(u"n"_s, u"me"_s, at(13), u"This one did not go out."_s);
    failed.status = MessageStatus::failed;
    failed.messageId = u"temp_n"_s;
    out.append(failed);
    Message sending = line(u"o"_s, u"me"_s, at(14), u"And this one is on its way https://example.com"_s);
    sending.status = MessageStatus::sending;
    sending.messageId = u"temp_o"_s;
    out.append(sending);
    return out;
}

struct Look {
    const char* theme;
    int width;
    bool background;
};

class MessageRowLookTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        // A failed assertion in `SetUp` keeps the test body from running, so a missing theme file
        // is reported by its path.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        host_ = std::make_unique<QWidget>();
        ThemeScope::install(host_.get(), theme_);
        // The language matters to the result: the accessible name is compared with English text.
        new LocalizationScope(u"en", host_.get());
        host_->resize(GetParam().width, 2700);
        if (GetParam().background) {
            // A chat background behind a see-through list.
            QPalette palette = host_->palette();
            // The square picture is stretched to exactly the host's size, so the brush does not
            // repeat inside it.
            palette.setBrush(QPalette::Window,
                             QBrush(pictureFor(u"background"_s).scaled(GetParam().width, 2700)));
            host_->setPalette(palette);
            host_->setAutoFillBackground(true);
        }
        clock_.advance(1000);
    }
    void TearDown() override {
        ThemeScope::install(host_.get(), nullptr);
        // Deletes the view along with its host while `clock_` and `pictures_` are still alive; the
        // view was given the one by reference and reaches the other through a callback.
        host_.reset();
    }

    async::FakeClock clock_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<QWidget> host_;
    QHash<QString, QImage> pictures_;
};

TEST_P(MessageRowLookTest, EveryRowKind) {
    MessageListView::Config config;
    config.me = u"me"_s;
    config.chatId = u"chat"_s;
    config.rowSources.emojiUrl = [](const QString& id) -> std::optional<QString> {
        if (id == kKnown)
            return u"https://cdn.example.com/emoji/"_s + id;
        return std::nullopt;
    };
    config.rowSources.emojiFailed = [](const QString&) { return false; };
    // Makes the picture on first request, so no row is left waiting for one, and ignores the size
    // asked for. The pointer leads into `pictures_`, which keeps ownership; QHash guarantees it
    // only until the hash is next changed.
    config.rowSources.picture = [this](const QString& url, int) -> const QImage* {
        auto it = pictures_.find(url);
        if (it == pictures_.end())
            it = pictures_.insert(url, pictureFor(url));
        return &*it;
    };
    config.rowSources.characterName = [](const QString&) { return std::optional<QString>(); };
    // Tobin holds a role: his own name carries its tag.
    ChatRolesStore roles(std::make_shared<NoRolesApi>());
    Chat chat;
    chat.id = u"chat"_s;
    new ChatRolesScope(host_.get(), chat, &roles);
    ChatRole keeper;
    keeper.id = u"r-keeper"_s;
    keeper.name = u"Innkeeper"_s;
    keeper.color = 0xFFB5651Du;
    // Puts the roles straight into the store. The chat id, the user id and the role id must match
    // those used above, or the tag has nothing to attach to.
    roles.watch(u"chat"_s).setValue(ChatRoles(QMap<QString, QStringList>{{u"tobin"_s, {u"r-keeper"_s}}},
                                              u"me"_s, QList<ChatRole>{keeper}));
    auto* view = new MessageListView(config, clock_, host_.get());
    view->resize(host_->size());
    // The view, the list and its viewport each have to stop filling their background, or the
    // host's picture would be covered.
    if (GetParam().background) {
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->list().viewport()->setAutoFillBackground(false);
        view->list().setAutoFillBackground(false);
    }
    host_->show();
    // An hour back, so even the last message, 14 minutes on, is not in the future.
    const QDateTime today = QDateTime::currentDateTime().addSecs(-3600);
    MessagesState state;
    state.status = MessagesStatus::success;
    state.messages = fixture(today);
    ChatParticipant me, sela, tobin;
    me.userId = u"me"_s;
    me.username = u"me"_s;
    sela.userId = u"sela"_s;
    sela.username = u"Sela"_s;
    tobin.userId = u"tobin"_s;
    tobin.username = u"Tobin"_s;
    // The senders "oren" and "stranger" are left out on purpose of no entry here. The receipts
    // below fall at 210 s, after the reply at 180 s and before the jumbo line at 240 s.
    state.participants = {{u"me"_s, me}, {u"sela"_s, sela}, {u"tobin"_s, tobin}};
    // Everyone read the reply, nobody the jumbo line.
    state.readReceipts = {{u"sela"_s, today.addSecs(3 * 60 + 30).toMSecsSinceEpoch()},
                          {u"tobin"_s, today.addSecs(3 * 60 + 30).toMSecsSinceEpoch()}};
    view->setState(state);
    // Layout and paint are forced here, without waiting for the event loop, and time moves only
    // when the fake clock is advanced.
    view->list().layoutNow();
    view->list().viewport()->repaint();
    clock_.advance(1000);
    view->list().viewport()->repaint();
    // The picture is thrown away: this grab is made for its painting, which starts the dice's
    // fade.
    host_->grab();
    clock_.advance(1000);  // the dice, first painted by that grab, have faded in
    const QImage image = host_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    keep(image, u"message_rows_"_s + QLatin1String(GetParam().theme) + u"_"_s +
                    QString::number(GetParam().width) +
                    (GetParam().background ? u"_background"_s : QString()));
    const ZtTokens& tokens = *theme_->tokens;
    // The thresholds only show that a fill is there: 2000 pixels is a patch of 50 by 40.
    EXPECT_GT(countOf(image, tokens.colors.primaryContainer), 2000);  // own bubbles
    EXPECT_GT(countOf(image, tokens.colors.bubbleOoc), 500);
    EXPECT_GT(countOf(image, tokens.colors.bubbleNarrator), 500);

    // The coin flip is one node for assistive technology, inside its message's item.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view->list());
    ASSERT_TRUE(list);
    QStringList pictures;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        for (int j = 0; row && j < row->childCount(); ++j) {
            if (row->child(j)->role() == QAccessible::Graphic)
                pictures.append(row->child(j)->text(QAccessible::Name));
        }
    }
    // Comparing the whole list also fails the test if any other child of a row takes the Graphic
    // role, or if the coin appears twice.
    EXPECT_EQ(pictures, QStringList{u"Coin flip: Heads, Who keeps watch"_s});
}

INSTANTIATE_TEST_SUITE_P(Themes, MessageRowLookTest,
                         ::testing::Values(Look{"zantux", 600, false}, Look{"zantux", 1300, false},
                                           Look{"zantux_dark", 600, false}, Look{"zantux_dark", 1300, false},
                                           Look{"zantux", 600, true}, Look{"zantux_dark", 1300, true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, hence the suffix: zantux_600 and
                             // zantux_600_background differ by nothing else.
                             return std::string(info.param.theme) + "_" + std::to_string(info.param.width) +
                                    (info.param.background ? "_background" : "");
                         });

}  // namespace
}  // namespace zt
