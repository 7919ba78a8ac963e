// What the reply preview says of the replied-to message: a single custom emoji by name (or "Custom
// Emoji"), a picture, sticker or GIF by its kind whatever its caption, a file, video or voice message
// without text by its kind, else the text with its emoji codes; and which picture it shows.

#include "features/chat/presentation/widgets/reply_preview.h"

#include <gtest/gtest.h>

#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// The only id the table's lookup resolves. The second test passes no lookup, so the same id falls
// back to the general name there.
const QString kCat = u"11111111-2222-3333-4444-555555555555"_s;

// Without a type the message carries no attachment at all. With one it gets a single attachment
// whose file name and addresses are the same for each type, so a difference between two cases
// comes from the type or the text alone.
Message withContent(const QString& content, std::optional<AttachmentType> type = std::nullopt) {
    Message m;
    m.messageId = u"m1"_s;
    m.content = content;
    if (type) {
        Attachment a;
        a.type = *type;
        // The full and thumbnail addresses differ so that an expectation shows which one was
        // taken; the photo, sticker and GIF cases all expect the thumbnail.
        a.url = u"https://cdn.example/full"_s;
        a.thumbnailUrl = u"https://cdn.example/thumb"_s;
        a.fileName = u"notes.pdf"_s;
        m.attachments = {a};
    }
    return m;
}

TEST(ReplyPreviewLine, Table) {
    const auto l10n = lookupAppLocalizations(u"en");
    const ReplyEmojiLookup emojis = [](const QString& id) -> std::optional<ReplyEmoji> {
        if (id.compare(kCat, Qt::CaseInsensitive) == 0) {
            return ReplyEmoji{u"cat"_s, u"https://cdn.example/cat.png"_s};
        }
        // An id without an entry must still give a label, the general emoji name, and leave the
        // picture unset.
        return std::nullopt;
    };
    struct Case {
        const char* name;
        Message message;
        // Unset means the line has no label and the message's own text is shown, as for the video
        // with text.
        std::optional<QString> label;
        std::optional<QString> picture;
    };
    // The first case has blanks around the code and still counts as a single emoji.
    const QList<Case> cases = {
        {"a single known emoji", withContent(u" :e:"_s + kCat + u": "_s), u":cat:"_s,
         u"https://cdn.example/cat.png"_s},
        {"upper case without the kind", withContent(u":"_s + kCat.toUpper() + u':'), u":cat:"_s,
         u"https://cdn.example/cat.png"_s},
        {"an unknown emoji", withContent(u":s:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee:"_s), u":Custom Emoji:"_s,
         std::nullopt},
        {"a photo with a caption", withContent(u"look"_s, AttachmentType::image), u"📷 Photo"_s,
         u"https://cdn.example/thumb"_s},
        {"a sticker", withContent(QString(), AttachmentType::sticker), u"🏷\uFE0F Sticker"_s,
         u"https://cdn.example/thumb"_s},
        {"a GIF", withContent(QString(), AttachmentType::gif), u"🎞\uFE0F GIF"_s,
         u"https://cdn.example/thumb"_s},
        {"a voice message", withContent(QString(), AttachmentType::audio), u"🎤 Voice message"_s,
         std::nullopt},
        {"a file", withContent(QString(), AttachmentType::file), u"📎 notes.pdf"_s, std::nullopt},
        {"a video without text", withContent(QString(), AttachmentType::video), u"🎥 Video"_s, std::nullopt},
        {"a video with text", withContent(u"watch"_s, AttachmentType::video), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing case, as all of them share the two expectations below.
        SCOPED_TRACE(c.name);
        const ReplyLine line = ReplyPreview::lineFor(c.message, emojis, *l10n);
        EXPECT_EQ(line.label, c.label);
        EXPECT_EQ(line.pictureUrl, c.picture);
    }
}

TEST(ReplyPreviewLine, TextKeepsItsEmojiCodesAsPieces) {
    const auto l10n = lookupAppLocalizations(u"en");
    // The empty lookup leaves the emoji unnamed, yet its piece keeps the id beside the fallback
    // text. The blanks next to the code stay with the neighbouring text pieces, and those carry no
    // id.
    const ReplyLine line = ReplyPreview::lineFor(withContent(u"hi :e:"_s + kCat + u": there"_s), {}, *l10n);
    EXPECT_EQ(line.pieces,
              (QList<ReplyPiece>{
                  {u"hi "_s, std::nullopt}, {u":Custom Emoji:"_s, kCat}, {u" there"_s, std::nullopt}}));
}

}  // namespace
}  // namespace zt
