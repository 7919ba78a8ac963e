// Renders the conversation's motion pieces in the light and the dark theme, for looking at: typing rows
// (a person, a person writing as a character, an AI character), a bubble growing out of a typing bubble
// at six moments, and a sent bubble half way through its flight above the composer. Each picture is
// checked for the colours it must show; with ZT_LOOK_DIR set they are also written there as PNG files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QWidget>

#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/motion/bubble_reveal.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/message_entrance.h"
#include "features/chat/presentation/motion/send_flight_layer.h"
#include "features/chat/presentation/widgets/typing_footer.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// If the file cannot be opened, the EXPECT records a failure but the function goes on: readAll()
// yields nothing and the tokens are built from an empty JSON object.
ZtTokens themeTokens(const QString& id) {
    QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + id + u".json"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return ZtTokens::fromSpec(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
}

// With ZT_LOOK_DIR unset or empty, nothing is written and the colour checks are all that is left
// of a run.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Looks for a single pixel whose red, green and blue match exactly; rgb() leaves alpha out.
// Blended edge pixels do not count, so the area should hold some flat colour. QRect's right() and
// bottom() are the last pixels inside it, hence the <=. The area must lie within the image.
bool shows(const QImage& image, const QColor& colour, const QRect& area) {
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// The parameter serves twice, as the base name of the theme file and as the suffix of the picture
// names, so the two themes never overwrite each other's pictures.
class MotionLookTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { tokens_ = themeTokens(QString::fromLatin1(GetParam())); }

    QString name(const QString& what) const { return what + u"_"_s + QString::fromLatin1(GetParam()); }

    async::FakeClock clock_;
    ZtTokens tokens_;
};

TEST_P(MotionLookTest, TypingRows) {
    ChatMotion motion(clock_);
    // Bob types as himself, Amy as her knight, and the sage (an AI character) answers.
    motion.setPeopleTyping({{u"bob"_s, u"Bob"_s}}, {}, u"me"_s);
    // The 10 ms steps let Bob, Amy and the sage start typing at three different moments.
    clock_.advance(10);
    motion.setPeopleTyping({{u"bob"_s, u"Bob"_s}, {u"amy"_s, u"Amy"_s}}, {{u"amy"_s, u"knight"_s}}, u"me"_s);
    clock_.advance(10);
    motion.setAiTyping(u"sage"_s, true);

    TypistSources sources;
    sources.characters = {ChatCharacter{u"knight"_s, u"amy"_s, false, {}, false, std::nullopt},
                          ChatCharacter{u"sage"_s, u"owner"_s, true, {}, true, std::nullopt}};
    // Any id but the knight's gets the sage's name. QImage() is a null image, so both characters
    // come without a picture.
    sources.character = [](const QString& id) -> std::optional<TypistCharacter> {
        return TypistCharacter{id == u"knight"_s ? u"Sir Ash"_s : u"The Sage"_s, QImage()};
    };
    // The callback keeps a reference to sources, so sources has to be declared before kind in
    // order to outlive it.
    TypingFooterKind kind(
        motion, [&](const TypingPresence& p, const ZtTokens& t) { return chatTypist(p, sources, t); });

    const PaintedRow row{TypingFooterKind::key(), 1, TypingFooterRow::of(motion, {})};
    RowLayoutContext layoutContext;
    layoutContext.width = 600;
    layoutContext.tokens = &tokens_;
    const auto layout = kind.layout(row, layoutContext);
    // This call gives the kind a frame before the clock moves. The 700 ms after it are longer than
    // ChatSprings::typing() (about 559 ms) and characterPop() (about 615 ms) take to settle, so
    // the height is compared with the full layout height.
    kind.shownHeight(row, *layout, clock_.monotonicMs());  // the rows' first frame
    clock_.advance(700);                                   // all popped in
    const double height = kind.shownHeight(row, *layout, clock_.monotonicMs());
    EXPECT_EQ(height, layout->height);

    const qreal dpr = 2;
    // Two device pixels per logical pixel. The extra 24 logical pixels stay as a strip of
    // background above the rows, which is why the checks below add 24 to each y.
    QImage image(QSize(600, static_cast<int>(height) + 24) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(tokens_.colors.bg);
    QPainter painter(&image);
    painter.translate(0, 24);
    RowPaintContext context;
    context.tokens = &tokens_;
    context.pixelRatio = dpr;
    context.nowMs = clock_.monotonicMs();
    context.width = 600;
    context.height = height;
    kind.paint(painter, row, *layout, context);
    painter.end();
    keep(image, name(u"typing_rows"_s));

    // Back to one pixel per logical unit, so the rectangles below can be given in layout
    // coordinates. scaled() picks existing pixels by default instead of blending them, which keeps
    // the exact colour comparison meaningful.
    const QImage plain = image.scaled(image.size() / dpr);
    // Takes the three rows as equally high: with a height of 180 they would begin at y 24, 84 and
    // 144, and each check would start 30 lower.
    const int rowHeight = static_cast<int>(height / 3);
    // A person's bubble is out of character; the AI's in character; the knight's (stepped back) too.
    EXPECT_TRUE(shows(plain, tokens_.colors.bubbleOoc, QRect(80, 24 + 30, 60, 30)));
    EXPECT_TRUE(shows(plain, tokens_.colors.bubbleIc, QRect(80, 24 + rowHeight + 30, 60, 30)));
    EXPECT_TRUE(shows(plain, tokens_.colors.bubbleIc, QRect(80, 24 + 2 * rowHeight + 30, 60, 30)));
}

TEST_P(MotionLookTest, BubbleRevealMoments) {
    const double moments[] = {0, 0.1, 0.2, 0.35, 0.58, 1};
    const QSizeF bubble(150, 64);
    // Six columns of 170 (a 150 wide bubble and a gap of 20) after a left margin of 20 make 1040
    // logical pixels; the last bubble spans x 870 to 1020.
    QImage image(QSize(6 * 170 + 20, 110) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(tokens_.colors.bg);
    QPainter painter(&image);
    for (int i = 0; i < 6; ++i) {
        const double p = moments[i];
        BubbleReveal reveal;
        reveal.fromTyping = true;
        reveal.progress = p;
        // Progress is the share of time gone, value the spring's position at that time. They
        // differ in between: at progress 0.35 the value is already about 0.81, while 0 and 1 map
        // to themselves.
        reveal.value = ChatSprings::fromTyping().transform(p);
        reveal.fromColor = tokens_.colors.bubbleOoc;
        reveal.toColor = tokens_.colors.bubbleIc;
        reveal.radius = tokens_.borderRadius(12);
        reveal.ink = tokens_.colors.bubbleInk;
        reveal.shadows = tokens_.shadowSoft();
        const QRectF box(QPointF(20 + i * 170, 20), bubble);
        reveal.paint(painter, box, [&](QPainter& p2) {
            p2.setPen(tokens_.colors.bubbleInk);
            QFont font;
            font.setPixelSize(14);
            p2.setFont(font);
            p2.fillRect(box, tokens_.colors.bubbleIc);
            p2.drawText(box.adjusted(12, 8, -12, -8), Qt::TextWordWrap, u"The door creaks open."_s);
        });
        painter.setPen(tokens_.colors.inkMuted);
        painter.drawText(QRectF(20 + i * 170, 88, 150, 20), Qt::AlignLeft, QString::number(p));
    }
    // The painter has to be finished with the image before it is saved and scaled.
    painter.end();
    keep(image, name(u"bubble_reveal"_s));
    const QImage plain = image.scaled(image.size() / 2);
    EXPECT_TRUE(shows(plain, tokens_.colors.bubbleOoc, QRect(30, 30, 40, 20)));   // the typing bubble first
    // This spot and the next are the same place in the first and last columns, 80 right of and 50
    // below the bubble's top left corner. Only a grown bubble should reach it.
    EXPECT_FALSE(shows(plain, tokens_.colors.bubbleIc, QRect(100, 70, 60, 10)));  // not grown yet
    EXPECT_TRUE(shows(plain, tokens_.colors.bubbleIc, QRect(5 * 170 + 100, 70, 60, 10)));  // fully grown
}

TEST_P(MotionLookTest, SendFlightHalfWay) {
    ChatMotion motion(clock_);
    const QDateTime t0(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    Message old;
    old.messageId = u"h1"_s;
    old.userId = u"bob"_s;
    old.createdAt = t0;
    // The history is observed on its own first, so the second call differs from it by exactly one
    // message, written by the user passed as "me".
    motion.observe({old}, u"me"_s);
    Message sent = old;
    sent.messageId = u"temp_1"_s;
    sent.userId = u"me"_s;
    sent.content = u"On my way!"_s;
    sent.createdAt = t0.addSecs(2);
    motion.observe({old, sent}, u"me"_s);

    QWidget body;
    body.resize(600, 360);
    body.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, tokens_.colors.bg);
    body.setPalette(palette);
    auto* listArea = new QWidget(&body);
    listArea->setGeometry(0, 0, 600, 290);
    auto* composer = new QWidget(&body);
    composer->setGeometry(0, 290, 600, 70);
    composer->setAutoFillBackground(true);
    QPalette composerPalette;
    composerPalette.setColor(QPalette::Window, tokens_.colors.surfaceMuted);
    composer->setPalette(composerPalette);
    // The body owns the layer as its parent. The motion is declared before the body, so it
    // outlives the layer that listens to it.
    new SendFlightLayer(motion, &body);

    const QSizeF bubble(160, 44);
    // Declared after the body, so it is destroyed before the list area it is laid out in.
    MessageEntrance entrance(motion, motion.keyFor(sent), true);
    entrance.setContent([&](QPainter& p, const QRectF& box) {
        // In a 600 wide row the bubble spans x 424 to 584. Its height of 44 with 4 above and 4
        // below gives the row height of 52.
        const QRectF b(box.right() - 16 - bubble.width(), box.top() + 4, bubble.width(), bubble.height());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens_.colors.primary);
        p.drawRoundedRect(b, tokens_.borderRadius(12), tokens_.borderRadius(12));
        p.setPen(tokens_.colors.onPrimary);
        p.drawText(b, Qt::AlignCenter, u"On my way!"_s);
    });
    // The row sits at the bottom of the list; its slot grows upward from the list's bottom edge.
    const double rowHeight = 52;
    // Laid out once before the clock moves, so the entrance has a starting frame to advance from.
    entrance.layout(listArea, QPointF(0, 290), 600, rowHeight);
    // settle() counts microseconds: about 706566 / 2000 / 2 gives 176 ms in whole numbers.
    clock_.advance(ChatSprings::sent().settle().count() / 2000 / 2);  // a quarter of the time: still rising
    const EntranceAlign::Box slot = entrance.layout(listArea, QPointF(0, 290), 600, rowHeight);
    // The previous call was needed to learn the slot's height at this moment; this one moves the
    // top up by it, so the slot's bottom stays on the list's edge at 290.
    entrance.layout(listArea, QPointF(0, 290 - slot.height), 600, rowHeight);
    EXPECT_TRUE(entrance.flying());
    // Lets queued notifications reach the layer before the picture is taken.
    QCoreApplication::processEvents();

    body.show();
    // On a screen with a higher pixel ratio the grab is larger than 600 by 360, so it is scaled
    // back before the check, whose area starts 2 pixels below the list's edge.
    const QImage shot = body.grab().toImage();
    keep(shot, name(u"send_flight"_s));
    // The copy reaches below the list's edge, over the composer.
    EXPECT_TRUE(shows(shot.scaled(600, 360), tokens_.colors.primary, QRect(400, 292, 180, 30)));
}

// Each of the three tests runs once per name, which makes six cases.
INSTANTIATE_TEST_SUITE_P(Themes, MotionLookTest, ::testing::Values("zantux", "zantux_dark"));

}  // namespace
}  // namespace zt
