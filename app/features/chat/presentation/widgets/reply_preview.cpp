/*
 * Reduces a replied-to message to a ReplyLine and shows it as a title over a single painted line,
 * with a picture beside them when the line has one. The static functions do the deciding from the
 * message, the emoji lookup and the texts alone, so they work without a widget. The constructor
 * computes the line once and builds the body from it; later, setMessage and refresh compute it
 * again and rebuild the body only when the result differs. The emoji lookup is asked both while
 * the line is computed and again on painting, so it has to stay callable as long as the preview
 * lives.
 */
#include "features/chat/presentation/widgets/reply_preview.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

constexpr int kPicture = 36;
constexpr int kInlineEmoji = 16;

// The kinds that lineFor labels even when the message has text, and whose own picture is shown
// cropped at the right.
bool isVisual(AttachmentType type) {
    return type == AttachmentType::image || type == AttachmentType::gif || type == AttachmentType::sticker;
}

// A scheme may leave the variant colour unset; an invalid QColor is no usable ink, so the plain
// surface ink stands in.
QColor variantInk(const ColorScheme& scheme) {
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

// The second line: the fixed label in italics, or the text with small emoji boxes, cut with "…".
class ReplyContentLine : public QWidget {
public:
    // Takes the line and the lookup by value, so the widget never refers back to the preview's
    // fields, which are reassigned when the line changes.
    ReplyContentLine(ReplyLine line, ReplyEmojiLookup emojis, QWidget* parent)
        : QWidget(parent), line_(std::move(line)), emojis_(std::move(emojis)) {
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
        // Ignoring the width hint keeps a long message from widening the composer: the widget
        // takes the width it is given and paintEvent cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The taller of text and emoji box decides, plus 2 px: with a 15 px font height the line
        // is 16 + 2 = 18 px high, so a box has 1 px above and below.
        setFixedHeight(std::max(QFontMetrics(f).height(), kInlineEmoji) + 2);
        // One picture per known emoji of the line, drawn with it.
        InstantImageOptions options;
        options.width = kInlineEmoji;
        options.height = kInlineEmoji;
        options.fit = ImageFit::contain;
        for (const ReplyPiece& piece : line_.pieces) {
            // An emoji repeated in the line shares one picture, since the map is keyed by id.
            // Without a lookup no pictures are made.
            if (!piece.emojiId || !emojis_ || pictures_.contains(*piece.emojiId)) {
                continue;
            }
            if (const std::optional<ReplyEmoji> emoji = emojis_(*piece.emojiId)) {
                auto picture =
                    std::make_shared<InstantImagePaint>(AppImages::emoji(emoji->url), options, clock_);
                // buildBody deletes this widget whenever the line changes, so the callback holds a
                // guarded pointer and does nothing if a picture reports after that.
                const QPointer<QWidget> self(this);
                picture->setOnChanged([self] {
                    if (self) {
                        self->update();
                    }
                });
                picture->start(nullptr, false);
                pictures_.insert(*piece.emojiId, picture);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(variantInk(scheme));
        // A label is the whole line: pieces are drawn only when it is unset. It is measured with
        // the italic font, because the upright one would cut at the wrong place.
        if (line_.label) {
            QFont italic = font();
            italic.setItalic(true);
            painter.setFont(italic);
            painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetrics(italic).elidedText(*line_.label, Qt::ElideRight, width()));
            return;
        }
        const QFontMetrics fm(font());
        qreal x = 0;
        const qreal limit = width();
        for (const ReplyPiece& piece : line_.pieces) {
            // Each piece advances x by what it used; once the right edge is reached, the rest
            // could not be seen.
            if (x >= limit) {
                break;
            }
            if (piece.emojiId) {
                const std::optional<ReplyEmoji> emoji = emojis_ ? emojis_(*piece.emojiId) : std::nullopt;
                if (emoji) {
                    // Until the picture arrives, or when it fails, the box stays empty.
                    const QRectF box(x + 1, (height() - kInlineEmoji) / 2.0, kInlineEmoji, kInlineEmoji);
                    if (const auto picture = pictures_.value(*piece.emojiId)) {
                        picture->paint(painter, box, clock_.monotonicMs());
                    }
                    // The box and 1 px on each side: an emoji at x = 0 fills 1 to 17 and the next
                    // piece starts at 18. The advance is the same with or without a loaded
                    // picture, so the text does not shift when one arrives.
                    x += 1 + kInlineEmoji + 1;
                    continue;
                }
                // The lookup does not know this emoji, so its stored text is drawn in italics,
                // such as the general emoji name between colons.
                QFont italic = font();
                italic.setItalic(true);
                painter.setFont(italic);
                const QString text = piece.text;
                const QString shown = QFontMetrics(italic).elidedText(text, Qt::ElideRight, int(limit - x));
                painter.drawText(QRectF(x, 0, limit - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
                x += QFontMetrics(italic).horizontalAdvance(shown);
                // Plain pieces are measured with the upright font, so it must be back before the
                // next one is drawn.
                painter.setFont(font());
                continue;
            }
            QString text = piece.text;
            // drawText would start a new line at a line break; a space keeps a message of several
            // lines on this one.
            text.replace(u'\n', u' ');
            const QString shown = fm.elidedText(text, Qt::ElideRight, int(limit - x));
            painter.drawText(QRectF(x, 0, limit - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
            x += fm.horizontalAdvance(shown);
            // A shortened piece already ends in "…", so nothing may follow it. The comparison uses
            // the text after the line breaks were replaced, so a break alone does not count as a
            // cut.
            if (shown != text) {
                break;
            }
        }
    }

private:
    ReplyLine line_;
    ReplyEmojiLookup emojis_;
    async::Clock& clock_ = async::defaultClock();
    QHash<QString, std::shared_ptr<InstantImagePaint>> pictures_;
};

}  // namespace

// Compiled on the first call and shared afterwards. Group 1 is the optional kind letter with its
// colon. A code is 38 characters long, or 40 with the kind letter.
const QRegularExpression& ReplyPreview::emojiPattern() {
    static const QRegularExpression pattern(
        u":([es]:)?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}):"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Looks at the first match only and asks that it span the whole trimmed text. Two codes side by
// side fail, since the first ends before the text does; empty content fails for lack of a match.
bool ReplyPreview::isSingleEmojiContent(const QString& content) {
    const QString trimmed = content.trimmed();
    const QRegularExpressionMatch m = emojiPattern().match(trimmed);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedEnd() == trimmed.size();
}

std::optional<QString> ReplyPreview::getEmojiUrl(const QString& content, const ReplyEmojiLookup& emojis) {
    const QRegularExpressionMatch m = emojiPattern().match(content.trimmed());
    // Calling an empty std::function throws, so a missing lookup is treated like an unknown emoji.
    if (!m.hasMatch() || !emojis) {
        return std::nullopt;
    }
    // The pattern ignores letter case and the id is passed on as written, so the lookup may
    // receive capital letters.
    const std::optional<ReplyEmoji> emoji = emojis(m.captured(2));
    if (!emoji) {
        return std::nullopt;
    }
    return emoji->url;
}

ReplyLabels ReplyLabels::of(const AppLocalizations& texts) {
    // Filled by position, and all fields are strings: the order must follow the declaration in
    // ReplyLabels, as the compiler would not notice a swap.
    return {texts.photo(), texts.stickerLabel(), texts.dmVideo(), texts.dmAudio(), texts.customEmoji()};
}

QString ReplyPreview::getEmojiName(const QString& content, const ReplyEmojiLookup& emojis,
                                   const AppLocalizations& texts) {
    return getEmojiName(content, emojis, ReplyLabels::of(texts));
}

QString ReplyPreview::getEmojiName(const QString& content, const ReplyEmojiLookup& emojis,
                                   const ReplyLabels& texts) {
    const QRegularExpressionMatch m = emojiPattern().match(content.trimmed());
    if (m.hasMatch() && emojis) {
        if (const std::optional<ReplyEmoji> emoji = emojis(m.captured(2))) {
            return emoji->name;
        }
    }
    return texts.customEmoji;
}

ReplyLine ReplyPreview::lineFor(const Message& message, const ReplyEmojiLookup& emojis,
                                const AppLocalizations& texts) {
    return lineFor(message, emojis, ReplyLabels::of(texts));
}

// The first rule that applies gives the label: a single emoji code, then a visual first
// attachment, then another attachment without text. Otherwise the text is split into pieces.
// Attachments after the first are not looked at.
ReplyLine ReplyPreview::lineFor(const Message& message, const ReplyEmojiLookup& emojis,
                                const ReplyLabels& texts) {
    ReplyLine line;
    const QString& content = message.content;
    const std::optional<Attachment> attachment =
        message.attachments.isEmpty() ? std::nullopt : std::optional<Attachment>(message.attachments.first());
    const bool visual = attachment && isVisual(attachment->type);
    const bool singleEmoji = isSingleEmojiContent(content);

    if (singleEmoji) {
        line.label = u':' + getEmojiName(content, emojis, texts) + u':';
    } else if (visual) {
        switch (attachment->type) {
            case AttachmentType::image:
                line.label = u"📷 "_s + texts.photo;
                break;
            case AttachmentType::sticker:
                line.label = u"🏷\uFE0F "_s + texts.sticker;
                break;
            // isVisual lets only three kinds in here, so what remains is a GIF.
            default:
                line.label = u"🎞\uFE0F GIF"_s;
                break;
        }
    } else if (content.isEmpty() && attachment) {
        switch (attachment->type) {
            case AttachmentType::file:
                line.label = u"📎 "_s + attachment->fileName;
                break;
            case AttachmentType::video:
                line.label = u"🎥 "_s + texts.video;
                break;
            case AttachmentType::audio:
                line.label = u"🎤 "_s + texts.voice;
                break;
            // Any other kind leaves the label unset, and the step below then yields one empty
            // piece.
            default:
                break;
        }
    }
    if (!line.label) {
        // Marks the end of what is already split. For "hi ", a 38-character code and "!", the code
        // starts at 3, so "hi " is added, then the code; the position becomes 41 and the last
        // piece is "!".
        qsizetype at = 0;
        QRegularExpressionMatchIterator codes = emojiPattern().globalMatch(content);
        while (codes.hasNext()) {
            const QRegularExpressionMatch code = codes.next();
            // Codes that touch each other, or one at the very start, have no text between them and
            // get no empty piece.
            if (code.capturedStart() > at) {
                line.pieces.append({content.mid(at, code.capturedStart() - at), std::nullopt});
            }
            line.pieces.append(
                {u':' + getEmojiName(code.captured(), emojis, texts) + u':', code.captured(2)});
            at = code.capturedEnd();
        }
        // Adds the text after the last code. Empty content still gets one empty piece, so a line
        // without a label always has at least one.
        if (at < content.size() || line.pieces.isEmpty()) {
            line.pieces.append({content.mid(at), std::nullopt});
        }
    }
    // The attachment comes first here, while the label asks for the single emoji first: a photo
    // whose text is one code is labelled with the emoji's name beside the photo's thumbnail.
    if (visual) {
        line.pictureUrl = attachment->thumbnailUrl.value_or(attachment->url);
        line.pictureCropped = true;
    } else if (singleEmoji) {
        // Stays unset for an unknown emoji, and buildBody then leaves the picture out.
        line.pictureUrl = getEmojiUrl(content, emojis);
    }
    return line;
}

ReplyPreview::ReplyPreview(Message message, ReplyEmojiLookup emojis, std::function<void()> onCancel,
                           QWidget* parent)
    : QWidget(parent), message_(std::move(message)), emojis_(std::move(emojis)) {
    setObjectName(u"reply-preview"_s);
    const AppLocalizations& texts =
        AppLocalizations::of(parent != nullptr ? static_cast<QObject*>(parent) : this);
    const ColorScheme scheme = ThemeScope::of(parent != nullptr ? parent : this)->scheme;
    // Must come before buildBody, which reads the stored line.
    line_ = lineFor(message_, emojis_, texts);

    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 6, 4, 6);
    row_->setSpacing(0);
    close_ = new QToolButton(this);
    close_->setObjectName(u"reply-cancel"_s);
    close_->setAutoRaise(true);
    close_->setIcon(glyphIcon(Glyph::clear, variantInk(scheme), 20));
    followToolTip(close_, &AppLocalizations::cancel);
    close_->setCursor(Qt::PointingHandCursor);
    // The callback moves into the connection and may be empty; the button then does nothing.
    connect(close_, &QToolButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) {
            onCancel();
        }
    });
    row_->addWidget(close_);
    buildBody();
}

void ReplyPreview::setMessage(Message message) {
    message_ = std::move(message);
    refresh();
}

void ReplyPreview::refresh() {
    ReplyLine line = lineFor(message_, emojis_, AppLocalizations::of(this));
    // Compares label, pieces and picture. Stopping here keeps the present widgets and the pictures
    // they have loaded.
    if (line == line_) {
        return;
    }
    line_ = std::move(line);
    buildBody();
}

// Needs the row layout and the line in place. On the first call there is no body and the delete
// does nothing; later it takes the old labels and pictures along, and the destroyed widget leaves
// the layout by itself.
void ReplyPreview::buildBody() {
    // The two lines and the picture sit before the close button; a changed line replaces them whole.
    delete body_;
    body_ = new QWidget(this);
    body_->setObjectName(u"reply-body"_s);
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = followText(new QLabel(body_), &AppLocalizations::replyingTo);
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    followRole(title, QPalette::WindowText, scheme.primary);
    column->addWidget(title);
    column->addWidget(new ReplyContentLine(line_, emojis_, body_));
    row->addLayout(column, 1);
    if (line_.pictureUrl) {
        row->addSpacing(8);
        // A visual attachment fills its box with round corners; an emoji fits its box. A picture that
        // fails to load leaves the space empty.
        InstantImageOptions options;
        options.width = kPicture;
        options.height = kPicture;
        options.fit = line_.pictureCropped ? ImageFit::cover : ImageFit::contain;
        auto* picture = new InstantImage(line_.pictureCropped
                                             ? AppImages::thumbnail(*line_.pictureUrl, std::nullopt, kPicture)
                                             : AppImages::emoji(*line_.pictureUrl),
                                         options, body_);
        picture->setObjectName(u"reply-picture"_s);
        picture->setFixedSize(kPicture, kPicture);
        picture->setPlaceholder([](QPainter&, const QRectF&) {});
        picture->setErrorPainter([](QPainter&, const QRectF&) {});
        // The path is in the picture's own coordinates and matches its fixed size. An emoji is
        // fitted whole, so its corners are not clipped.
        if (line_.pictureCropped) {
            QPainterPath corners;
            corners.addRoundedRect(QRectF(0, 0, kPicture, kPicture), 4, 4);
            picture->setClipPath(corners);
        }
        row->addWidget(picture);
    }
    // Index 0 puts a rebuilt body back in front of the close button, and the stretch gives it all
    // the width the button leaves.
    row_->insertWidget(0, body_, 1);
    // A child created while its parent is already on screen starts hidden, as after a refresh. In
    // the constructor this only lets it appear together with the preview.
    body_->show();
}

void ReplyPreview::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), scheme.surfaceContainerHigh);
    // The accent bar takes the first 3 px, well inside the layout's 12 px left margin, so it never
    // runs under the text.
    painter.fillRect(QRect(0, 0, 3, height()), scheme.primary);
}

}  // namespace zt
