// Voice messages in the painted message list: a row with recordings gets a pooled strip of bubbles
// placed over the boxes its layout gave them (one bubble per recording, ids "<message>/<attachment>"),
// rows without recordings get none, and a strip that scrolls away goes back to the pool and serves
// the next voice row. Once the rows stand still the list paints nothing more: binding the strips again
// at a layout changes nothing in them, so their repaints do not paint the rows under them, which would
// lay out and bind again, frame after frame.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/theme/theme_scope.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/voice/voice_message_bubble.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kMessageKind = 2;

Attachment recording(const QString& id) {
    Attachment a;
    a.id = id;
    a.url = u"https://files.example/"_s + id + u".m4a"_s;
    a.type = AttachmentType::audio;
    a.durationMs = 3000;
    return a;
}

Attachment film(const QString& id) {
    Attachment a;
    a.id = id;
    a.url = u"https://files.example/"_s + id + u".mp4"_s;
    a.type = AttachmentType::video;
    a.durationMs = 8000;
    return a;
}

PaintedRow row(const QString& id, QList<Attachment> attachments, const QString& text = {}) {
    auto r = std::make_shared<MessageRow>();
    r->me = u"me"_s;
    r->message.messageId = id;
    r->message.userId = u"bob"_s;
    r->message.content = text;
    r->message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    r->message.attachments = std::move(attachments);
    r->motionKey = id;
    r->rowKey = u"row:"_s + id;
    return {r->rowKey, kMessageKind, r};
}

class VoiceRowEmbedTest : public ::testing::Test {
protected:
    void SetUp() override {
        new LocalizationScope(u"en", &host_);
        list_ = new PaintedList(clock_, &host_);
        list_->setDelegate(kMessageKind, std::make_shared<MessageRowKind>(MessageRowTexts{}, [] {
                               return QDateTime(QDate(2024, 5, 1), QTime(13, 0));
                           }));
        list_->resize(700, 500);
        host_.resize(700, 500);
        host_.show();
        list_->setModel(&model_);
    }
    VoiceBubbleStrip* stripOf(const QString& key) {
        return qobject_cast<VoiceBubbleStrip*>(list_->boundEmbeds().value(key));
    }

    async::FakeClock clock_;
    QWidget host_;
    PaintedListModel model_;
    PaintedList* list_ = nullptr;
};

TEST_F(VoiceRowEmbedTest, VoiceRowsGetBubblesOverTheirBoxes) {
    model_.update({row(u"m1"_s, {recording(u"a1"_s), recording(u"a2"_s)}, u"two takes"_s),
                   row(u"m2"_s, {}, u"plain text"_s)});
    list_->layoutNow();
    VoiceBubbleStrip* strip = stripOf(u"row:m1"_s);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(list_->boundEmbeds().size(), 1);  // the text row has none
    const QList<VoiceMessageBubble*> bubbles = strip->bubbles();
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0]->playbackId(), u"m1/a1"_s);
    EXPECT_EQ(bubbles[1]->playbackId(), u"m1/a2"_s);
    EXPECT_EQ(bubbles[0]->objectName(), u"voice-bubble-m1/a1"_s);

    // Each bubble sits where the row laid out its recording.
    const auto* layout = static_cast<const MessageRowLayout*>(list_->layoutOf(list_->indexOf(u"row:m1"_s)));
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->attachments.size(), 2);
    const QRectF rowBox = list_->rowRect(list_->indexOf(u"row:m1"_s));
    for (int i = 0; i < 2; ++i) {
        const QRect shown(strip->mapTo(list_->viewport(), bubbles[i]->geometry().topLeft()),
                          bubbles[i]->size());
        const QPointF want = layout->attachments[i].box.translated(rowBox.topLeft()).topLeft();
        EXPECT_LE(std::abs(shown.left() - want.x()), 1) << i;  // whole pixels of the widget
        EXPECT_LE(std::abs(shown.top() - want.y()), 1) << i;
        EXPECT_EQ(shown.width(), int(MessageAttachments::kVoiceWidth)) << i;
    }
}

TEST_F(VoiceRowEmbedTest, AStripThatLeavesServesTheNextVoiceRow) {
    QList<PaintedRow> rows;
    rows.append(row(u"v1"_s, {recording(u"a"_s)}));
    for (int i = 0; i < 30; ++i)
        rows.append(row(u"t%1"_s.arg(i), {}, u"line %1"_s.arg(i)));
    rows.append(row(u"v2"_s, {recording(u"b"_s)}));
    model_.update(rows);
    list_->layoutNow();
    VoiceBubbleStrip* first = stripOf(u"row:v1"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stripOf(u"row:v2"_s), nullptr);  // off screen
    list_->jumpTo(rows.size() - 1, 0);
    list_->layoutNow();
    EXPECT_EQ(stripOf(u"row:v1"_s), nullptr);
    ASSERT_EQ(stripOf(u"row:v2"_s), first);  // the same widget, bound again
    EXPECT_EQ(first->bubbles().first()->playbackId(), u"v2/b"_s);
}

TEST_F(VoiceRowEmbedTest, RowsWithRecordingsStandStillOnceShown) {
    model_.update({row(u"v1"_s, {recording(u"a"_s)}, u"a voice"_s), row(u"f1"_s, {film(u"b"_s)}, u"a film"_s),
                   row(u"t1"_s, {}, u"plain text"_s)});
    list_->layoutNow();
    ASSERT_EQ(list_->boundEmbeds().size(), 2);
    const auto settle = [this] {
        for (int i = 0; i < 20; ++i) {
            clock_.advance(16);
            QCoreApplication::processEvents();
        }
    };
    settle();
    const int frames = list_->paintedFrames();
    const int layouts = list_->layoutPasses();
    settle();
    EXPECT_EQ(list_->paintedFrames(), frames) << "nothing moves, nothing is painted";
    EXPECT_EQ(list_->layoutPasses(), layouts);
}

}  // namespace
}  // namespace zt
