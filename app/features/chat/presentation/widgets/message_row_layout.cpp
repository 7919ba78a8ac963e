// The measuring half of the message row kind: boxes, the body's text layout and the hit regions.
#include "features/chat/presentation/widgets/message_row_layout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/images/app_images.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/halo_text.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/pictures/picture_reveal.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/coin/presentation/coin_flip_view.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

namespace zt {

namespace {

constexpr int ChatPictureSlotSide = ChatPictureSlot::kPlaceholderSide;
// The role tag after a sender's name: size 10, 6 px after the name, at most 120 wide.
constexpr double RoleTagSize = 10;
constexpr double RoleTagGap = ChatRoleTag::kGap;
constexpr double RoleTagMax = ChatRoleTag::kMaxWidth;

QFont sized(double px, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(int(px));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QFont footerToggleFont() {
    QFont f = sized(12, QFont::DemiBold);
    f.setUnderline(true);
    return f;
}

// The link card's type: its header in label-small, the title in title-small at weight 600, the
// description in body-small; their line heights; the text block's side room; the picture's shape.
constexpr double kLinkCardSide = 10;
constexpr double kLinkHeaderLine = 16;
constexpr double kLinkTitleLine = 20;
constexpr double kLinkSmallLine = 16;
constexpr double kLinkImageAspect = 1.91;

}  // namespace

QString linkPreviewHeader(const LinkPreview& preview) {
    const QString site = preview.siteName.value_or(QString());
    if (site.isEmpty() || site.toLower() == preview.domain)
        return preview.domain;
    if (preview.domain.isEmpty())
        return site;
    return site + QStringLiteral(" \u00B7 ") + preview.domain;
}

QFont linkCardHeaderFont() {
    return sized(11, QFont::Medium);
}

QFont linkCardTitleFont() {
    return sized(14, QFont::DemiBold);
}

QFont linkCardSmallFont() {
    return sized(12);
}

namespace {

// The advance of `text` in `font`, as QFontMetricsF measures it. A row's name, label and time are
// measured at every layout of the row (a new width, theme or language lays every row out again) and
// the same few names, labels and times repeat down a chat: each is shaped once. One table per font
// (the rows use a handful, found by comparing fonts rather than building their keys); emptied when
// the fonts installed change and when it grows past a few thousand texts. UI thread only, as the
// layouts are.
double measuredAdvance(const QFont& font, const QString& text) {
    struct Table {
        QFont font;
        QHash<QString, double> widths;
    };
    // Never destroyed: its fonts would outlive the application's font cache at exit.
    static std::vector<Table>& tables = *new std::vector<Table>;
    static qsizetype count = 0;
    static bool watching = false;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !watching) {
        watching = true;
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, [] {
            tables.clear();
            count = 0;
        });
    }
    if (count >= 4096) {
        tables.clear();
        count = 0;
    }
    auto table =
        std::find_if(tables.begin(), tables.end(), [&font](const Table& t) { return t.font == font; });
    if (table == tables.end())
        table = tables.insert(tables.end(), Table{font, {}});
    auto found = table->widths.constFind(text);
    if (found == table->widths.constEnd()) {
        found = table->widths.insert(text, QFontMetricsF(font).horizontalAdvance(text));
        ++count;
    }
    return *found;
}

QStringList linkCardLines(const QString& text, const QFont& font, double width) {
    HaloParagraph paragraph;
    paragraph.text = text;
    paragraph.font = font;
    paragraph.width = width;
    paragraph.maxLines = 2;
    return paragraph.lines();
}

// Wraps `layout` at `width`; returns its height. The layout keeps its shaped glyphs: it is drawn
// at every frame the row shows, and would otherwise be shaped again for each.
double wrapText(QTextLayout& layout, double width) {
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

double naturalWidth(const QTextLayout& layout) {
    double w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return std::ceil(w);
}

// The boxes a run of text covers, one per line it reaches.
QList<QRectF> runBoxes(const QTextLayout& layout, int start, int length, QPointF at) {
    QList<QRectF> out;
    const int end = start + length;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int ls = line.textStart(), le = ls + line.textLength();
        const int s = std::max(start, ls), e = std::min(end, le);
        if (s >= e)
            continue;
        const double x1 = line.cursorToX(s), x2 = line.cursorToX(e);
        out.append(QRectF(at.x() + std::min(x1, x2), at.y() + line.y(), std::abs(x2 - x1), line.height()));
    }
    return out;
}

struct JumboSizes {
    double font;
    double emoji;
};
JumboSizes jumboSizes(int count) {
    if (count <= 1)
        return {56, 72};
    if (count <= 3)
        return {44, 56};
    return {34, 44};
}

}  // namespace

std::shared_ptr<PaintedRowLayout> MessageRowKind::layout(const PaintedRow& row,
                                                         const RowLayoutContext& context) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const Message& m = r.message;
    const ZtTokens& tokens = *context.tokens;
    auto out = std::make_shared<MessageRowLayout>();
    MessageRowLayout& l = *out;
    const double width = context.width;
    l.own = r.mine();

    double y = 0;
    if (r.dateAbove) {
        l.dividerHeight = DateDivider::kHeight;
        l.dateText = dateText(m.createdAt);
        y += l.dividerHeight;
    }
    if (r.showUnreadDivider || r.unreadLeaving) {
        l.unreadTop = y;
        l.unreadHeight = kUnreadBand;
        y += kUnreadBand;
    }
    const double contentTop = y;
    l.mentioned = !m.deleted && mentionsMe(r.me, m.mentions, m.userId, m.content);
    y += 4;

    const double column = std::max(80.0, std::min(kColumnMax, width - 2 * kSide - kAvatar - kAvatarGap));
    const double columnLeft =
        l.own ? width - kSide - kAvatar - kAvatarGap - column : kSide + kAvatar + kAvatarGap;
    const double columnRight = columnLeft + column;
    l.avatar = QRectF(l.own ? width - kSide - kAvatar : kSide, y, kAvatar, kAvatar);
    const QString sender = r.senderName(texts_.unknownUser);
    l.avatarInitial = sender.left(1).toUpper();
    l.avatarUrl = r.senderPicture().value_or(QString());

    // The meta line: a name (a character's, or the sender's for out-of-character lines and a player's
    // narration), the type label, the time and the edited mark.
    // The character as the cache holds it; its name, else the one the names source knows.
    const std::optional<Character> character =
        m.characterId && sources_.character ? sources_.character(*m.characterId) : std::nullopt;
    std::optional<QString> name;
    if (character)
        name = character->name;
    else if (m.characterId && sources_.characterName)
        name = sources_.characterName(*m.characterId);
    const bool playersNarration = m.messageType == MessageType::narrator && m.userId != QLatin1String("ai");
    const std::optional<QString> characterName = name;
    if (!name && (m.messageType == MessageType::ooc || (!l.own && playersNarration)))
        name = sender;
    // A sender's own name carries their top role in the chat; a character's name never does.
    const std::optional<ChatRole> role = (name && !characterName) ? r.role : std::nullopt;

    // The avatar: the character's, else by who wrote what (a player's narration, an out-of-character
    // line of a known sender), else the fallback by type. A character's avatar and name say who plays
    // it, unless it is the user's own.
    // An out-of-character line shows the character only when the character has a picture.
    const bool ooc = m.messageType == MessageType::ooc;
    const QString imageId = character ? character->avatarImageId.value_or(QString()) : QString();
    DressedRows* dressed = sources_.dressed;
    if (characterName && (!ooc || !imageId.isEmpty())) {
        l.avatarKind = AvatarKind::character;
        l.typistInitial = l.avatarInitial;
        l.typistUrl = l.avatarUrl;
        l.avatarInitial = characterName->left(1).toUpper();
        l.avatarUrl.clear();
        if (character && !imageId.isEmpty() && sources_.characterPicture)
            if (const std::optional<QString> url = sources_.characterPicture(*character)) {
                l.avatarUrl = *url;
                l.avatarImageId = imageId;
            }
        if (character && dressed) {
            // The character's own border and effect; nobody's look is asked for.
            l.border = dressed->looks().known(character->border, CosmeticKind::border);
            l.avatarEffect = dressed->looks().known(character->avatarEffect, CosmeticKind::avatarEffect);
        }
        if (!l.own)
            l.avatarTip = m.userId == QLatin1String("ai")
                              ? texts_.writtenByAi
                              : QString(texts_.playedBy).replace(QStringLiteral("%1"), sender);
    } else if (!l.own && playersNarration) {
        l.avatarKind = AvatarKind::narrator;
        l.avatarTip = QString(texts_.sentBy).replace(QStringLiteral("%1"), sender);
    } else if (ooc && (l.own || r.participants.contains(m.userId) ||
                       !m.username.value_or(QString()).trimmed().isEmpty())) {
        l.avatarKind = AvatarKind::user;
        if (dressed) {
            const WornLook worn = dressed->wornBy(m.userId);
            l.border = worn.border;
            l.avatarEffect = worn.avatarEffect;
        }
    } else {
        l.avatarKind = AvatarKind::fallback;
        l.fallbackType = m.messageType;
        l.avatarUrl.clear();
    }
    const QString label = r.showTypeLabels
                              ? MessagePresentation::typeLabel(m.messageType, r.aiCharacter(), nullptr)
                              : QString();
    const QString shownLabel =
        m.messageType == MessageType::narrator && !texts_.narrator.isEmpty() && r.showTypeLabels
            ? texts_.narrator
            : label;
    using Piece = MessageRowLayout::Piece;
    QList<Piece> pieces;
    const double timeSize = l.own ? 11 : 12;
    auto add = [&](Piece::Role role, const QString& text, const QFont& font) {
        if (!text.isEmpty())
            pieces.append(Piece{role, text, {}, font, {}});
    };
    const QFont nameFont = sized(12, QFont::Bold);
    const QFont labelFont = sized(10, QFont::Bold);
    const QFont timeFont = sized(timeSize);
    const QFont editedFont = sized(timeSize, QFont::Normal, true);
    const QFont tagFont = RoleTag::fontFor(RoleTagSize, QFont());
    if (l.own) {
        if (m.edited)
            add(Piece::edited, texts_.edited, editedFont);
        add(Piece::time, timeText(m.createdAt), timeFont);
        add(Piece::label, shownLabel, labelFont);
        if (name)
            add(Piece::name, *name, nameFont);
        if (role)
            add(Piece::tag, role->name, tagFont);
    } else {
        if (name)
            add(Piece::name, *name, nameFont);
        if (role)
            add(Piece::tag, role->name, tagFont);
        add(Piece::label, shownLabel, labelFont);
        add(Piece::time, timeText(m.createdAt), timeFont);
        if (m.edited)
            add(Piece::edited, texts_.edited, editedFont);
    }
    // The edited mark stands 4 px after the time and the role tag 6 px after the name; the rest 8 apart.
    const auto gapBefore = [&pieces](qsizetype i) -> double {
        if (i == 0)
            return 0;
        return pieces[i].role == Piece::edited ? 4 : pieces[i].role == Piece::tag ? RoleTagGap : 8;
    };
    // Each piece measured once: its advance and height, the name's and time's widths from the table
    // of widths already measured.
    QVarLengthArray<double, 6> advances, heights;
    for (const Piece& p : pieces) {
        if (p.role == Piece::tag) {
            const QSizeF tag = RoleTag::sizeFor(p.text, RoleTagSize, QFont());
            advances.append(std::min<double>(tag.width(), RoleTagMax));
            heights.append(tag.height());
        } else {
            advances.append(measuredAdvance(p.font, p.text));
            heights.append(QFontMetricsF(p.font).height());
        }
    }
    double pillWidth = 0, pillText = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        pillWidth += gapBefore(i) + advances[i];
        pillText = std::max(pillText, heights[i]);
    }
    pillWidth = std::min(pillWidth, column - 2 * MetadataPill::kPadX);
    const double pillHeight = pillText + 2 * MetadataPill::kPadY;
    const double pillLeft = l.own ? columnRight - pillWidth - 2 * MetadataPill::kPadX : columnLeft;
    l.pill = QRectF(pillLeft, y, pillWidth + 2 * MetadataPill::kPadX, pillHeight);
    double x = pillLeft + MetadataPill::kPadX;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        x += gapBefore(i);
        const double w = std::min(advances[i], l.pill.right() - MetadataPill::kPadX - x);
        const double h = pieces[i].role == Piece::tag ? heights[i] : pillText;
        pieces[i].box = QRectF(x, y + MetadataPill::kPadY + (pillText - h) / 2, std::max(0.0, w), h);
        // A piece its box holds whole shows as written: its first paint need not measure it to elide.
        if (pieces[i].role != Piece::tag && w == advances[i] && !pieces[i].text.contains(QChar(0x9c)))
            pieces[i].shown = pieces[i].text;
        x += w;
    }
    if (role) {
        // The role's colour, else the page's ink at 45 % over its surface (a grey for both themes).
        const QColor ink = tokens.colors.ink, surface = tokens.colors.surface;
        l.tagFill = role->color ? QColor::fromRgba(*role->color)
                                : QColor::fromRgbF(float(ink.redF() * 0.45 + surface.redF() * 0.55),
                                                   float(ink.greenF() * 0.45 + surface.greenF() * 0.55),
                                                   float(ink.blueF() * 0.45 + surface.blueF() * 0.55));
    }
    l.meta = pieces;
    for (const Piece& p : pieces)
        if (p.role == Piece::name)
            l.nameBox = p.box;
    y += pillHeight + 4;

    y += layoutReply(r, l, columnLeft, columnRight, y);

    // The body.
    const bool sending = m.status == MessageStatus::sending;
    QColor ink = tokens.colors.bubbleInk;
    if (l.own) {
        ink = tokens.colors.onPrimaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                         : tokens.colors.onPrimary;
        if (sending)
            ink.setAlphaF(ink.alphaF() * 0.7);
    }
    const MessageSpanStyle style{ink, tokens.colors.primary, 15};
    // A translated line shows its translation unless the reader asked for the original.
    const bool translated = r.translation && r.translation->status == TranslationStatus::translated &&
                            !r.translation->showingOriginal && r.translation->text;
    QString text = translated ? *r.translation->text : m.content;
    if (sources_.filterText || sources_.censor)
        text = filterContentPreservingEmojis(text, sources_.filterText, sources_.censor);
    const QString trimmed = text.trimmed();
    const bool hasRoll = m.diceRoll || m.coinFlip;
    const std::optional<JumboEmoji> jumbo =
        (m.attachments.isEmpty() && !hasRoll) ? JumboEmoji::of(trimmed) : std::nullopt;
    l.bare = (m.content.isEmpty() && !m.attachments.isEmpty()) || jumbo.has_value();
    if (dressed && !l.bare && !m.userId.isEmpty()) {
        // The character's own bubble when the catalogue knows it, else (but never on the AI's lines)
        // the sender's, which an in-character line wears only when the sender's look says so.
        const std::optional<QString> given =
            dressed->looks().known(character ? character->bubble : std::nullopt, CosmeticKind::bubble);
        const bool speaksAsCharacter = m.messageType == MessageType::ic && m.characterId.has_value();
        const WornLook look =
            !given && m.userId != QLatin1String("ai") ? dressed->wornBy(m.userId) : WornLook{};
        l.bubbleArt = DressedLooks::bubbleOn(given, m.userId, speaksAsCharacter, look);
    }
    const double padX = l.bare ? 0 : kBubblePadX, padY = l.bare ? 0 : kBubblePadY;
    const double bodyMax = column - 2 * padX;
    auto emojiKnown = [&](const QString& id) {
        return sources_.emojiUrl && sources_.emojiUrl(id).has_value();
    };

    QList<int> stickers, others;
    for (int i = 0; i < m.attachments.size(); ++i)
        (m.attachments[i].type == AttachmentType::sticker ? stickers : others).append(i);
    double bodyW = 0, bodyH = 0;
    QList<AttachmentBox> wrapBoxes;
    auto addWrap = [&](const QList<int>& which, double spacing, bool inlined) {
        if (which.isEmpty())
            return;
        QList<AttachmentBox> boxes =
            MessageAttachments::wrap(m.attachments, which, bodyMax, spacing, inlined);
        const QSizeF ext = MessageAttachments::extent(boxes);
        const double top = bodyH > 0 ? bodyH + spacing : 0;
        for (AttachmentBox& b : boxes)
            wrapBoxes.append({b.index, b.box.translated(0, top)});
        bodyH = top + ext.height();
        bodyW = std::max(bodyW, ext.width());
    };
    auto layText = [&](MessageSpans spans, double fontSize) {
        MessageSpanStyle s = style;
        s.fontSize = fontSize;
        l.text = std::make_unique<QTextLayout>(spans.text, s.font());
        l.text->setFormats(MessageSpans::withColourEmoji(spans.text, spans.formats));
        bodyH = wrapText(*l.text, bodyMax);
        bodyW = naturalWidth(*l.text);
        l.spans = std::move(spans);
    };

    if (m.diceRoll) {
        l.body = MessageRowLayout::Body::dice;
        const QSizeF size = DiceRollView::sizeFor(*m.diceRoll, bodyMax);
        bodyW = size.width();
        bodyH = size.height();
    } else if (m.coinFlip) {
        l.body = MessageRowLayout::Body::coin;
        const QSizeF size = coinViewOf(r).sizeFor(bodyMax, {texts_.coinFlipName, texts_.heads, texts_.tails});
        bodyW = size.width();
        bodyH = size.height();
    } else if (m.attachments.isEmpty() && [&] {
                   const auto match = customEmojiCode().match(trimmed);
                   return match.hasMatch() && match.capturedStart() == 0 &&
                          match.capturedLength() == trimmed.size();
               }()) {
        // One custom emoji alone: drawn large, or the large placeholder while it is missing.
        l.body = MessageRowLayout::Body::largeEmoji;
        l.bare = true;
        l.blockId = customEmojiCode().match(trimmed).captured(2).toLower();
        bodyW = bodyH = emojiKnown(l.blockId) ? 72 : 48;
    } else if (jumbo) {
        const JumboSizes j = jumboSizes(jumbo->count);
        MessageSpans spans;
        MessageSpanStyle s = style;
        s.fontSize = j.font;
        qsizetype from = 0;
        auto it = customEmojiCode().globalMatch(trimmed);
        while (it.hasNext()) {
            const auto match = it.next();
            spans.appendPlain(trimmed.mid(from, match.capturedStart() - from),
                              MessageSpans::baseFormat(s, false));
            MessageSpans::Slot slot;
            slot.id = match.captured(2).toLower();
            slot.width = slot.height = emojiKnown(slot.id) ? j.emoji : (j.emoji > 48 ? 48 : 36);
            spans.appendSlot(slot, s);
            from = match.capturedEnd();
        }
        spans.appendPlain(trimmed.mid(from), MessageSpans::baseFormat(s, false));
        layText(std::move(spans), j.font);
    } else if (customEmojiCode().match(text).hasMatch()) {
        layText(MessageSpans::of(text, m.mentions, r.me, style, 36), 15);
        for (MessageSpans::Slot& slot : l.spans.slots)
            if (!emojiKnown(slot.id))
                slot.width = slot.height = 36;
        addWrap(stickers, 4, true);
        addWrap(others, 8, false);
    } else if (!text.isEmpty() && !stickers.isEmpty()) {
        MessageSpans spans;
        spans.appendText(text, m.mentions, r.me, style);
        spans.appendPlain(QStringLiteral(" "), MessageSpans::baseFormat(style, false));
        for (const int i : stickers) {
            const QSizeF size = MessageAttachments::stickerSize(m.attachments[i], true);
            MessageSpans::Slot slot;
            slot.kind = MessageSpans::SlotKind::sticker;
            slot.id = m.attachments[i].id;
            slot.attachment = i;
            slot.width = size.width();
            slot.height = size.height();
            slot.side = 2;
            spans.appendSlot(slot, style);
        }
        layText(std::move(spans), 15);
        addWrap(others, 8, false);
    } else {
        if (!text.isEmpty())
            layText(MessageSpans::of(text, m.mentions, r.me, style, 36), 15);
        QList<int> all;
        for (int i = 0; i < m.attachments.size(); ++i)
            all.append(i);
        addWrap(all, 8, false);
    }

    // The painting placeholder under the body while the service paints the message's picture.
    double paintingTop = -1;
    const double paintingSide = std::min<double>(ChatPictureSlotSide, bodyMax);
    if (sources_.paintingFor && sources_.paintingFor(m.messageId)) {
        paintingTop = bodyH > 0 ? bodyH + 8 : 0;
        bodyW = std::max(bodyW, paintingSide);
        bodyH = paintingTop + paintingSide;
    }

    // The first link's card, under the body.
    std::optional<QUrl> firstLink;
    if (!hasRoll && !sending && !jumbo)
        for (const LinkPiece& p : splitLinks(m.content))
            if (p.link) {
                firstLink = p.link;
                break;
            }
    double cardTop = 0, cardHeight = 0, imageHeight = 0;
    std::optional<LinkPreview> preview;
    if (firstLink) {
        l.link = *firstLink;
        if (sources_.linkPreview)
            preview = sources_.linkPreview(firstLink->toString());
    }
    if (preview) {
        // Nothing until the preview is known (and nothing for an address without one).
        const double cw = std::min(kLinkCardMax, bodyMax);
        l.previewed = true;
        l.linkHeader = linkPreviewHeader(*preview);
        l.linkTitle = preview->title;
        l.linkDescription = preview->description.value_or(QString());
        const double textW = std::max(1.0, cw - 2 * kLinkCardSide);
        l.linkTitleLines = linkCardLines(l.linkTitle, linkCardTitleFont(), textW);
        l.linkDescriptionLines = l.linkDescription.isEmpty()
                                     ? QStringList()
                                     : linkCardLines(l.linkDescription, linkCardSmallFont(), textW);
        if (preview->imageUrl && !preview->imageUrl->isEmpty()) {
            l.linkImageUrl = *preview->imageUrl;
            l.linkImagePixels =
                AppImages::bucketFor(kLinkCardMax * std::max<qreal>(1, context.pixelRatio)).value_or(600);
            imageHeight = std::round(cw / kLinkImageAspect);
        }
        cardHeight =
            imageHeight + 8 + kLinkHeaderLine + 2 + kLinkTitleLine * l.linkTitleLines.size() +
            (l.linkDescriptionLines.isEmpty() ? 0 : 2 + kLinkSmallLine * l.linkDescriptionLines.size()) + 10;
        cardTop = bodyH + 8;
        bodyW = std::max(bodyW, cw);
        bodyH = cardTop + cardHeight;
    }

    // The translation's footer, 4 px under the body: a spinner while pending, else where it came from
    // and the switch between the translation and the original.
    double footerTop = -1, footerWidth = 0;
    const bool footerShows = r.translation && !l.bare &&
                             (r.translation->status == TranslationStatus::pending ||
                              r.translation->status == TranslationStatus::translated);
    if (footerShows) {
        const QFontMetricsF small(sized(12)), strong(footerToggleFont());
        if (r.translation->status == TranslationStatus::pending) {
            l.footerPending = true;
            l.footerText = texts_.translating;
            footerWidth = 10 + 6 + small.horizontalAdvance(l.footerText);
        } else {
            l.footerText = r.translationFooter;
            l.footerToggle = r.translation->showingOriginal ? texts_.showTranslation : texts_.showOriginal;
            footerWidth =
                small.horizontalAdvance(l.footerText) + strong.horizontalAdvance(l.footerToggle) + 4;
        }
        footerTop = bodyH > 0 ? bodyH + 4 : 0;
        bodyW = std::max(bodyW, std::min(bodyMax, std::ceil(footerWidth)));
        bodyH = footerTop + 16;
    }

    const double bubbleW = std::max(bodyW + 2 * padX, l.bare ? 0.0 : 48.0);
    const double bubbleH = bodyH + 2 * padY;
    const double bubbleLeft = l.own ? columnRight - bubbleW : columnLeft;
    l.bubble = QRectF(bubbleLeft, y, bubbleW, std::max(bubbleH, l.bare ? 0.0 : 34.0));
    const QPointF bodyAt(bubbleLeft + padX, y + padY);
    l.textAt = bodyAt;
    if (l.body != MessageRowLayout::Body::text)
        l.block = QRectF(bodyAt, QSizeF(bodyW, bodyH));
    if (l.text) {
        for (const MessageSpans::Slot& slot : l.spans.slots) {
            const QTextLine line = l.text->lineForTextPosition(slot.at);
            if (!line.isValid()) {
                l.slotBoxes.append(QRectF());
                continue;
            }
            const double sx = bodyAt.x() + line.cursorToX(slot.at) + slot.side;
            const double sy = bodyAt.y() + line.y() + (line.height() - slot.height) / 2;
            l.slotBoxes.append(QRectF(sx, sy, slot.width, slot.height));
            if (slot.kind == MessageSpans::SlotKind::emoji)
                l.hits.append({l.slotBoxes.last(), emoji, slot.id});
        }
        for (const MessageSpans::Link& link : l.spans.links)
            for (const QRectF& b : runBoxes(*l.text, link.start, link.length, bodyAt))
                l.hits.append({b, MessageRowKind::link, link.key()});
        for (const MessageSpans::MentionRun& run : l.spans.mentions)
            for (const QRectF& b : runBoxes(*l.text, run.start, run.length, bodyAt))
                l.hits.append({b, mention, run.key()});
    }
    for (const AttachmentBox& b : wrapBoxes) {
        l.attachments.append({b.index, b.box.translated(bodyAt)});
        l.hits.append({l.attachments.last().box, attachment, QString::number(b.index)});
    }
    if (paintingTop >= 0)
        l.painting = QRectF(bodyAt.x(), bodyAt.y() + paintingTop, paintingSide, paintingSide);
    if (l.previewed) {
        l.linkCard = QRectF(bodyAt.x(), bodyAt.y() + cardTop, std::min(kLinkCardMax, bodyMax), cardHeight);
        if (imageHeight > 0)
            l.linkImage = QRectF(l.linkCard.topLeft(), QSizeF(l.linkCard.width(), imageHeight));
        // A tap opens the preview's own address when it reads as one, else the link's.
        const std::optional<LinkPreview> shown =
            sources_.linkPreview ? sources_.linkPreview(firstLink->toString()) : std::nullopt;
        const QUrl own(shown ? shown->url : QString(), QUrl::StrictMode);
        l.hits.append({l.linkCard, MessageRowKind::link,
                       own.isValid() && !own.scheme().isEmpty() ? own.toString() : firstLink->toString()});
    }
    if (footerTop >= 0) {
        l.footer = QRectF(bodyAt.x(), bodyAt.y() + footerTop, bodyW, 16);
        if (!l.footerToggle.isEmpty()) {
            // Only the switch takes taps; the note before it may give way to it on a narrow bubble.
            const double toggleW = std::min(
                QFontMetricsF(footerToggleFont()).horizontalAdvance(l.footerToggle) + 4, l.footer.width());
            const double noteW = std::min(QFontMetricsF(sized(12)).horizontalAdvance(l.footerText),
                                          l.footer.width() - toggleW);
            l.footerToggleBox = QRectF(l.footer.left() + std::max(0.0, noteW), l.footer.top(), toggleW, 16);
            l.hits.append({l.footerToggleBox, MessageRowKind::translationFooter, m.messageId});
        }
    }
    y = l.bubble.bottom();

    // The own line's badge hangs off the bubble's bottom right corner.
    l.badge = MessageStatusBadge::kindOf(m, r.me, r.readState);
    if (l.badge != BadgeKind::none) {
        l.badgeBox = MessageStatusBadge::place(l.badge, l.bubble, jumbo.has_value(), texts_.failed);
        if (l.badge == BadgeKind::failed)
            l.hits.prepend({l.badgeBox, failedBadge, m.messageId});
        y = std::max(y, l.badgeBox.bottom());
    }

    // Reactions: one chip per key, most people first.
    const QList<ReactionGroup> groups = groupReactions(m.reactions);
    l.chipsTop = y;
    if (!groups.isEmpty()) {
        y += 4;
        const QFontMetricsF fm(sized(12, QFont::DemiBold));
        QList<MessageRowLayout::Chip> chips;
        double cx = 0, cy = 0;
        for (const ReactionGroup& g : groups) {
            const int count = int(g.userIds.size());
            const double w = 8 + 21 + (count > 1 ? 4 + fm.horizontalAdvance(QString::number(count)) : 0) + 8;
            if (cx > 0 && cx + w > column) {
                cx = 0;
                cy += 28 + 4;
            }
            chips.append({g.reaction, count, r.me && g.userIds.contains(*r.me), QRectF(cx, cy, w, 28)});
            cx += w + 4;
        }
        // Own lines align their chips to the end, line by line.
        double lineRight = 0;
        for (qsizetype i = 0; i < chips.size(); ++i) {
            MessageRowLayout::Chip& c = chips[i];
            if (l.own) {
                qsizetype j = i;
                lineRight = 0;
                while (j < chips.size() && chips[j].box.top() == c.box.top())
                    lineRight = chips[j++].box.right();
                const double shift = columnRight - lineRight;
                for (qsizetype k = i; k < j; ++k)
                    chips[k].box.translate(shift, y);
                i = j - 1;
            } else {
                c.box.translate(columnLeft, y);
            }
        }
        for (const MessageRowLayout::Chip& c : chips)
            l.hits.append({c.box, reaction, c.key});
        l.chips = chips;
        y += cy + 28;
        l.chipsHeight = y - l.chipsTop;
    }
    noteChips(r, l);

    // The newest line of an AI character that can go on: room for the more button the list puts here.
    if (r.onMore && !r.aiReplyPending && m.userId == QLatin1String("ai") && m.characterId) {
        if (characterName) {
            y += 6;
            l.moreName = *characterName;
            l.more = QRectF(columnLeft, y, std::min(column, 240.0), 28);
            y = l.more.bottom();
        }
    }

    // Another user's line that looks like a scam carries the safety card.
    if (!l.own && m.safetyWarning && !m.deleted) {
        y += 8;
        l.safetyText = *m.safetyWarning == SafetyWarning::selling ? texts_.safetySelling : texts_.safetyMoney;
        const double w = std::min(column, 420.0);
        QTextLayout probe(l.safetyText, sized(13));
        const double h = wrapText(probe, w - 16 - 24 - 8);
        l.safetyCard = QRectF(columnLeft, y, w, 12 + h + 8 + 28 + 10);
        l.safetyReport = QRectF(l.safetyCard.right() - 12 - 90, l.safetyCard.bottom() - 10 - 28, 90, 28);
        l.hits.append({l.safetyReport, safetyReport, m.messageId});
        y = l.safetyCard.bottom();
    }

    l.hits.append({l.avatar, avatar, m.userId});
    y = std::max(y, l.avatar.bottom());
    l.content = QRectF(0, contentTop, width, y + kRowGap - contentTop);
    l.height = y + kRowGap;
    static quint64 serials = 0;
    l.serial = ++serials;
    // Worn art paints past its box: a border or effect 0.75 r + 6 round the avatar, a bubble
    // decoration its overhang round the bubble. Where that leaves the row, the row reaches as far.
    QRectF worn;
    if (l.border || l.avatarEffect)
        worn = wornAvatarExtent(l);
    if (l.bubbleArt)
        worn = worn.united(l.bubble.marginsAdded(cosmetics::kBubbleOverhang));
    if (!worn.isEmpty())
        l.reach =
            QMargins(int(std::ceil(std::max(0.0, -worn.left()))), int(std::ceil(std::max(0.0, -worn.top()))),
                     int(std::ceil(std::max(0.0, worn.right() - width))),
                     int(std::ceil(std::max(0.0, worn.bottom() - l.height))));
    return out;
}

void MessageRowKind::noteChips(const MessageRow& r, const MessageRowLayout& l) const {
    Live& state = live(r.motionKey);
    const bool had = !state.lastChips.isEmpty(), has = !l.chips.isEmpty();
    if (state.chipsKnown && had != has) {
        state.chipsPending = true;
        state.chipsSince.reset();
        state.chipsEntering = has;
        state.leavingChips = has ? QList<ReactionChipBox>() : state.lastChips;
        // The chips that go stay where the area now starts.
        if (!has)
            for (ReactionChipBox& c : state.leavingChips)
                c.box.translate(0, l.chipsTop - (state.lastChips.first().box.top() - 4));
        state.switchHeight = has ? l.chipsHeight : state.lastChipsHeight;
        state.still = r.motion && r.motion->still();
    }
    state.chipsKnown = true;
    state.lastChips = l.chips;
    state.lastChipsHeight = l.chipsHeight;
}

double MessageRowKind::estimatedHeight(const PaintedRow& row, int width) const {
    const MessageRow& r = dataAs<MessageRow>(row);
    const double perLine = std::max(20.0, std::min(kColumnMax, width * 0.8) / 7.5);
    const double lines = std::ceil(std::max<qsizetype>(1, r.message.content.size()) / perLine);
    double attachments = 0;
    for (const Attachment& a : r.message.attachments)
        attachments += MessageAttachments::itemSize(a).height() + 8;
    return 4 + 22 + 4 + 2 * kBubblePadY + lines * 20 + attachments + kRowGap +
           (r.dateAbove ? DateDivider::kHeight : 0) +
           (r.showUnreadDivider || r.unreadLeaving ? kUnreadBand : 0) +
           (r.message.replyToMessageId ? 44 : 0) + (r.message.reactions.isEmpty() ? 0 : 32);
}

}  // namespace zt
