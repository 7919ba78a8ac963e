// Looks of the World's cards, boost sheet and refusal dialogs at 420 and 900 px, light and dark: the
// cards in every state (boosted with a nameplate backdrop and a live session, mature, a session ahead
// with the user going, threads unfolded, own, member, full, requested, busy) are laid out and painted
// without a row reaching past its box, and each look is written to ZT_LOOK_DIR as a PNG when it is set.
// A card on a moving plate, which lays what it shows over the plate from an image drawn once, looks as
// when all of it is painted at every step, and a new row value or picture is drawn again.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>

#include "core/navigation/overlays.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/contrast.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/world/presentation/boost_sheet.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/presentation/listed_edits.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "features/world/presentation/world_threads_line.h"
#include "features/world/world_services.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Completes without suspending, so the load it serves ends as soon as it is awaited. The two
// threads differ on purpose: the user's own has a name, a chat id and 2 of 4 seats taken, the
// other has neither name nor id and is full at 3 of 3.
QCoro::Task<QList<ThreadSummary>> threadsNow() {
    ThreadSummary mine;
    mine.position = 1;
    mine.name = u"Night Shift"_s;
    mine.active = 2;
    mine.seats = 4;
    mine.mine = true;
    mine.chatId = u"t1"_s;
    ThreadSummary other;
    other.position = 2;
    other.active = 3;
    other.seats = 3;
    co_return QList<ThreadSummary>{mine, other};
}

// Each test gets a window of its own; a theme installed on it reaches whatever is shown inside, so
// theme() has to run before widgets or rows take their colours.
class WorldLooksTest : public ::testing::Test {
protected:
    // Reads the theme from the JSON files under ZT_THEMES_DIR. If the file cannot be opened the
    // test is marked failed and nothing is installed.
    void theme(bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/"_s + (dark ? u"zantux_dark"_s : u"zantux"_s) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ThemeScope::install(
            window_.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    // With ZT_LOOK_DIR unset or empty nothing is grabbed, and the checks around the call run just
    // the same. The name "cards_420_dark" ends up as world_cards_420_dark.png.
    void look(QWidget* what, const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (dir.isEmpty()) {
            return;
        }
        QDir().mkpath(dir);
        what->grab().save(dir + u"/world_"_s + name + u".png"_s);
    }
    // One listing for each state the cards can show. Times are set from the clock's present
    // moment, so a session stays live or ahead whenever the test runs.
    QList<DiscoverChat> listings() {
        const QDateTime now = async::defaultClock().now();
        QList<DiscoverChat> all;
        // The reference points into `all`, and the next append may move the elements. Finish
        // setting up one listing before adding the next.
        auto add = [&](const QString& id, const QString& title) -> DiscoverChat& {
            DiscoverChat c;
            c.chatId = id;
            c.title = title;
            c.maxParticipants = 10;
            c.activeParticipantCount = 4;
            c.ownerUsername = u"mira"_s;
            c.language = u"en"_s;
            c.genre = u"fantasy"_s;
            all.append(c);
            return all.last();
        };
        DiscoverChat& boosted = add(u"boosted"_s, u"Starfall Academy"_s);
        boosted.boostExpiresAt = now.addSecs(20 * 3600);
        boosted.nameplate = u"nameplate.aurora"_s;
        boosted.tagline = u"Cadets wanted for the night shift, no experience needed, bring a warm coat."_s;
        // Begun half an hour ago, which makes this the live session; the one in `ahead` begins 26
        // hours from now.
        boosted.sessionAt = now.addSecs(-1800);
        boosted.sessionRsvps = 2;
        DiscoverChat& mature = add(u"mature"_s, u"Velvet Masquerade"_s);
        mature.mature = true;
        mature.genre = u"romance"_s;
        mature.tagline = u"Masks on, secrets out."_s;
        DiscoverChat& ahead = add(u"ahead"_s, u"Hollow Pines"_s);
        ahead.sessionAt = now.addSecs(26 * 3600);
        ahead.sessionRsvps = 3;
        ahead.going = true;
        DiscoverChat& threads = add(u"threads"_s, u"The Long Road North"_s);
        // Agrees with the two summaries threadsNow() gives and with the count the test hands to
        // its WorldThreadsLine.
        threads.threadCount = 2;
        threads.isMember = true;
        DiscoverChat& own = add(u"own"_s, u"The Lighthouse Keepers"_s);
        own.isOwn = true;
        own.isMember = true;
        DiscoverChat& full = add(u"full"_s, u"Die letzte Fahrt"_s);
        full.isFull = true;
        full.language = u"de"_s;
        full.genre = u"adventure"_s;
        // Being requested or busy is not part of a listing: the test sets both in the card's
        // inputs by comparing these ids, so renaming one here silently drops its state.
        add(u"requested"_s, u"Moonlit Bazaar"_s);
        // Also the one listing without a language, so the card is laid out with that value absent.
        add(u"busy"_s, u"Cafe Pequeno"_s).language.reset();
        // The second listing with a nameplate, after `boosted`. The plate tests pick their rows by
        // that field and expect exactly two, so a plate on another listing changes their count.
        DiscoverChat& plate = add(u"plate"_s, u"Clockwork City"_s);
        plate.nameplate = u"nameplate.synthwave"_s;
        plate.tagline = u"Every gear has a secret."_s;
        return all;
    }

    testing::ControlsWindow window_;
};

// Four passes, two themes by two widths, each with a new list. Rows take their colours when they
// are made, so they are built again for each theme.
TEST_F(WorldLooksTest, CardsInEveryState) {
    for (const bool dark : {false, true}) {
        theme(dark);
        for (const int width : {420, 900}) {
            auto* list = new PaintedList(async::defaultClock(), window_.home());
            auto* model = new PaintedListModel(list);
            list->setDelegate(DiscoverChatCard::kKind,
                              std::make_shared<DiscoverChatCardKind>(list, async::defaultClock()));
            list->setModel(model);
            list->setFixedSize(width, 1500);
            const auto texts = lookupAppLocalizations(u"en");
            // Declared in the body of the pass, so it outlives the list, which is deleted at the
            // end of the same pass while rows were made with a pointer to this line.
            WorldThreadsLine line(u"threads"_s, 2, [](QString) { return threadsNow(); });
            line.toggle();
            // Rows are made only after the load is done; otherwise the card would be laid out in
            // its loading state instead of with its threads unfolded.
            ASSERT_TRUE(testing::spinUntil([&] { return line.load() == WorldThreadsLine::Load::done; }));
            const auto scheme = ThemeScope::of(window_.window());
            QList<PaintedRow> rows;
            for (const DiscoverChat& chat : listings()) {
                DiscoverChatCard::Inputs in;
                in.now = async::defaultClock().now();
                in.sessionsOn = in.threadsOn = true;
                in.requested = chat.chatId == u"requested"_s;
                in.busy = chat.chatId == u"busy"_s;
                // Only the listing with a thread count gets the line; the other cards get null and
                // show no threads.
                in.threads = chat.threadCount ? &line : nullptr;
                in.colors = CardColors::of(scheme->scheme, dark);
                rows.append(DiscoverChatCard::row(DiscoverChatCard::make(chat, in, *texts, nullptr)));
            }
            model->reset(rows);
            list->show();
            // Lays the rows out now instead of at some later event, so the heights read below
            // belong to these rows.
            list->layoutNow();
            for (qsizetype i = 0; i < list->rowCount(); ++i) {
                // Both bounds are exclusive: 81 passes and 80 fails, 259 passes and 260 fails. The
                // same range holds for every state at both widths.
                EXPECT_GT(list->heightOf(i), 80) << i;
                EXPECT_LT(list->heightOf(i), 260) << i;
            }
            look(list, u"cards_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
            // Removed by hand because the window lives on through all four passes and the next
            // list is put in the same place.
            delete list;
        }
    }
}

// The largest difference of one channel between two pictures of one size, and where it is.
std::pair<int, QPoint> largestDifference(const QImage& a, const QImage& b) {
    // Equal pictures leave 0 and the null point. Only a larger difference replaces the worst one,
    // so among equals the first in reading order is reported.
    std::pair<int, QPoint> worst{0, QPoint()};
    for (int y = 0; y < a.height(); ++y) {
        // The cast needs 32 bits a pixel, as in the pictures made below. The size is taken from
        // `a` alone, so `b` must not be smaller.
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest of the four channel differences, not their sum: (10, 20, 30, 255)
            // against (12, 19, 30, 255) gives 2.
            const int d =
                std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                          std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            if (d > worst.first) {
                worst = {d, QPoint(x, y)};
            }
        }
    }
    return worst;
}

// Renders the same rows twice, once with everything painted afresh and once from the kept image,
// and compares the two pixel by pixel. A second round with a new title shows that an image kept
// for the old row is not used for the new one.
TEST_F(WorldLooksTest, ACardOnAMovingPlateLooksAsPaintedWhole) {
    const auto texts = lookupAppLocalizations(u"en");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme(dark);
        auto* list = new PaintedList(async::defaultClock(), window_.home());
        auto* model = new PaintedListModel(list);
        list->setDelegate(DiscoverChatCard::kKind,
                          std::make_shared<DiscoverChatCardKind>(list, async::defaultClock()));
        list->setModel(model);
        list->setFixedSize(420, 1500);
        const auto scheme = ThemeScope::of(window_.window());
        // Makes the rows anew from the listings that have a nameplate, and gives the title only to
        // the boosted one. The other row's text is the same in both rounds.
        const auto rowsOf = [&](const QString& boostedTitle) {
            QList<PaintedRow> rows;
            for (DiscoverChat chat : listings()) {
                if (!chat.nameplate) {
                    continue;
                }
                if (chat.chatId == u"boosted"_s) {
                    chat.title = boostedTitle;
                }
                DiscoverChatCard::Inputs in;
                in.now = async::defaultClock().now();
                in.sessionsOn = true;
                in.colors = CardColors::of(scheme->scheme, dark);
                rows.append(DiscoverChatCard::row(DiscoverChatCard::make(chat, in, *texts, nullptr)));
            }
            return rows;
        };
        const auto picture = [&](bool keeps) {
            // The switch is static and so holds for every card kind, not just this list's; each
            // picture sets it for itself before rendering.
            DiscoverChatCardKind::setKeepsContent(keeps);
            QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            // Both kinds of picture start from the same white ground, so a difference can only
            // come from what is painted on it.
            image.fill(Qt::white);
            list->viewport()->render(&image);
            return image;
        };
        model->reset(rowsOf(u"Starfall Academy"_s));
        list->show();
        list->layoutNow();
        ASSERT_EQ(list->rowCount(), 2);
        // The plates are baked on a worker first, their plain form shown until they come.
        QImage before = picture(false);
        // The exchange stores the new picture and hands back the one before, so the wait ends at
        // the first two successive pictures that are equal.
        ASSERT_TRUE(testing::spinUntil([&] {
            const QImage now = picture(false);
            return std::exchange(before, now) == now;
        }));
        // Then the same listing with a new title: a new row value, drawn again.
        for (const bool renamed : {false, true}) {
            SCOPED_TRACE(renamed ? "renamed" : "as made");
            if (renamed) {
                // Replaces the rows while the list and its delegate stay, so whatever the delegate
                // kept in the first round is still there to be wrongly reused. A stale title would
                // differ by far more than the two levels allowed.
                model->reset(rowsOf(u"Starfall Academy of the North"_s));
                list->layoutNow();
            }
            const QImage whole = picture(false);
            picture(true);  // the kept images drawn
            // Only this second picture is compared: the call before it may still be drawing the
            // kept image, while this one lays it over the plate.
            const QImage kept = picture(true);
            const auto [difference, at] = largestDifference(whole, kept);
            // The fill, and the veil and content drawn into an image of their own first, blend within
            // a level or two of rounding.
            EXPECT_LE(difference, 2) << "at " << at.x() << "," << at.y();
        }
        // The static switch outlasts this test, so it is put back for the ones that follow.
        DiscoverChatCardKind::setKeepsContent(true);
        delete list;
    }
}

// A plate gives the Join button a lighter fill than the theme's primary; its label stays readable on
// it, in the light theme (white on-primary) as in the dark one.
TEST_F(WorldLooksTest, TheJoinLabelOnAPlateReadsAgainstItsFill) {
    const auto texts = lookupAppLocalizations(u"en");
    // Everything is painted directly, so the pixels read below do not pass through a kept image.
    DiscoverChatCardKind::setKeepsContent(false);
    for (const bool dark : {false, true}) {
        theme(dark);
        const ZtTokens tokens = zt(window_.home());
        const auto scheme = ThemeScope::of(window_.window());
        // Works without a list: the test calls layout and paint itself and supplies the width and
        // tokens in the contexts.
        DiscoverChatCardKind kind(nullptr, async::defaultClock());
        for (const DiscoverChat& chat : listings()) {
            if (!chat.nameplate) {
                continue;
            }
            SCOPED_TRACE(chat.chatId.toStdString() + (dark ? " dark" : " light"));
            DiscoverChatCard::Inputs in;
            in.now = async::defaultClock().now();
            in.colors = CardColors::of(scheme->scheme, dark);
            const PaintedRow row = DiscoverChatCard::row(DiscoverChatCard::make(chat, in, *texts, nullptr));
            // The listings with a plate are neither own, joined, full nor requested, so their
            // button is Join. Without this check a change in the listings could have the test
            // measure another button.
            ASSERT_EQ(dataAs<DiscoverChatCardData>(row).action, CardAction::join);
            RowLayoutContext layoutContext;
            layoutContext.width = 420;
            layoutContext.tokens = &tokens;
            const auto layout = kind.layout(row, layoutContext);
            QImage image(420, int(layout->height), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            {
                // The block ends the painter before the image is read.
                QPainter painter(&image);
                RowPaintContext context;
                context.tokens = &tokens;
                context.width = 420;
                context.height = layout->height;
                kind.paint(painter, row, *layout, context);
            }
            QRect button;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Finds the button by asking the hit test at the centre of each pixel, so no
                    // position is written down here. The union starts from a null rectangle and
                    // grows to the bounds of all hits.
                    if (kind.hitTest(row, *layout, QPointF(x + 0.5, y + 0.5)) == DiscoverChatCard::action) {
                        button |= QRect(x, y, 1, 1);
                    }
                }
            }
            // A button that was not found has width 0 and stops here, before any pixel is read.
            // The width also leaves room for the insets below: at 31 px, 12 off each side still
            // leaves 6 columns to scan.
            ASSERT_GT(button.width(), 30);
            // The fill just inside the top edge, above the label; the label's strongest pixel.
            const QColor fill = image.pixelColor(button.center().x(), button.top() + 4);
            // Two equal colours have a contrast ratio of 1, the least there is.
            double strongest = 1;
            // The insets keep the button's edge, and what shows around it, from being taken for
            // the label.
            for (int y = button.top() + 8; y < button.bottom() - 8; ++y) {
                for (int x = button.left() + 12; x < button.right() - 12; ++x) {
                    strongest = std::max(strongest, contrastRatio(fill, image.pixelColor(x, y)));
                }
            }
            // Smoothed glyph edges lie between the label's colour and the fill, so the strongest
            // pixel is the nearest to the label's true colour.
            EXPECT_GE(strongest, 3.0) << "fill " << fill.name().toStdString();
        }
    }
    DiscoverChatCardKind::setKeepsContent(true);
}

// Opens the boost sheet and both refusal dialogs in turn, over a scripted service. Beyond the
// saved looks it checks that each one appears and that its task ends once its route is closed.
TEST_F(WorldLooksTest, BoostSheetAndRefusals) {
    // Declared in order of dependence: locals are destroyed in reverse, so the world service goes
    // before the HTTP service, and that before its token source and the stub.
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens);
    WorldService world(http, stub.url(fake::base::chat).toString());
    // Scripted for every request, as the sheet is opened four times. The boost ends 30 hours from
    // now in whole seconds, hence the division of the clock's milliseconds by 1000.
    stub.scriptAlways(
        u"GET"_s, fake::base::chat + "/chats/c/discovery-score"_L1,
        fake::Step::status(200, {{"strength_percent"_L1, 62},
                                 {"suggestions"_L1, QJsonArray{u"thumbnail"_s, u"tagline"_s, u"seats"_s}},
                                 {"boost_expires_at"_L1, async::defaultClock().nowMs() / 1000 + 30 * 3600}}));
    for (const bool dark : {false, true}) {
        theme(dark);
        for (const int width : {420, 900}) {
            window_.window()->resize(width, 760);
            BoostSheetServices services;
            services.world = &world;
            auto shown = testing::start(BoostSheet::show(window_.home(), u"c"_s, services));
            BoostSheet* sheet = nullptr;
            // The top content may be null or something else at first; the cast then gives null and
            // the wait goes on. Waiting for the score as well keeps the picture from showing a
            // sheet still loading.
            ASSERT_TRUE(testing::spinUntil(
                [&] { return (sheet = qobject_cast<BoostSheet*>(window_.topContent())) && sheet->score(); }));
            testing::settleFor(400);
            look(window_.window(), u"boost_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
            closeRoute(sheet, QVariant());
            // Each task must end before the next dialog opens, or topContent() could still return
            // the old one.
            ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
            testing::settleFor(400);

            ContentRefusal refusal;
            refusal.reason = RefusalReason::needs18Plus;
            refusal.category = RefusalCategory::nudity;
            refusal.field = RefusalField::character;
            refusal.characterName = u"Mira"_s;
            auto asked = testing::start(showListingRefusalDialog(window_.home(), refusal, true));
            ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
            testing::settleFor(400);
            look(window_.window(), u"refusal_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
            closeRoute(window_.topContent(), false);
            ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
            testing::settleFor(400);

            // Only the reason changes; category, field and character name carry over from the
            // listing's refusal.
            refusal.reason = RefusalReason::notAllowed;
            auto character = testing::start(showCharacterRefusalDialog(window_.home(), refusal, false, true));
            ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
            testing::settleFor(400);
            look(window_.window(),
                 u"character_refusal_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
            // Closed with true here and with false above. The answers themselves are not read,
            // only that the tasks finish.
            closeRoute(window_.topContent(), true);
            ASSERT_TRUE(testing::spinUntil([&] { return character->done; }));
            testing::settleFor(400);
        }
    }
}

}  // namespace
}  // namespace zt
