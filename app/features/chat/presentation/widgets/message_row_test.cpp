// The message row's rules: span composition over the message grammar (action text with a mention,
// Ann and Annabel, a sticker inline and alone, a censored word beside an emoji code, HTML shown as
// written), the emoji and sticker slots' boxes; the geometry table (file sizes, GIFs, stickers, the
// jumbo badge offsets); the own line's badge (a member who joined later never makes it "all"; sending
// to sent changes tint and tick) and the failed sheet's offers; day dividers in whole 24-hour periods
// and the timestamp texts; the highlight ending at 0.15; swipes; and live updates that re-lay out only
// the rows they concern.
#include "features/chat/presentation/widgets/message_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextLayout>
#include <functional>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/laid_text.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/presentation/widgets/failed_message_sheet_view.h"
#include "features/chat/presentation/widgets/message_attachments.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_reactions.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/message_spans.h"
#include "features/chat/presentation/widgets/message_status_badge.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Written in lower case, while several tests below put it into the message text in upper case.
// That pairing is what shows that a code is matched whatever its letter case and that the stored
// id comes out in lower case.
const QString kEmoji = u"0a1b2c3d-0000-4000-8000-00000000abcd"_s;

// The slot test also takes its font() from here, so the line it lays out by hand is set in the
// same font that the spans were composed for. A different font there would make the measured
// widths meaningless.
MessageSpanStyle style() {
    return MessageSpanStyle{QColor(20, 20, 20), QColor(90, 60, 200), 15};
}

// The kind and the id together make the mention's key, so an id of u-ann gives user:u-ann. The
// name is what gets matched after the @ sign in the message text.
Mention userMention(const QString& id, const QString& name) {
    Mention m;
    m.kind = MentionKind::user;
    m.id = id;
    m.name = name;
    return m;
}

// The text of each format run, with whether it is italic, bold (700) and underlined.
struct Piece {
    // The characters the run covers, cut from the composed text, so the markers of the message
    // grammar are already gone.
    QString text;
    bool italic = false;
    bool bold = false;
    bool underline = false;
    // Compares the text and the three flags together, which lets a whole list of pieces be checked
    // with one EXPECT_EQ.
    bool operator==(const Piece&) const = default;
};
// GoogleTest finds this by its name and argument type, so a failed comparison prints readable
// pieces instead of raw bytes. The call comes from inside the test library's templates, hence the
// attribute against an unused-function warning.
[[maybe_unused]] void PrintTo(const Piece& r, std::ostream* os) {
    *os << '"' << r.text.toStdString() << '"' << (r.italic ? " i" : "") << (r.bold ? " b" : "")
        << (r.underline ? " u" : "");
}
// Goes by the format list, not by the text: characters that no format covers would not appear
// here. Expected lists that add up to the full text therefore also check that the formats leave no
// gap.
QList<Piece> runs(const MessageSpans& s) {
    QList<Piece> out;
    // A format's start and length are positions in the composed text, not in the raw message, so
    // they have to be applied to s.text.
    for (const QTextLayout::FormatRange& f : s.formats)
        out.append(Piece{s.text.mid(f.start, f.length), f.format.fontItalic(),
                         f.format.fontWeight() >= QFont::Bold, f.format.fontUnderline()});
    return out;
}

// The underscores mark an action and are dropped from the text. The mention stands inside them, so
// it is italic from the action and bold by itself, while the part after the closing underscore is
// plain but still has a run of its own.
TEST(MessageSpansTest, ActionTextWithAMentionIsItalicAndTheMentionBoldOnATint) {
    const QList<Mention> known = {userMention(u"u-ann"_s, u"Ann"_s)};
    const MessageSpans s = MessageSpans::of(u"_waves at @Ann_ hi"_s, known, u"me"_s, style());
    EXPECT_EQ(s.text, u"waves at @Ann hi"_s);
    EXPECT_EQ(runs(s), (QList<Piece>{{u"waves at "_s, true, false, false},
                                     {u"@Ann"_s, true, true, false},
                                     {u" hi"_s, false, false, false}}));
    ASSERT_EQ(s.mentions.size(), 1);
    EXPECT_EQ(s.mentions[0].key(), u"user:u-ann"_s);
    EXPECT_FALSE(s.mentions[0].mine);
    // Run 1 is the mention, after the run "waves at ". The tolerance leaves room for a colour
    // channel's rounding: with eight bits, 0.16 becomes 41/255, about 0.161.
    EXPECT_NEAR(s.formats[1].format.background().color().alphaF(), 0.16, 0.01);
    // The same mention of the reader is tinted more.
    const MessageSpans mine = MessageSpans::of(u"hi @Ann"_s, known, u"u-ann"_s, style());
    ASSERT_EQ(mine.mentions.size(), 1);
    // The third argument is the reader's id. Here it equals the mention's id, while the call above
    // passed "me" and got false for the same mention.
    EXPECT_TRUE(mine.mentions[0].mine);
    // The mention ends this text, so its format is the last one, whatever number of runs comes
    // before it.
    EXPECT_NEAR(mine.formats.last().format.background().color().alphaF(), 0.28, 0.01);
}

// "@Annabel" begins with "@Ann", and the shorter name stands first in the list. A match that took
// the names in list order would stop at Ann and leave "abel" behind as plain text.
TEST(MessageSpansTest, TheLongerNameWinsOverTheShorterItHolds) {
    const QList<Mention> known = {userMention(u"u-ann"_s, u"Ann"_s),
                                  userMention(u"u-annabel"_s, u"Annabel"_s)};
    const MessageSpans s = MessageSpans::of(u"ask @Annabel now"_s, known, u"me"_s, style());
    ASSERT_EQ(s.mentions.size(), 1);
    EXPECT_EQ(s.mentions[0].mention.id, u"u-annabel"_s);
    // The range includes the @ sign: it starts at 4, after "ask ", and is 8 characters long.
    EXPECT_EQ(s.text.mid(s.mentions[0].start, s.mentions[0].length), u"@Annabel"_s);
}

TEST(MessageSpansTest, LinksAreUnderlinedAndNeverItalicAndHtmlShowsAsWritten) {
    const MessageSpans s = MessageSpans::of(u"_see_ www.example.com. <b>x</b>"_s, {}, u"me"_s, style());
    ASSERT_EQ(s.links.size(), 1);
    // An address written without a scheme gets https, and the full stop that ends the sentence is
    // not taken into the link.
    EXPECT_EQ(s.links[0].uri.toString(), u"https://www.example.com"_s);
    // Run 0 is the italic "see" and run 1 the space between, which puts the link at index 2. A
    // change in how plain stretches are split would move this index.
    const Piece link = runs(s)[2];
    EXPECT_EQ(link.text, u"www.example.com"_s);
    EXPECT_TRUE(link.underline);
    EXPECT_FALSE(link.italic);
    // The tags stay as characters of the text: they are neither interpreted as formatting nor
    // removed.
    EXPECT_TRUE(s.text.endsWith(u"<b>x</b>"_s));
}

// The last argument, 36, is the side of the emoji's box. The composed text holds a single
// placeholder character for the code, and the format on that character has to reserve the room,
// which is why the test lays out a real line and measures it.
TEST(MessageSpansTest, AnEmojiCodeBecomesOneSlotAsWideAsItsBox) {
    const MessageSpans s =
        MessageSpans::of(u"hello :e:"_s + kEmoji.toUpper() + u":"_s, {}, u"me"_s, style(), 36);
    ASSERT_EQ(s.slots.size(), 1);
    EXPECT_EQ(s.slots[0].id, kEmoji);  // lower case
    // The whole code shrinks to one character, so positions after an emoji are counted in the
    // composed text and differ from those in the raw message.
    EXPECT_EQ(s.text, u"hello "_s + QString(MessageSpans::kSlot));
    QTextLayout layout(s.text, style().font());
    // The formats have to be in place before the line is created, because they carry the slot's
    // width and height. Without them the placeholder would be measured as an ordinary character.
    layout.setFormats(s.formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than the text, so that nothing wraps and the slot stays on this one line.
    line.setLineWidth(1000);
    layout.endLayout();
    // The distance between the cursor before the slot and the cursor after it is the width the
    // layout really gave the placeholder.
    const double w = line.cursorToX(s.slots[0].at + 1) - line.cursorToX(s.slots[0].at);
    // The box of 36 plus 2 pixels of room, within one pixel for the rounding of font metrics. The
    // line's height is held to the same sum from below, since the font itself may ask for more.
    EXPECT_NEAR(w, 36 + 2, 1.0);
    EXPECT_GE(line.height(), 36 + 2 - 1);
}

// The text is cut at the emoji codes and only the stretches between them go through the filter. A
// filter run over the whole string could change letters inside an id, and the code would then no
// longer name its emoji.
TEST(MessageSpansTest, TheFilterCensorsAroundEmojiCodesAndKeepsThem) {
    const QString code = u":e:"_s + kEmoji + u":"_s;
    // Works on a copy because replace() edits the string in place and the argument is const.
    const auto filter = [](const QString& t) { return QString(t).replace(u"darn"_s, u"****"_s); };
    EXPECT_EQ(filterContentPreservingEmojis(u"darn "_s + code + u" darn"_s, filter, filter),
              u"**** "_s + code + u" ****"_s);
    // A code holding the censored letters is never touched.
    EXPECT_EQ(filterContentPreservingEmojis(u"no codes darn"_s, filter, filter), u"no codes ****"_s);
}

// File sizes switch units at exact powers of 1024: 1023 is still in bytes and 1024 is the first
// value in KB. From KB upwards there is one decimal, so 1536 / 1024 gives 1.5.
TEST(MessageAttachmentsTest, GeometryTable) {
    EXPECT_EQ(MessageAttachments::formatFileSize(512), u"512 B"_s);
    EXPECT_EQ(MessageAttachments::formatFileSize(1023), u"1023 B"_s);
    EXPECT_EQ(MessageAttachments::formatFileSize(1024), u"1.0 KB"_s);
    EXPECT_EQ(MessageAttachments::formatFileSize(1536), u"1.5 KB"_s);
    EXPECT_EQ(MessageAttachments::formatFileSize(1048576), u"1.0 MB"_s);

    struct Case {
        const char* what;
        AttachmentType type;
        // Either may be missing, because an attachment can arrive without its pixel size. The
        // unsized rows check the fallback boxes.
        std::optional<int> w, h;
        // Read for stickers only: a GIF's size does not depend on it.
        bool inlined;
        QSizeF size;
    };
    // A GIF is fitted to 280 wide and at most 300 high: 100 by 200 at full width would be 560
    // high, so the height limit wins and the width becomes 150. A sticker's longer side becomes
    // 180, or 24 inline, and the other side follows, so 100 by 200 gives 90 by 180 or 12 by 24.
    const Case cases[] = {
        {"square GIF", AttachmentType::gif, 100, 100, false, {280, 280}},
        {"tall GIF", AttachmentType::gif, 100, 200, false, {150, 300}},
        {"unsized GIF", AttachmentType::gif, std::nullopt, std::nullopt, false, {280, 200}},
        {"portrait sticker", AttachmentType::sticker, 100, 200, false, {90, 180}},
        {"portrait sticker inline", AttachmentType::sticker, 100, 200, true, {12, 24}},
        {"landscape sticker", AttachmentType::sticker, 200, 100, false, {180, 90}},
        {"unsized sticker", AttachmentType::sticker, std::nullopt, std::nullopt, false, {180, 180}},
    };
    for (const Case& c : cases) {
        Attachment a;
        a.type = c.type;
        a.width = c.w;
        a.height = c.h;
        const QSizeF got = c.type == AttachmentType::gif ? MessageAttachments::gifSize(a)
                                                         : MessageAttachments::stickerSize(a, c.inlined);
        // The row's name goes into the failure text, since all rows share these two lines.
        EXPECT_NEAR(got.width(), c.size.width(), 0.01) << c.what;
        EXPECT_NEAR(got.height(), c.size.height(), 0.01) << c.what;
    }
}

TEST(MessageAttachmentsTest, TwoImagesAndAVoiceNoteWrapInOrder) {
    // The attachments are default-made apart from their type, so the images have no pixel size and
    // get the 200 by 200 box expected below.
    QList<Attachment> all(3);
    all[0].type = all[1].type = AttachmentType::image;
    all[2].type = AttachmentType::audio;
    // The arguments after the list are the indices to place, the width of 420 and the gap of 8.
    // Two images take 200 + 8 + 200 = 408 and fit. The next box would start at 416, so it begins a
    // new row at 200 + 8 = 208.
    const QList<AttachmentBox> boxes = MessageAttachments::wrap(all, {0, 1, 2}, 420, 8);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].box, QRectF(0, 0, 200, 200));
    EXPECT_EQ(boxes[1].box, QRectF(208, 0, 200, 200));
    // Only the position is checked, which leaves the voice note's own size free to change without
    // touching this test.
    EXPECT_EQ(boxes[2].box.topLeft(), QPointF(0, 208));
}

// The base line of most tests: sent by "me", with text and no attachments. Tests that need
// somebody else's line overwrite userId, and those that need other content change it on their
// copy. Its time is an hour before the fixed clock of the row kind's fixture.
Message ownLine(MessageStatus status = MessageStatus::sent) {
    Message m;
    m.messageId = u"m1"_s;
    m.chatId = u"chat"_s;
    m.userId = u"me"_s;
    m.content = u"hello"_s;
    m.status = status;
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30));
    return m;
}

// Bob enters the chat a minute after the line was written. Once he has read it the badge may move
// to partly, but he was not among those it was sent to, so his reading does not complete it.
TEST(MessageStatusBadgeTest, AMemberWhoJoinedLaterNeverMakesItAll) {
    const Message m = ownLine();
    ChatParticipant late;
    late.userId = u"bob"_s;
    // The joining time is in seconds, while the read receipt further down is in milliseconds.
    // Mixing the two would put one of them off by a factor of a thousand.
    late.joinedAt = m.createdAt.toSecsSinceEpoch() + 60;
    ChatParticipant me;
    me.userId = u"me"_s;
    const QList<ChatParticipant> people = {me, late};
    // With no receipts at all the line counts as sent, even though another member is listed.
    EXPECT_EQ(MessageStatusBadge::kindOf(m, u"me"_s, readStateOf(m, {}, people, u"me"_s)), BadgeKind::sent);
    // Five seconds after the line, so the receipt covers it.
    const ReadReceipts read = {{u"bob"_s, m.createdAt.toMSecsSinceEpoch() + 5000}};
    const BadgeKind after = MessageStatusBadge::kindOf(m, u"me"_s, readStateOf(m, read, people, u"me"_s));
    EXPECT_EQ(after, BadgeKind::partly);
    EXPECT_EQ(MessageStatusBadge::key(after), u"ticks-partly"_s);
}

TEST(MessageStatusBadgeTest, SendingToSentChangesTintAndTick) {
    ZtTokens tokens;
    // The two colours differ from each other, so a tint taken from the wrong token fails the
    // comparison.
    tokens.colors.primary = QColor(1, 2, 3);
    tokens.colors.inkMuted = QColor(4, 5, 6);
    // The message's own status is looked at before the read state: a line still sending shows as
    // sending even when the read state passed in says all.
    EXPECT_EQ(MessageStatusBadge::kindOf(ownLine(MessageStatus::sending), u"me"_s, ReadState::all),
              BadgeKind::sending);
    // A sending line has an empty key, which tells it apart from the tick keys such as ticks-sent.
    EXPECT_EQ(MessageStatusBadge::key(BadgeKind::sending), QString());
    EXPECT_EQ(MessageStatusBadge::kindOf(ownLine(), u"me"_s, ReadState::sent), BadgeKind::sent);
    EXPECT_EQ(MessageStatusBadge::key(BadgeKind::sent), u"ticks-sent"_s);
    EXPECT_EQ(MessageStatusBadge::tint(BadgeKind::all, tokens), tokens.colors.primary);
    EXPECT_EQ(MessageStatusBadge::tint(BadgeKind::partly, tokens), tokens.colors.inkMuted);
    // Only the sender sees a badge. For any other reader the kind is none, whatever the read
    // state.
    EXPECT_EQ(MessageStatusBadge::kindOf(ownLine(), u"someone"_s, ReadState::all), BadgeKind::none);
}

TEST(MessageStatusBadgeTest, JumboBadgeSitsTwelveOutAndTwelveDown) {
    // The right edge is at 180 and the bottom at 172. A jumbo badge therefore ends at 192 and 184,
    // and a plain one at 188 and 182.
    const QRectF bubble(100, 100, 80, 72);
    const QRectF jumbo = MessageStatusBadge::place(BadgeKind::sent, bubble, true, {});
    EXPECT_DOUBLE_EQ(jumbo.right(), bubble.right() + 12);
    EXPECT_DOUBLE_EQ(jumbo.bottom(), bubble.bottom() + 12);
    const QRectF plain = MessageStatusBadge::place(BadgeKind::sent, bubble, false, {});
    EXPECT_DOUBLE_EQ(plain.right(), bubble.right() + 8);
    EXPECT_DOUBLE_EQ(plain.bottom(), bubble.bottom() + 10);
    // The reach is larger than the offsets in both shapes: 18 against 12 for jumbo, and 16 against
    // 8 and 10 for a plain bubble.
    EXPECT_EQ(MessageStatusBadge::reach(true), 18);
    EXPECT_EQ(MessageStatusBadge::reach(false), 16);
}

TEST(FailedMessageSheetTest, OffersByRefusalComposerAndText) {
    using O = FailedMessageSheet::Option;
    // Edit needs three things at once: a refusal, a composer to put the text into, and text that
    // is more than blanks. The next two lines each take one of them away and only remove is left.
    // Without a refusal, retry takes the place of edit. The lists are compared in order, so remove
    // has to stay last.
    EXPECT_EQ(FailedMessageSheet::offer(true, true, u"hi"_s).options, (QList<O>{O::edit, O::remove}));
    EXPECT_EQ(FailedMessageSheet::offer(true, false, u"hi"_s).options, (QList<O>{O::remove}));
    EXPECT_EQ(FailedMessageSheet::offer(true, true, u"  "_s).options, (QList<O>{O::remove}));
    EXPECT_EQ(FailedMessageSheet::offer(false, true, u"hi"_s).options, (QList<O>{O::retry, O::remove}));
}

TEST(DateDividerTest, WholeDayPeriodsNotCalendarDays) {
    const auto l10n = lookupAppLocalizations(u"en");
    // The weekday matters for the cases: three days back from this Friday is the Tuesday that the
    // third label names.
    const QDateTime now(QDate(2024, 5, 10), QTime(8, 0));  // a Friday
    struct Case {
        QDateTime at;
        QString label;
    };
    // The label counts whole periods of 24 hours back from now. May 9 at 23:00 is 9 hours ago, so
    // zero periods and "Today". Thirty hours is one full period and gives "Yesterday". Three
    // periods give the weekday with the time, and eight give the month and day.
    const Case cases[] = {
        {QDateTime(QDate(2024, 5, 9), QTime(23, 0)), u"Today"_s},  // yesterday by the calendar
        {now.addSecs(-30 * 3600), u"Yesterday"_s},
        {now.addDays(-3), u"Tuesday 08:00"_s},
        {now.addDays(-8), u"May 2"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateDivider::label(c.at, now, *l10n, u"en_US"_s), c.label) << c.at.toString().toStdString();
    // Exactly 24 hours already counts as one full period, so the boundary belongs to yesterday. At
    // 23 hours the time stands alone, although 09:00 was on the day before by the calendar.
    EXPECT_EQ(MessagePresentation::formatTimestamp(now.addSecs(-24 * 3600), *l10n, u"en_US"_s, now),
              u"Yesterday 08:00"_s);
    EXPECT_EQ(MessagePresentation::formatTimestamp(now.addSecs(-23 * 3600), *l10n, u"en_US"_s, now),
              u"09:00"_s);
    // The second argument says that the line is an AI's, and it turns the in-character label into
    // "AI". A system line has no label and gives an empty string.
    EXPECT_EQ(MessagePresentation::typeLabel(MessageType::ic, true), u"AI"_s);
    EXPECT_EQ(MessagePresentation::typeLabel(MessageType::system), QString());
    // The parts are joined in a fixed order: character, type label, the person, then the time.
    EXPECT_EQ(messageSenderDetails(*l10n, u"Ann"_s, u"Vex"_s, u"08:00"_s, u"AI"_s),
              u"as Vex · AI · Asked for by Ann · 08:00"_s);
    // A missing person and an empty character name drop out together with their separators, so no
    // stray dot is left at the front.
    EXPECT_EQ(messageSenderDetails(*l10n, std::nullopt, u""_s, u"08:00"_s, u"IC"_s), u"IC · 08:00"_s);
    // The tuck is complete at 0.55 of the progress and stays at 1 from there on, so 0.9 gives the
    // same value.
    EXPECT_DOUBLE_EQ(TypistTuck::tuckAt(0), 0);
    EXPECT_DOUBLE_EQ(TypistTuck::tuckAt(0.55), 1);
    EXPECT_DOUBLE_EQ(TypistTuck::tuckAt(0.9), 1);
}

// Opened the way a tap on a failed line's badge opens it: as a bottom sheet over the chat.
TEST(FailedMessageSheetTest, TheBadgesTapOpensTheSheetOverTheChat) {
    Navigator navigator;
    // Placed under the navigator before anything is pushed, so that the pages and the sheet opened
    // in it can find their texts.
    new LocalizationScope(u"en", &navigator);
    navigator.resize(700, 800);
    navigator.show();
    QWidget* page = nullptr;
    // The page is made inside the route's builder, and the captured pointer is the only way the
    // test gets hold of it. It is null until the builder has run.
    navigator.push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"chat"_s, {}}, [&page] {
        page = new QWidget;
        return page;
    }));
    // Lets the route finish building before page is used as the place from which the sheet is
    // opened.
    QApplication::processEvents();
    Message failed;
    failed.messageId = u"temp_1"_s;
    failed.content = u"hi"_s;
    showFailedMessageOptions(page, failed, nullptr, nullptr, nullptr);
    // The chat and the sheet make two routes. The depth is checked at once, while the sheet's
    // widget is waited for below.
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(testing::spinUntil([] {
        // Searches the widgets of the whole application by object name, because the sheet is not
        // expected to be a child of the page that opened it.
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == u"failed-message-sheet"_s)
                return true;
        return false;
    }));
}

TEST(FailedMessageSheetTest, TheSheetShowsTheOffersKeyed) {
    // Declared before the two views, which are given it as parent. Locals are destroyed in reverse
    // order, so the views go first and detach themselves. The other way round, the host would
    // delete objects that live on the stack.
    QWidget host;
    new LocalizationScope(u"en", &host);
    // A refusal is passed, even an empty one, so the reason is shown. The buttons come from the
    // offer: edit and delete, without retry.
    FailedMessageSheetView refused(FailedMessageSheet::offer(true, true, u"hi"_s), ContentRefusal{}, &host);
    EXPECT_TRUE(refused.findChild<QWidget*>(u"failed_message_reason"_s));
    EXPECT_TRUE(refused.findChild<QWidget*>(u"failed_message_edit"_s));
    EXPECT_TRUE(refused.findChild<QWidget*>(u"failed_message_delete"_s));
    EXPECT_FALSE(refused.findChild<QWidget*>(u"failed_message_retry"_s));
    // Without a refusal there is no reason to show, and the offer brings retry in place of edit.
    FailedMessageSheetView plain(FailedMessageSheet::offer(false, true, u"hi"_s), std::nullopt, &host);
    EXPECT_TRUE(plain.findChild<QWidget*>(u"failed_message_retry"_s));
    EXPECT_FALSE(plain.findChild<QWidget*>(u"failed_message_edit"_s));
    EXPECT_FALSE(plain.findChild<QWidget*>(u"failed_message_reason"_s));
    int chosen = 0;
    // Counts only the retry option, so a button wired to another option would leave the count at
    // 0.
    QObject::connect(&plain, &FailedMessageSheetView::chosen, [&](FailedMessageSheet::Option o) {
        chosen += o == FailedMessageSheet::Option::retry ? 1 : 0;
    });
    // click() runs the connected slots before it returns, so the count can be read on the next
    // line without an event loop.
    plain.findChild<QPushButton*>(u"failed_message_retry"_s)->click();
    EXPECT_EQ(chosen, 1);
}

TEST(ReportDialogTest, SubmitWaitsForAReasonAndTheDescriptionCarriesTheNote) {
    QWidget host;
    new LocalizationScope(u"en", &host);
    Message m = ownLine();
    // The line now belongs to somebody else, and neither the message nor the second argument below
    // gives a name. The reported name therefore falls back to "Unknown".
    m.userId = u"bob"_s;
    const ReportDialog::Fields fields = ReportDialog::Fields::forMessage(m, std::nullopt);
    EXPECT_EQ(fields.reportedUsername, u"Unknown"_s);
    EXPECT_EQ(fields.contentType, u"message"_s);
    ReportDialog dialog(fields, nullptr, &host);
    // Nothing is chosen when the dialog opens, so submit starts disabled. Picking a reason is what
    // enables it; no description is needed.
    EXPECT_FALSE(dialog.submitButton()->isEnabled());
    // The object name ends in the reason's own value, and that value is what reason() returns
    // afterwards.
    dialog.findChild<QRadioButton*>(u"report-reason-spam"_s)->click();
    EXPECT_TRUE(dialog.submitButton()->isEnabled());
    EXPECT_EQ(dialog.reason(), u"spam"_s);

    const std::optional<QString> note = u"Character: Vex (c42)"_s;
    // Blank text counts as no text, so the note stands alone without a trailing line break. With
    // real text the note comes first and the text follows on a new line. When both are missing the
    // result is an empty optional, not an empty string.
    EXPECT_EQ(ReportDialog::descriptionOf(u"  "_s, note), u"Character: Vex (c42)"_s);
    EXPECT_EQ(ReportDialog::descriptionOf(u"rude"_s, note), u"Character: Vex (c42)\nrude"_s);
    EXPECT_FALSE(ReportDialog::descriptionOf(u"   "_s, std::nullopt));
}

TEST(MessageReactionsTest, TheReadersRowsComeFirstThenEachGroupsPeople) {
    // Bob is inserted first and the reader's two reactions are in the opposite order to his, so
    // the expected rows cannot come from simply walking the insertions.
    ReactionMap reactions;
    reactions.insert(u"bob"_s, {u"👍"_s, u"😂"_s});
    reactions.insert(u"me"_s, {u"😂"_s, u"👍"_s});
    reactions.insert(u"amy"_s, {u"👍"_s});
    const QList<ReactorRow> rows = MessageReactions::reactorRows(reactions, u"me"_s);
    // The reader's rows keep the order of the reader's own list. After them come the other people
    // grouped by reaction, with the reader left out so that nobody appears twice for one reaction,
    // and amy before bob inside a group.
    const QList<ReactorRow> expected = {{u"😂"_s, u"me"_s, true},
                                        {u"👍"_s, u"me"_s, true},
                                        {u"👍"_s, u"amy"_s, false},
                                        {u"👍"_s, u"bob"_s, false},
                                        {u"😂"_s, u"bob"_s, false}};
    EXPECT_EQ(rows, expected);
    // Without a known reader there is nobody to put first, but no row is lost: two from bob, two
    // from me and one from amy.
    EXPECT_EQ(MessageReactions::reactorRows(reactions, std::nullopt).size(), 5);
}

// The sheet's rows: the person's avatar and name, "Tap to remove" on the reader's own rows only, and the
// reaction drawn as its glyph (a custom emoji code is never shown as text).
TEST(MessageReactionsTest, TheReactorsSheetShowsAvatarsGlyphsAndTheRemoveHint) {
    Navigator navigator;
    new LocalizationScope(u"en", &navigator);
    navigator.resize(700, 800);
    navigator.show();
    QWidget* page = nullptr;
    navigator.push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [&page] {
        page = new QWidget;
        return page;
    }));
    QApplication::processEvents();
    // The same id as the constant at the top, written out as a full code, because the code itself
    // is the reaction's key and part of the button's object name.
    const QString custom = u":e:0a1b2c3d-0000-4000-8000-00000000abcd:"_s;
    ReactionMap reactions;
    reactions.insert(u"me"_s, {u"👍"_s});
    reactions.insert(u"amy"_s, {custom});
    QStringList removed;
    // The callback receives the reaction to take away, and the lookup at the end returns a name
    // and an optional picture. It answers with the id in capitals, so finding "ME" in the row
    // proves that the name came from the lookup and not from the id.
    showReactors(
        page, u"me"_s, [&](const QString& key) { removed.append(key); }, reactions,
        [](const QString& id) {
            return std::pair<QString, std::optional<QString>>{id.toUpper(), std::nullopt};
        });
    QPushButton* mine = nullptr;
    QPushButton* amy = nullptr;
    // Both rows are looked up by object name, made of the person and the reaction. A widget of
    // another class would cast to null and keep the wait going until it fails, so the pointers are
    // good after this assertion.
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == u"reactor-me-👍"_s)
                mine = qobject_cast<QPushButton*>(w);
            if (w->objectName() == u"reactor-amy-"_s + custom)
                amy = qobject_cast<QPushButton*>(w);
        }
        return mine && amy;
    }));
    // The buttons carry no text of their own. Name, hint and reaction are child widgets, so a
    // custom code cannot show up as a caption.
    EXPECT_TRUE(mine->text().isEmpty());
    EXPECT_TRUE(amy->text().isEmpty());
    ASSERT_NE(mine->findChild<UserProfileAvatar*>(), nullptr);
    EXPECT_EQ(mine->findChild<QLabel*>(u"reactor-name"_s)->text(), u"ME"_s);
    EXPECT_NE(mine->findChild<QLabel*>(u"reactor-remove-hint"_s), nullptr);
    EXPECT_EQ(amy->findChild<QLabel*>(u"reactor-remove-hint"_s), nullptr);
    auto* glyph = amy->findChild<ReactionGlyph*>();
    ASSERT_NE(glyph, nullptr);
    // The glyph still knows the full code as its key, although it draws something else in its
    // place.
    EXPECT_EQ(glyph->key(), custom);
    EXPECT_EQ(glyph->size(), QSize(26, 26));
    EXPECT_FALSE(glyph->showsPicture()) << "no emoji service: the outlined face";
    mine->click();
    // The removal is waited for, so it may arrive after the click has returned, for instance once
    // the sheet has closed.
    ASSERT_TRUE(testing::spinUntil([&] { return !removed.isEmpty(); }));
    EXPECT_EQ(removed, QStringList{u"👍"_s});
}

TEST(ConversationCardsTest, StoryPiecesJoinRequestsAndSafetyTexts) {
    using P = std::pair<QString, bool>;
    // Each piece is its text and whether it stood between asterisks. The asterisks themselves are
    // dropped, and the spaces stay with the pieces they belong to.
    EXPECT_EQ(TourMessage::storyPieces(u"She *smiles* and waves"_s),
              (QList<P>{{u"She "_s, false}, {u"smiles"_s, true}, {u" and waves"_s, false}}));
    // Text that is an action from end to end gives one piece, without empty ones before and after
    // it.
    EXPECT_EQ(TourMessage::storyPieces(u"*nods*"_s), (QList<P>{{u"nods"_s, true}}));
    QWidget host;
    new LocalizationScope(u"en", &host);
    const auto censor = [](const QString& t) { return QString(t).replace(u"darn"_s, u"****"_s); };
    // The request text goes through the censor that was handed in. With an empty function, as in
    // the next check, it is shown as it came.
    EXPECT_EQ(JoinRequestMessage(u"ann"_s, u"darn, let me in"_s, censor, &host).shownText(),
              u"****, let me in"_s);
    EXPECT_EQ(JoinRequestMessage(u"ann"_s, u"darn, let me in"_s, {}, &host).shownText(),
              u"darn, let me in"_s);
    const auto l10n = lookupAppLocalizations(u"en");
    EXPECT_TRUE(SafetyWarningCard::textFor(*l10n, SafetyWarning::selling).contains(u"buying or selling"_s));
}

// The tour's sample message: its face beside the column (left for others, right for the user's own),
// the painted height the measured one, and the bubble on the face's side.
TEST(ConversationCardsTest, TourMessagePaintsItsFaceAndBubbleOnTheSpeakersSide) {
    QWidget host;
    new LocalizationScope(u"en", &host);
    const auto l10n = lookupAppLocalizations(u"en");
    const ZtTokens tokens = zt(&host);
    for (const bool own : {false, true}) {
        const TourMessage::Fields fields{MessageType::ic, u"Bram"_s, u"21:05"_s,
                                         u"*sets down two mugs* This storm won't pass before morning."_s,
                                         own};
        // As wide as the width passed to paint below, so x positions in the image are positions in
        // the message.
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined memory, so it is cleared before anything is painted or
        // read.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The callback stands in for the avatar's painter: it draws nothing and only records the
        // box it was given.
        QRectF face;
        const double height = TourMessage::paint(
            painter, QPointF(0, 0), 320, fields, [&](QPainter&, const QRectF& box) { face = box; }, tokens,
            *l10n, QFont());
        // The painter has to finish before the pixels are read.
        painter.end();
        EXPECT_EQ(face.size(), QSizeF(34, 34));
        EXPECT_EQ(face.left(), own ? 320 - 34 : 0) << own;
        // The height that paint returns has to match the measured one exactly, as a caller that
        // reserves room by heightFor would otherwise cut the message or leave a gap.
        EXPECT_DOUBLE_EQ(height, TourMessage::heightFor(fields, 320, QFont()));
        // The bubble starts under the header row, 8 px beyond the face, on the face's side.
        const QColor fill = MessagePresentation::typeColor(MessageType::ic, tokens, own);
        // Six pixels inside the bubble, past the face of 34 and the gap of 8: x is 48 for another
        // speaker and 320 - 48 = 272 for the user's own line.
        const int x = own ? 320 - 34 - 8 - 6 : 34 + 8 + 6;
        // rgb() leaves the alpha out, so only the colour is compared.
        EXPECT_EQ(image.pixelColor(x, 36).rgb(), fill.rgb()) << own;
    }
}

// A row laid out by the kind, for its boxes.
class MessageRowKindTest : public ::testing::Test {
protected:
    // Returns the layout as the base type. Tests cast it to MessageRowLayout and keep a reference,
    // so they must hold the returned pointer for as long as they read from it.
    std::shared_ptr<PaintedRowLayout> lay(const std::shared_ptr<MessageRow>& row, int width = 600) {
        PaintedRow painted{u"place:k"_s, 2, row};
        RowLayoutContext context;
        context.width = width;
        // The context only points at the tokens, so they live in the fixture and not in this
        // function.
        context.tokens = &tokens_;
        return kind_.layout(painted, context);
    }
    // Takes a copy of the message, so a test may change its own and ask for a second row. The
    // motion key is the message id, which is also what the highlight is looked up by.
    std::shared_ptr<MessageRow> row(const Message& m) {
        auto r = std::make_shared<MessageRow>();
        r->message = m;
        r->me = u"me"_s;
        r->motionKey = m.messageId;
        return r;
    }
    // Whether the face the emoji picker draws from is on this machine.
    static bool hasColourEmojiFace() {
        QFont colourFace(u"Noto Color Emoji"_s);
        // QFontInfo reports the face that was really matched, so a missing font shows up under
        // another family's name and the comparison below fails.
        colourFace.setStyleStrategy(QFont::NoFontMerging);
        return QFontInfo(colourFace).family() == u"Noto Color Emoji"_s;
    }
    // How many of the image's pixels are opaque and of the colour `is` picks.
    static int pixelsOf(const QImage& image, const std::function<bool(QColor)>& is) {
        int count = 0;
        // Pixels with an alpha of 200 or less are skipped, which leaves out the faint edges of
        // antialiased shapes.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).alpha() > 200 && is(image.pixelColor(x, y)) ? 1 : 0;
        return count;
    }
    ZtTokens tokens_;
    // The clock is fixed at an hour after the base line's time, so nothing in a layout depends on
    // the day the test runs.
    MessageRowKind kind_{MessageRowTexts{}, [] { return QDateTime(QDate(2024, 5, 1), QTime(13, 0)); }};
};

TEST_F(MessageRowKindTest, AStickerWithTextIsInlineAndAloneIsFullSize) {
    Message m = ownLine();
    Attachment sticker;
    sticker.type = AttachmentType::sticker;
    sticker.id = u"s1"_s;
    sticker.url = u"https://cdn.example.com/s.png"_s;
    m.attachments = {sticker};
    // The base line's "hello" is still there, so the sticker goes into the text as a slot.
    auto withText = lay(row(m));
    const auto& a = static_cast<const MessageRowLayout&>(*withText);
    ASSERT_EQ(a.spans.slots.size(), 1);
    EXPECT_EQ(a.spans.slots[0].kind, MessageSpans::SlotKind::sticker);
    // The sticker has no pixel size, so its inline box is the full 24 wide.
    EXPECT_NEAR(a.slotBoxes[0].width(), 24, 0.01);
    // A sticker placed in the text must not be listed as an attachment as well, or it would be
    // drawn twice.
    EXPECT_TRUE(a.attachments.isEmpty());

    // Only the text is taken away. The same sticker then leaves the text flow and becomes an
    // attachment at the full 180 by 180.
    m.content.clear();
    auto alone = lay(row(m));
    const auto& b = static_cast<const MessageRowLayout&>(*alone);
    EXPECT_TRUE(b.spans.slots.isEmpty());
    ASSERT_EQ(b.attachments.size(), 1);
    EXPECT_EQ(b.attachments[0].box.size(), QSizeF(180, 180));
    EXPECT_TRUE(b.bare);
}

TEST_F(MessageRowKindTest, LinkAndMentionHitsAreKeyedByUriAndKindId) {
    Message m = ownLine();
    m.userId = u"bob"_s;
    m.content = u"hi @Ann see https://example.com/a"_s;
    m.mentions = {userMention(u"u-ann"_s, u"Ann"_s)};
    auto layout = lay(row(m));
    const auto& l = static_cast<const MessageRowLayout&>(*layout);
    // Each hit is flattened to its part and its key in one string, so both are checked together
    // and a failure can print the whole list.
    QStringList keys;
    for (const auto& h : l.hits)
        keys << QString::number(h.part) + u"="_s + h.key;
    // The mention's hit carries the kind and the id, not the name shown, so two people called Ann
    // would still lead to different places.
    EXPECT_TRUE(keys.contains(QString::number(MessageRowKind::mention) + u"=user:u-ann"_s))
        << keys.join(u' ').toStdString();
    EXPECT_TRUE(keys.contains(QString::number(MessageRowKind::link) + u"=https://example.com/a"_s));
    EXPECT_TRUE(l.linkCard.isEmpty());  // no card while the address has no known preview
}

// The first link's card once its preview is known: the picture at 1.91 to 1 across the card, the
// header by the site name's rule, the title and the description cut at two lines; nothing for an
// address without a preview, nor on a line still sending.
TEST_F(MessageRowKindTest, TheLinkCardShowsThePreviewsPictureHeaderAndTwoLinesOfTitle) {
    const QString longTitle =
        u"The Lantern Inn and its roads, its rivers, its fords, its bridges and every "
        u"lane that leads away from the harbour towards the hills"_s;
    MessageRowSources sources;
    // Stands in for the preview store. Addresses containing "maps" get every field, those
    // containing "plain" only a site name and the title, and the rest have no preview at all.
    sources.linkPreview = [&](const QString& url) -> std::optional<LinkPreview> {
        LinkPreview p;
        p.url = url;
        p.domain = QUrl(url).host();
        p.title = longTitle;
        if (url.contains(u"maps"_s)) {
            p.siteName = u"Maps"_s;
            p.description = u"Roads, rivers and the inn at the ford."_s;
            p.imageUrl = u"https://cdn.example/inn.png"_s;
        } else if (url.contains(u"plain"_s)) {
            p.siteName = u"PLAIN.EXAMPLE"_s;
        } else {
            return std::nullopt;
        }
        return p;
    };
    // The fixture's own kind has no sources and so never knows a preview. This test needs one that
    // is built with the lookup above.
    MessageRowKind kind(
        MessageRowTexts{}, [] { return QDateTime(QDate(2024, 5, 1), QTime(13, 0)); }, sources);
    // The line is bob's, so only the text and the status differ between the calls below.
    const auto layOut = [&](const QString& text, MessageStatus status = MessageStatus::sent) {
        Message m = ownLine();
        m.userId = u"bob"_s;
        m.content = text;
        m.status = status;
        RowLayoutContext context;
        context.width = 600;
        context.tokens = &tokens_;
        return kind.layout(PaintedRow{u"place:k"_s, 2, row(m)}, context);
    };

    const auto pictured = layOut(u"see https://maps.example/lantern"_s);
    const auto& a = static_cast<const MessageRowLayout&>(*pictured);
    ASSERT_TRUE(a.previewed);
    EXPECT_EQ(a.linkHeader, u"Maps \u00B7 maps.example"_s);
    // The row is 600 wide, but the card stops at its own maximum.
    EXPECT_EQ(a.linkCard.width(), MessageRowKind::kLinkCardMax);
    EXPECT_EQ(a.linkImage.width(), a.linkCard.width());
    // Within a pixel of the 1.91 to 1 shape, which leaves room for rounding to whole pixels.
    EXPECT_NEAR(a.linkImage.height(), a.linkCard.width() / 1.91, 1);
    EXPECT_EQ(a.linkImage.topLeft(), a.linkCard.topLeft());
    EXPECT_EQ(a.linkImageUrl, u"https://cdn.example/inn.png"_s);
    ASSERT_EQ(a.linkTitleLines.size(), 2) << "the long title wraps and stops at two lines";
    // The cut is visible to the reader: the second line ends in an ellipsis character.
    EXPECT_TRUE(a.linkTitleLines[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(a.linkDescriptionLines, QStringList{u"Roads, rivers and the inn at the ford."_s});
    // Below the picture: 8 of padding, 16 for the header, a gap of 2, two title lines of 20, a gap
    // of 2, one description line of 16 and 10 at the bottom, which makes 94.
    EXPECT_NEAR(a.linkCard.height(), a.linkImage.height() + 8 + 16 + 2 + 2 * 20 + 2 + 16 + 10, 1);

    // A site name that is the domain in capitals gives the domain alone; no picture, no description.
    const auto plain = layOut(u"https://plain.example/a"_s);
    const auto& b = static_cast<const MessageRowLayout&>(*plain);
    ASSERT_TRUE(b.previewed);
    EXPECT_EQ(b.linkHeader, u"plain.example"_s);
    EXPECT_TRUE(b.linkImage.isEmpty());
    EXPECT_TRUE(b.linkDescriptionLines.isEmpty());
    // The same sum without picture and description gives 76. The 18 missing from the 94 above are
    // the description's gap of 2 and its line of 16.
    EXPECT_NEAR(b.linkCard.height(), 8 + 16 + 2 + 2 * 20 + 10, 1);

    EXPECT_TRUE(
        static_cast<const MessageRowLayout&>(*layOut(u"https://none.example/x"_s)).linkCard.isEmpty());
    // The same address had a card above. Only the status differs, so it is the sending state that
    // holds the card back.
    EXPECT_TRUE(static_cast<const MessageRowLayout&>(
                    *layOut(u"see https://maps.example/lantern"_s, MessageStatus::sending))
                    .linkCard.isEmpty());
}

TEST_F(MessageRowKindTest, HighlightFadesFromThirtyToFifteenAndSwipesActAtSixty) {
    auto r = row(ownLine());
    r->highlighted = true;
    auto layout = lay(r);
    QImage image(600, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    RowPaintContext context;
    context.tokens = &tokens_;
    context.width = 600;
    context.height = layout->height;
    // The time of this paint is where the fade starts. The opacities asked for below are measured
    // from 1000, so the paint has to come first.
    context.nowMs = 1000;
    kind_.paint(painter, PaintedRow{u"place:k"_s, 2, r}, *layout, context);
    EXPECT_NEAR(kind_.highlightOpacityAt(r->motionKey, 1000), 0.30, 1e-9);
    // After 250 ms the value is halfway between the two ends: (0.30 + 0.15) / 2 = 0.225. Long
    // after the fade it rests at 0.15 and does not go on to zero.
    EXPECT_NEAR(kind_.highlightOpacityAt(r->motionKey, 1250), 0.225, 1e-9);
    EXPECT_NEAR(kind_.highlightOpacityAt(r->motionKey, 5000), 0.15, 1e-9);

    int replies = 0, infos = 0;
    r->onReply = [&] { ++replies; };
    // The threshold counts as reached at exactly 60, so 59 does nothing and 60 replies once.
    MessageRowKind::swiped(*r, 59);
    MessageRowKind::swiped(*r, -60);  // no details offered: nothing
    EXPECT_EQ(replies, 0);
    MessageRowKind::swiped(*r, 60);
    EXPECT_EQ(replies, 1);
    // Without a details callback the row cannot be dragged to the left at all. Setting onInfo
    // opens that side down to -80, which lets the finger go past the 60 at which it acts.
    EXPECT_EQ(kind_.swipeRange(PaintedRow{u"k"_s, 2, r}).minimum, 0);
    r->onInfo = [&] { ++infos; };
    MessageRowKind::swiped(*r, -60);
    EXPECT_EQ(infos, 1);
    EXPECT_EQ(kind_.swipeRange(PaintedRow{u"k"_s, 2, r}).minimum, -80);
}

// A paint device that draws nothing and counts the runs of text drawn on it that hold `probe`.
class TextCounter final : public QPaintDevice {
public:
    explicit TextCounter(QString probe) : engine_(std::move(probe)) {}
    // Qt declares this const but wants a pointer it can change, which is why engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    int count() const { return engine_.count; }

protected:
    // QPainter asks the device for its size and resolution before it draws. Zero dots per inch
    // would leave the fonts without a usable size, so these values have to be plausible even
    // though nothing is shown.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return 600;
            case PdmHeight:
                return 400;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt expects this ratio multiplied by its fixed scale factor. A plain 1 here would
                // be read as a tiny fraction.
                return int(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            default:
                return 0;
        }
    }

private:
    struct Engine final : QPaintEngine {
        // Claims every feature, so that QPainter passes the calls on instead of emulating them by
        // other means. Text could otherwise arrive as paths and would not be counted.
        explicit Engine(QString p) : QPaintEngine(AllFeatures), probe(std::move(p)) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // The clip is ignored here, so the count tells which text the row asked to have drawn, not
        // how much of it a clip would let through.
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Called for each run of text, so the count is of runs that hold the probe and not of
        // letters or lines.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            if (item.text().contains(probe))
                ++count;
        }
        Type type() const override { return User; }
        QString probe;
        int count = 0;
    };
    mutable Engine engine_;
};

// An avatar's arrived stills repaint the square its worn art may cover, which takes in the bubble's
// edge beside it: that paint draws the bubble's text only where the square reaches it.
TEST_F(MessageRowKindTest, APaintOfTheWornAvatarsSquareDrawsTheBubblesTextOnlyWhereItReachesIt) {
    struct Case {
        const char* name;
        bool own;
        double reachIntoText;  // how far past the square the part painted goes into the text (0: not)
        int texts;
    };
    const Case cases[] = {
        {"their line", false, 0, 0},
        {"own line", true, 0, 0},
        {"their line, the part reaching into the text", false, 40, 1},
        {"own line, the part reaching into the text", true, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m = ownLine();
        m.content = u"The caravan leaves at dawn"_s;
        // Their line has its avatar on the left, an own line on the right. The same check is made
        // on both sides.
        if (!c.own) {
            m.userId = u"ann"_s;
            m.username = u"Ann"_s;
        }
        auto r = row(m);
        auto layout = lay(r);
        const auto& l = static_cast<const MessageRowLayout&>(*layout);
        ASSERT_TRUE(l.text);
        // Without an overlap the paint of the square would not touch the bubble at all, and a
        // count of zero would prove nothing.
        ASSERT_TRUE(wornAvatarExtent(l).intersects(l.bubble)) << "the square takes in the bubble's edge";
        const auto textsDrawn = [&](std::optional<QRectF> part) {
            // The first ten letters are enough to recognise the bubble's text, and they are found
            // even if the line wraps further on.
            TextCounter counter(m.content.left(10));
            QPainter painter(&counter);
            RowPaintContext context;
            context.tokens = &tokens_;
            context.width = 600;
            context.height = layout->height;
            // Without a part the context keeps its default dirty area and the painter has no clip,
            // which makes it a paint of the whole row.
            if (part) {
                // The row learns the area from the context, since the counting device takes no
                // notice of the clip.
                context.dirty = *part;
                painter.setClipRect(*part);
            }
            kind_.paint(painter, PaintedRow{u"place:k"_s, 2, r}, *layout, context);
            painter.end();
            return counter.count();
        };
        // The baseline for the zeros below: the probe does find the text when it is drawn.
        ASSERT_EQ(textsDrawn(std::nullopt), 1) << "a whole paint draws the text";
        // Rounded out to whole pixels and grown by one on each side, so the area is slightly
        // larger than the avatar's extent and still must not draw the text.
        QRectF square = QRectF(wornAvatarExtent(l).toAlignedRect().adjusted(-1, -1, 1, 1));
        // The text lies to the left of an own line's avatar and to the right of anyone else's, so
        // the area is stretched by 40 towards that side.
        if (c.own)
            square.setLeft(square.left() - c.reachIntoText);
        else
            square.setRight(square.right() + c.reachIntoText);
        EXPECT_EQ(textsDrawn(square), c.texts);
    }
}

// Emoji in a bubble are drawn from the colour emoji face, as the picker shows them, not as the plain
// outline forms the text's own face holds for many of them: on the UI thread and in the first still
// that the bake worker draws from the laid-out values.
TEST_F(MessageRowKindTest, EmojiInABubbleAreDrawnInColourAsThePickerShowsThem) {
    if (!hasColourEmojiFace())
        GTEST_SKIP() << "no colour emoji face on this machine";
    // Wide limits instead of exact colours, since the shades differ between emoji fonts and at the
    // edges. What matters is that plain ink does not pass them.
    const auto yellow = [](QColor c) { return c.red() > 180 && c.green() > 130 && c.blue() < 90; };
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    struct Case {
        const char* name;
        QString text;
        std::function<bool(QColor)> colour;  // a colour the emoji has and the ink never
    };
    const Case cases[] = {
        {"a smile in a sentence", u"Good morning \U0001F600 friends"_s, yellow},
        {"a heart asked for as emoji", u"I love it \u2764\uFE0F"_s, red},
        {"a smile alone, drawn large", u"\U0001F600"_s, yellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m = ownLine();
        m.userId = u"ann"_s;
        m.content = c.text;
        auto layout = lay(row(m));
        const auto& l = static_cast<const MessageRowLayout&>(*layout);
        ASSERT_TRUE(l.text);
        const QRectF box = l.text->boundingRect();
        const auto coloured = [&](const std::function<void(QPainter&)>& draw) {
            // Eight pixels larger than the text, and the drawing is shifted by four, so glyphs
            // that reach a little over their box are not cut off.
            QImage image(box.size().toSize() + QSize(8, 8), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            // The bounding box need not start at the origin, so its corner is moved to the margin
            // first.
            painter.translate(-box.topLeft() + QPointF(4, 4));
            draw(painter);
            painter.end();
            return pixelsOf(image, c.colour);
        };
        EXPECT_GT(coloured([&](QPainter& p) { l.text->draw(&p, QPointF(0, 0)); }), 20) << "on the UI thread";
        // The second way of drawing: a copy of the laid-out values that no longer goes through the
        // text object. It has to bring the colour face along, or the still would differ from the
        // live text.
        const LaidText forBake(*l.text);
        EXPECT_GT(coloured([&](QPainter& p) { forBake.draw(p, QPointF(0, 0)); }), 20) << "in the baked still";
    }
}

// A reaction under a bubble is drawn in colour too: the heart of the quick reactions is red.
TEST_F(MessageRowKindTest, AReactionUnderABubbleIsDrawnInColour) {
    if (!hasColourEmojiFace())
        GTEST_SKIP() << "no colour emoji face on this machine";
    Message m = ownLine();
    m.userId = u"ann"_s;
    m.reactions.insert(u"bob"_s, {u"\u2764\uFE0F"_s});
    auto r = row(m);
    auto layout = lay(r);
    // Rounded up, so a fractional height does not cut the lowest row of pixels, where the
    // reactions are.
    QImage image(600, int(std::ceil(layout->height)), QImage::Format_ARGB32);
    // White has full green and blue, so the background does not count as red.
    image.fill(Qt::white);
    QPainter painter(&image);
    RowPaintContext context;
    context.tokens = &tokens_;
    context.width = 600;
    context.height = layout->height;
    kind_.paint(painter, PaintedRow{u"place:k"_s, 2, r}, *layout, context);
    painter.end();
    EXPECT_GT(pixelsOf(image, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }), 10);
}

// Who a line is from: the participant, the message's own username, and for the user's own lines
// (sent a moment ago, before the user is anyone's participant entry) the signed-in account.
TEST(MessageRowTest, SenderNamesAndPicturesFallBackToTheAccountOnlyOnOwnLines) {
    ChatParticipant amy;
    amy.userId = u"amy"_s;
    amy.username = u"Amy"_s;
    amy.profilePicture = u"https://cdn.example.com/amy.png"_s;
    // Its name and picture both differ from those in the table's messages, so the result shows
    // which source was used.
    const MessageRowAccount account{u"Owner Ann"_s, u"https://cdn.example.com/me.png"_s};
    struct Case {
        const char* name;
        QString userId;
        std::optional<QString> username;
        bool amyListed;
        QString expectedName;
        std::optional<QString> expectedPicture;
    };
    // Name and picture fall back separately: an own line with a username shows that name but still
    // takes the account's picture. Another person's line gets neither from the account, only the
    // text for an unknown user and no picture. A listed participant beats the username stored in
    // the message.
    const Case cases[] = {
        {"own line, nobody listed", u"me"_s, std::nullopt, false, u"Owner Ann"_s,
         u"https://cdn.example.com/me.png"_s},
        {"own line carrying its username", u"me"_s, u"Ann"_s, false, u"Ann"_s,
         u"https://cdn.example.com/me.png"_s},
        {"another's line, nobody listed", u"bob"_s, std::nullopt, false, u"Unknown User"_s, std::nullopt},
        {"another's line with its username", u"bob"_s, u"Bob"_s, false, u"Bob"_s, std::nullopt},
        {"a listed participant wins", u"amy"_s, u"old name"_s, true, u"Amy"_s,
         u"https://cdn.example.com/amy.png"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRow r;
        r.me = u"me"_s;
        r.account = account;
        r.message.userId = c.userId;
        r.message.username = c.username;
        if (c.amyListed)
            r.participants.insert(u"amy"_s, amy);
        EXPECT_EQ(r.senderName(u"Unknown User"_s), c.expectedName);
        EXPECT_EQ(r.senderPicture(), c.expectedPicture);
    }
}

TEST_F(MessageRowKindTest, AnOwnOutOfCharacterLineIsNamedByTheAccount) {
    // Still sending and without a username, so the name can only come from the account.
    Message m = ownLine(MessageStatus::sending);
    m.messageType = MessageType::ooc;
    auto r = row(m);
    r->account = MessageRowAccount{u"Owner Ann"_s, std::nullopt};
    auto layout = lay(r);
    const auto& l = static_cast<const MessageRowLayout&>(*layout);
    QStringList names;
    for (const auto& p : l.meta)
        if (p.role == MessageRowLayout::Piece::name)
            names << p.text;
    // The whole list is compared, so the name must appear once and nothing else may be marked as a
    // name.
    EXPECT_EQ(names, QStringList{u"Owner Ann"_s});
    // The account has no picture, and the avatar's letter is taken from the same name.
    EXPECT_EQ(l.avatarInitial, u"O"_s);
}

// The meta pill's words stand in boxes as wide as they measure in their own font, and each shows as
// its box fits it: whole, or elided where the column cuts it, whether the layout or the first paint
// worked that out. Under another application font the same words are measured again in that font,
// not taken from the widths measured in the first.
TEST_F(MessageRowKindTest, TheMetaPillsWordsAreMeasuredInTheirOwnFontAndShownAsTheirBoxesFit) {
    const QString sans = u"DejaVu Sans"_s, mono = u"DejaVu Sans Mono"_s;
    // A missing face would be replaced by another one without any error, and both rounds might
    // then measure the same font.
    if (QFontInfo(QFont(sans)).family() != sans || QFontInfo(QFont(mono)).family() != mono)
        GTEST_SKIP() << "needs the DejaVu Sans and DejaVu Sans Mono faces";
    Message m;
    m.messageId = u"m1"_s;
    m.chatId = u"chat"_s;
    m.userId = u"amy"_s;
    m.messageType = MessageType::ooc;
    m.content = u"hello"_s;
    // Puts one more word into the pill, besides the name, the type and the time.
    m.edited = true;
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 30));
    struct Case {
        const char* name;
        QString username;
        int width;
        bool cut;  // the name is wider than the column leaves it
    };
    const Case cases[] = {
        {"a short name in a wide row", u"Amy Wayfarer"_s, 600, false},
        {"a long name in a narrow row", u"Amaranth Wayfarer of the Long Eastern Road and the Salt Marshes"_s,
         240, true},
    };
    // The application font is shared by the whole test process, so it is remembered here and set
    // again after the loop.
    const QFont before = QApplication::font();
    QList<double> nameWidths;
    // Both rounds use the fixture's one row kind, so widths it remembers from the first font are
    // still there when the second is set. Taking them over would show up in the width checks
    // below.
    for (const QString& family : {sans, mono}) {
        QFont font = before;
        font.setFamily(family);
        QApplication::setFont(font);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " in " << family.toStdString());
            m.username = c.username;
            auto r = row(m);
            const std::shared_ptr<PaintedRowLayout> layout = lay(r, c.width);
            const auto& l = static_cast<const MessageRowLayout&>(*layout);
            QImage image(c.width, int(layout->height), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                // The painter lives in a block of its own and is finished before the pieces are
                // read. This paint is also the point by which each word's shown text must be
                // settled, if the layout has left it open.
                QPainter painter(&image);
                RowPaintContext context;
                context.tokens = &tokens_;
                context.width = c.width;
                context.height = layout->height;
                kind_.paint(painter, PaintedRow{u"place:k"_s, 2, r}, *layout, context);
            }
            ASSERT_FALSE(l.meta.isEmpty());
            for (const MessageRowLayout::Piece& p : l.meta) {
                SCOPED_TRACE(p.text.toStdString());
                EXPECT_EQ(QFontInfo(p.font).family(), family);
                const QFontMetricsF metrics(p.font);
                const bool name = p.role == MessageRowLayout::Piece::name;
                if (!c.cut) {
                    // With room enough the box is exactly as wide as the whole word, without any
                    // slack.
                    EXPECT_DOUBLE_EQ(p.box.width(), metrics.horizontalAdvance(p.text));
                } else if (name) {
                    // Only the name is required to give way in the narrow row. The other words are
                    // still checked for the text they show.
                    EXPECT_LT(p.box.width(), metrics.horizontalAdvance(p.text));
                }
                ASSERT_TRUE(p.shown.has_value());
                // The half pixel keeps rounding from eliding a word that fits its box exactly.
                EXPECT_EQ(*p.shown, metrics.elidedText(p.text, Qt::ElideRight, p.box.width() + 0.5));
                if (name && c.cut) {
                    EXPECT_NE(*p.shown, p.text);
                }
                // Collected once per font, from the wide row only, which gives the two widths
                // compared at the end.
                if (name && !c.cut)
                    nameWidths.append(p.box.width());
            }
        }
    }
    QApplication::setFont(before);
    ASSERT_EQ(nameWidths.size(), 2);
    EXPECT_NE(nameWidths[0], nameWidths[1]) << "the two faces set the name at different widths";
}

// The type label beside an in-character line reads "AI" only for a line with a character that is an
// AI's: sent by "ai", or a chat character with its AI flag.
TEST_F(MessageRowKindTest, TheTypeLabelSaysAiOnlyForALineWithAnAiCharacter) {
    struct Case {
        const char* name;
        QString userId;
        std::optional<QString> characterId;
        bool characterIsAi;
        QString label;
    };
    // A character is needed in any case: a line from "ai" without one is labelled "IC". With a
    // character, either the sender "ai" or the character's own flag is enough, so the first row
    // reads "AI" although its flag is off.
    const Case cases[] = {
        {"the AI with its character", u"ai"_s, u"c-oracle"_s, false, u"AI"_s},
        {"the AI without a character", u"ai"_s, std::nullopt, false, u"IC"_s},
        {"a player's AI character", u"bob"_s, u"c-oracle"_s, true, u"AI"_s},
        {"a player's own character", u"bob"_s, u"c-oracle"_s, false, u"IC"_s},
        {"a player as themself", u"bob"_s, std::nullopt, false, u"IC"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        m.messageId = u"m1"_s;
        m.chatId = u"chat"_s;
        m.userId = c.userId;
        m.characterId = c.characterId;
        m.messageType = MessageType::ic;
        m.content = u"hello"_s;
        auto r = row(m);
        // The labels are switched on for the row, as the test reads nothing but the pieces marked
        // as labels.
        r->showTypeLabels = true;
        ChatCharacter oracle;
        oracle.characterId = u"c-oracle"_s;
        oracle.isAi = c.characterIsAi;
        // The character is listed in the chat in every row of the table, even when the message
        // names none, so its mere presence must not decide the label.
        r->characters = {oracle};
        auto layout = lay(r);
        QStringList labels;
        for (const auto& p : static_cast<const MessageRowLayout&>(*layout).meta)
            if (p.role == MessageRowLayout::Piece::label)
                labels << p.text;
        // Exactly one label is expected, so a line that got both "IC" and "AI" would fail.
        EXPECT_EQ(labels, QStringList{c.label});
    }
}

// Who stands beside a line and what its tooltip says, by character, type and sender.
TEST(MessageRowAvatarTest, TheAvatarAndItsTooltipFollowTheCharacterTypeAndSender) {
    const auto l10n = lookupAppLocalizations(u"en");
    MessageRowSources sources;
    // Knows two characters by name. Any other id returns nothing, which is how a character looks
    // before it has been loaded.
    sources.characterName = [](const QString& id) -> std::optional<QString> {
        if (id == u"c-oracle"_s)
            return u"Oracle"_s;
        if (id == u"c-wren"_s)
            return u"Wren"_s;
        return std::nullopt;  // not loaded yet
    };
    const MessageRowKind kind(MessageRowTexts::of(*l10n), {}, sources);
    ZtTokens tokens;
    struct Case {
        const char* name;
        QString userId;
        MessageType type;
        std::optional<QString> characterId;
        std::optional<QString> username;
        AvatarKind avatar;
        QString tip;
    };
    // The tooltip names who is behind a character or a narration. It stays empty where that adds
    // nothing, as on the user's own character or an out-of-character line. A character whose name
    // is unknown falls back to the plain avatar and has no tooltip, even though the username is
    // there.
    const Case cases[] = {
        {"an AI character", u"ai"_s, MessageType::ic, u"c-oracle"_s, std::nullopt, AvatarKind::character,
         u"Written by AI"_s},
        {"another player's character", u"bob"_s, MessageType::ic, u"c-wren"_s, u"Bob"_s,
         AvatarKind::character, u"Written by Bob"_s},
        {"the user's own character",
         u"me"_s,
         MessageType::ic,
         u"c-wren"_s,
         u"Me"_s,
         AvatarKind::character,
         {}},
        {"a player's narration", u"bob"_s, MessageType::narrator, std::nullopt, u"Bob"_s,
         AvatarKind::narrator, u"Sent by Bob"_s},
        {"the AI's narration",
         u"ai"_s,
         MessageType::narrator,
         std::nullopt,
         std::nullopt,
         AvatarKind::fallback,
         {}},
        {"out of character", u"bob"_s, MessageType::ooc, std::nullopt, u"Bob"_s, AvatarKind::user, {}},
        {"out of character, nobody known",
         u"zed"_s,
         MessageType::ooc,
         std::nullopt,
         std::nullopt,
         AvatarKind::fallback,
         {}},
        {"a character not loaded yet",
         u"bob"_s,
         MessageType::ic,
         u"c-later"_s,
         u"Bob"_s,
         AvatarKind::fallback,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_shared<MessageRow>();
        r->me = u"me"_s;
        r->message.messageId = u"m1"_s;
        r->message.userId = c.userId;
        r->message.messageType = c.type;
        r->message.characterId = c.characterId;
        r->message.username = c.username;
        r->message.content = u"hello"_s;
        r->message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        RowLayoutContext context;
        context.width = 600;
        context.tokens = &tokens;
        const auto layout = kind.layout(PaintedRow{u"place:m1"_s, 2, r}, context);
        const auto& l = static_cast<const MessageRowLayout&>(*layout);
        EXPECT_EQ(l.avatarKind, c.avatar);
        // The tooltip is found by position in the finished layout, so the centre of the avatar's
        // box is asked, as a pointer resting there would.
        EXPECT_EQ(MessageRowKind::toolTipAt(l, l.avatar.center()), c.tip);
        // A character's name shows the same tooltip as its avatar, but the name box can be empty,
        // and an empty box has no point worth asking about.
        if (c.avatar == AvatarKind::character && !l.nameBox.isEmpty()) {
            EXPECT_EQ(MessageRowKind::toolTipAt(l, l.nameBox.center()), c.tip);
        }
        // Over the bubble there is no tooltip, so reading the text is not disturbed by one.
        EXPECT_TRUE(MessageRowKind::toolTipAt(l, l.bubble.center()).isEmpty());
    }
}

TEST(MessageRowTest, EmojiIdsMatchInAnyCase) {
    MessageRow r;
    // The message holds the id in upper case. It has to be found by either spelling, while an id
    // that differs only in its last four characters must not match.
    r.message.content = u"look :e:"_s + kEmoji.toUpper() + u":"_s;
    EXPECT_TRUE(r.containsEmojiId(kEmoji));
    EXPECT_TRUE(r.containsEmojiId(kEmoji.toUpper()));
    EXPECT_FALSE(r.containsEmojiId(u"0a1b2c3d-0000-4000-8000-00000000ffff"_s));
}

// Live updates through the list: only the rows they concern are new objects (laid out again).
TEST(MessageListLiveUpdatesTest, AUsernameEventOrANewParticipantEntryRebuildsOnlyThatSendersRows) {
    async::FakeClock clock;
    QWidget host;
    new LocalizationScope(u"en", &host);
    MessageListView::Config config;
    config.me = u"me"_s;
    auto* view = new MessageListView(config, clock, &host);
    MessagesState state;
    state.status = MessagesStatus::success;
    // Odd rows are bob's (m1, m3, m5) and even rows amy's (m0, m2, m4). Only m4 carries the emoji.
    // The minutes added to the times keep the lines in a definite order.
    for (int i = 0; i < 6; ++i) {
        Message m = ownLine();
        m.messageId = u"m%1"_s.arg(i);
        m.userId = i % 2 ? u"bob"_s : u"amy"_s;
        m.content = i == 4 ? u"x :e:"_s + kEmoji.toUpper() + u":"_s : u"line"_s;
        m.createdAt = m.createdAt.addSecs(i * 60);
        state.messages.append(m);
    }
    view->setState(state);
    // Remembers for each row which data object it had. The addresses are only compared later and
    // not followed, since the old objects may be gone by then.
    auto snapshot = [&] {
        QHash<QString, const PaintedRowData*> out;
        for (const PaintedRow& r : view->model().rows())
            out.insert(r.key, r.data.get());
        return out;
    };
    // A row counts as changed when its data object is another one. A key that was not there before
    // gives a null pointer and so counts as well. The list is sorted to make the comparison
    // independent of the order of the rows.
    auto changed = [&](const QHash<QString, const PaintedRowData*>& before) {
        QStringList out;
        for (const PaintedRow& r : view->model().rows())
            if (before.value(r.key) != r.data.get())
                out << r.key;
        out.sort();
        return out;
    };
    auto before = snapshot();
    view->senderChanged(u"bob"_s);
    EXPECT_EQ(changed(before), (QStringList{u"place:m1"_s, u"place:m3"_s, u"place:m5"_s}));
    before = snapshot();
    // The event brings the id in lower case, while the line has it in upper case, so the match
    // must ignore case here too.
    view->emojiLoaded(kEmoji);
    EXPECT_EQ(changed(before), (QStringList{u"place:m4"_s}));

    // The state's participants: a new entry for bob rebuilds bob's rows only.
    ChatParticipant amy, bob;
    amy.userId = u"amy"_s;
    amy.username = u"Amy"_s;
    bob.userId = u"bob"_s;
    bob.username = u"Bob"_s;
    state.participants = {{u"amy"_s, amy}, {u"bob"_s, bob}};
    view->setState(state);
    // Taken after both participants are in place, so that the first arrival of the entries is not
    // counted and only bob's new name is measured.
    before = snapshot();
    bob.username = u"Robert"_s;
    state.participants.insert(u"bob"_s, bob);
    view->setState(state);
    EXPECT_EQ(changed(before), (QStringList{u"place:m1"_s, u"place:m3"_s, u"place:m5"_s}));
}

// Rows are marked displayed when they first come into the viewport (not the margin laid out around
// it), and again when a confirmed message replaces its temporary copy under the same key.
TEST(MessageListDisplayedTest, RowsInTheViewportOnlyAndAgainForANewIdUnderTheSameKey) {
    async::FakeClock clock;
    // Moves the clock off its starting point before the motion object is made.
    clock.advance(1000);
    ChatMotion motion(clock);
    QWidget host;
    new LocalizationScope(u"en", &host);
    host.resize(400, 500);
    QStringList displayed;
    MessageListView::Config config;
    config.me = u"me"_s;
    config.motion = &motion;
    // Records ids in the order of the reports. Repeats stay in the list, which is what the later
    // counts rely on.
    config.onDisplayed = [&](const Message& m) { displayed << m.messageId; };
    auto* view = new MessageListView(config, clock, &host);
    view->resize(host.size());
    host.show();
    // The reports come from painting the viewport, so the window has to be on screen before the
    // test starts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    MessagesState state;
    state.status = MessagesStatus::success;
    for (int i = 0; i < 120; ++i) {
        Message m = ownLine();
        // Padded to three digits, so the ids run from m000 to m119 and none is confused with
        // another.
        m.messageId = u"m%1"_s.arg(i, 3, 10, QChar(u'0'));
        m.userId = u"bob"_s;
        m.createdAt = m.createdAt.addSecs(i * 60);
        state.messages.append(m);
    }
    // Lays out first and then repaints at once, without waiting for the event loop. The clock is
    // moved before that, so rows still making their entrance are at rest when they are painted.
    auto paint = [&] {
        clock.advance(2000);  // past any entrance
        view->list().layoutNow();
        view->list().viewport()->repaint();
        view->list().viewport()->repaint();
    };
    view->setState(state);
    paint();
    ASSERT_FALSE(displayed.isEmpty());
    EXPECT_LT(displayed.size(), 20);  // the rows on screen, not all that were laid out
    // The list opens at its newest end, so the last line is on screen. The line thirty places from
    // the end is not, although it may lie in the margin that was laid out.
    EXPECT_TRUE(displayed.contains(u"m119"_s));
    EXPECT_FALSE(displayed.contains(u"m090"_s)) << displayed.join(u' ').toStdString();
    const qsizetype seen = displayed.size();
    paint();
    // Painting the same rows again reports nothing new.
    EXPECT_EQ(displayed.size(), seen);

    Message mine = ownLine(MessageStatus::sending);
    mine.messageId = u"temp_x"_s;
    // Later than the last line, so the new one goes to the bottom, where it can be seen.
    mine.createdAt = state.messages.last().createdAt.addSecs(60);
    state.messages.append(mine);
    view->setState(state);
    paint();
    EXPECT_EQ(displayed.last(), u"temp_x"_s);
    // The confirmed message takes the place of the temporary one, with a new id and status at the
    // same position in the list. The id is what counts as newly displayed, so the row is reported
    // a second time.
    state.messages.last().messageId = u"srv_1"_s;
    state.messages.last().status = MessageStatus::sent;
    view->setState(state);
    paint();
    EXPECT_EQ(displayed.last(), u"srv_1"_s);
    // Once only, although paint() repaints the viewport twice.
    EXPECT_EQ(displayed.count(u"srv_1"_s), 1);
}

}  // namespace
}  // namespace zt
