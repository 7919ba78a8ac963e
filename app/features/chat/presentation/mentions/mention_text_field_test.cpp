// The mention field over its controller: typing, backspace and paste in the editor reach the
// controller through one sync point, a cut token remainder is written back into the editor, the
// controller's own changes (a pick, a clear) show in the editor, and standing mentions are drawn in
// the mention style; emoji are drawn in colour.

#include "features/chat/presentation/mentions/mention_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Opens the drop and paste entry to the test.
class ExposedField : public MentionTextField {
public:
    using MentionTextField::insertFromMimeData;
    using MentionTextField::MentionTextField;
};

class MentionTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        new LocalizationScope(u"en", &window_);
        field_ = new ExposedField(controller_, &window_);
        window_.resize(500, 120);
        field_->resize(500, 120);
        window_.show();
        QApplication::setActiveWindow(&window_);
        field_->setFocus();
        QApplication::processEvents();
        connect();
    }
    void connect() {
        QObject::connect(field_, &MentionTextField::textEdited,
                         [this](const QString& t) { edited_.append(t); });
    }
    QString shown() const { return field_->toPlainText(); }
    // The mention-styled ranges of the first block, as "start+length".
    QStringList styled() const {
        QStringList out;
        for (const QTextLayout::FormatRange& r : field_->document()->firstBlock().layout()->formats()) {
            if (r.format.fontWeight() == 600) {
                out.append(u"%1+%2"_s.arg(r.start).arg(r.length));
            }
        }
        return out;
    }
    void pickAnn() {
        QTest::keyClicks(field_, u"Hi @"_s);
        controller_.insertMention({MentionKind::user, u"u-ann"_s, u"Ann"_s, std::nullopt}, 4, 3);
    }

    QWidget window_;
    MentionTextEditingController controller_;
    ExposedField* field_ = nullptr;
    QStringList edited_;
};

TEST_F(MentionTextFieldTest, TypingReachesTheControllerAndAPickShowsInTheEditor) {
    pickAnn();
    EXPECT_EQ(shown(), u"Hi @Ann "_s);
    EXPECT_EQ(field_->textCursor().position(), 8);
    EXPECT_EQ(styled(), QStringList{u"3+4"_s});
    QTest::keyClicks(field_, u"hello"_s);
    EXPECT_EQ(controller_.text(), u"Hi @Ann hello"_s);
    EXPECT_EQ(controller_.mentions().size(), 1);
    EXPECT_EQ(edited_.last(), u"Hi @Ann hello"_s);
}

TEST_F(MentionTextFieldTest, BackspaceIntoATokenTakesTheWholeToken) {
    pickAnn();
    QTextCursor cursor = field_->textCursor();
    cursor.setPosition(7);
    field_->setTextCursor(cursor);
    QTest::keyClick(field_, Qt::Key_Backspace);
    EXPECT_EQ(shown(), u"Hi  "_s);
    EXPECT_EQ(controller_.text(), u"Hi  "_s);
    EXPECT_EQ(field_->textCursor().position(), 3);
    EXPECT_TRUE(controller_.composerMentions().isEmpty());
    EXPECT_TRUE(styled().isEmpty());
}

TEST_F(MentionTextFieldTest, TypingInsideATokenKeepsItsLettersUnstyled) {
    pickAnn();
    QTextCursor cursor = field_->textCursor();
    cursor.setPosition(5);
    field_->setTextCursor(cursor);
    QTest::keyClicks(field_, u"x"_s);
    EXPECT_EQ(shown(), u"Hi @Axnn "_s);
    EXPECT_TRUE(controller_.mentions().isEmpty());
    EXPECT_TRUE(styled().isEmpty());
}

TEST_F(MentionTextFieldTest, AnInputMethodsPreEditIsTheComposingRangeAndDrawsPlain) {
    pickAnn();
    QInputMethodEvent preedit(u"ka"_s, {});
    QApplication::sendEvent(field_, &preedit);
    EXPECT_EQ(controller_.text(), u"Hi @Ann ka"_s);
    EXPECT_EQ(controller_.value().composing, (TextRange{8, 10}));
    EXPECT_EQ(controller_.runs(), (QList<MentionRun>{{0, 10, false}}));
    EXPECT_TRUE(styled().isEmpty());
    EXPECT_EQ(shown(), u"Hi @Ann "_s);  // the pre-edit is not part of the document yet

    QInputMethodEvent commit;
    commit.setCommitString(u"か"_s);
    QApplication::sendEvent(field_, &commit);
    EXPECT_EQ(controller_.text(), u"Hi @Ann か"_s);
    EXPECT_FALSE(controller_.value().isComposing());
    EXPECT_EQ(styled(), QStringList{u"3+4"_s});
    EXPECT_EQ(controller_.mentions().size(), 1);
}

TEST_F(MentionTextFieldTest, PastedRichTextArrivesAsPlainTextAndClearingEmptiesTheEditor) {
    QMimeData rich;
    rich.setHtml(u"<b>bold</b> words"_s);
    rich.setText(u"bold words"_s);
    field_->insertFromMimeData(&rich);
    EXPECT_EQ(controller_.text(), u"bold words"_s);
    controller_.clear();
    EXPECT_TRUE(shown().isEmpty());
}

// Emoji written in the field are drawn from the colour emoji face, as the bubble the text becomes
// draws them, not as the plain outline forms of the field's own face; a mention beside them keeps
// its style, and a line with an emoji fits the one line the field is high without scrolling.
TEST_F(MentionTextFieldTest, EmojiAreDrawnInColourBesideAMentionWithinOneLine) {
    pickAnn();
    const int oneLine = field_->sizeHint().height();
    field_->insertPlainText(u"so glad \U0001F600"_s);
    EXPECT_EQ(controller_.text(), u"Hi @Ann so glad \U0001F600"_s);
    EXPECT_EQ(styled(), QStringList{u"3+4"_s});
    QStringList faces;
    for (const QTextLayout::FormatRange& r : field_->document()->firstBlock().layout()->formats()) {
        if (r.start <= 16 && r.start + r.length >= 18) {
            faces = r.format.fontFamilies().toStringList();
        }
    }
    EXPECT_TRUE(faces.contains(u"Noto Color Emoji"_s)) << faces.join(u", "_s).toStdString();
    EXPECT_EQ(field_->sizeHint().height(), oneLine);

    QFont colourFace(u"Noto Color Emoji"_s);
    colourFace.setStyleStrategy(QFont::NoFontMerging);
    if (QFontInfo(colourFace).family() != u"Noto Color Emoji"_s) {
        GTEST_SKIP() << "no colour emoji face on this machine";
    }
    field_->resize(500, oneLine);
    QApplication::processEvents();
    EXPECT_EQ(field_->verticalScrollBar()->maximum(), 0) << "one line with an emoji scrolls";
    const QImage image = field_->grab().toImage();
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 180 && c.green() > 130 && c.blue() < 90 ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 20) << "the smile is not drawn in colour";
}

}  // namespace
}  // namespace zt
