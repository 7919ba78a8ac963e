/*
 * Shows a sheet for making a picture in a chat, either from an existing message or from a typed
 * description, and hands the outcome back to the caller. showChatPictureSheet() opens the sheet in
 * a route, waits for it to close, then reads a result object it shares with the sheet. With a
 * message, create() only fills in a request and closes; without one, it runs the job itself and
 * moves through the form, painting and picture stages, where the send button stores the
 * attachment. Prices load in the background and reach the labels through refresh(). Since
 * coroutines can outlive the widget, they hold a copy of the shared alive flag and check it after
 * each wait before touching the sheet.
 */
#include "features/chat/pictures/chat_picture_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/generated_mark.h"
#include "core/images/instant_image.h"
#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/text_limit.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/pictures/picture_reveal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

constexpr int kMargin = 20;
constexpr int kPictureMaxWidth = 320;
constexpr int kPictureMaxHeight = 360;

QLabel* textLabel(const QString& text, int pixelSize, const QColor& colour, QWidget* parent,
                  QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    setLabelFace(label, pixelSize, weight, colour);
    return label;
}

// The picture box: the shown picture covering a box of the attachment's aspect, rounded.
class PictureBox : public QWidget {
public:
    // The size is settled here once and fixed, so the layout does not jump when the image arrives.
    // A missing width or height, or a height below 1, gives a square box.
    PictureBox(const Attachment& attachment, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-picture-image-") + attachment.id);
        const double aspect = (attachment.width && attachment.height && *attachment.height >= 1)
                                  ? double(*attachment.width) / *attachment.height
                                  : 1.0;
        // Fits the aspect into the two limits, width first. A 1024x768 attachment has aspect 1.333
        // and gets 320x240. A 512x1024 one has aspect 0.5 and would need 320x640, which is over
        // 360, so the height is capped and the width becomes 360 * 0.5 = 180.
        QSizeF size(kPictureMaxWidth, kPictureMaxWidth / aspect);
        if (size.height() > kPictureMaxHeight) {
            size = QSizeF(kPictureMaxHeight * aspect, kPictureMaxHeight);
        }
        setFixedSize(size.toSize());
        InstantImageOptions o;
        o.width = size.width();
        o.height = size.height();
        image_ =
            new InstantImage(AppImages::attachment(attachment.url, ChatPictureJobs::kPreloadWidth), o, this);
        const auto theme = ThemeScope::of(parent);
        const QColor fill = theme->scheme.surfaceContainerHighest.isValid()
                                ? theme->scheme.surfaceContainerHighest
                                : theme->scheme.surface;
        const QColor ink = theme->scheme.onSurfaceVariant;
        // The painters capture the colours by value, since they run long after this constructor
        // has returned. They keep the colours of the theme that was current when the box was
        // built.
        image_->setPlaceholder([fill](QPainter& p, const QRectF& box) { p.fillRect(box, fill); });
        image_->setErrorPainter([fill, ink](QPainter& p, const QRectF& box) {
            p.fillRect(box, fill);
            paintGlyph(p, Glyph::brokenImage, QRectF(box.center() - QPointF(24, 24), QSizeF(48, 48)), ink);
        });
        const qreal r = zt(parent).borderRadius(16);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), r, r);
        image_->setClipPath(clip);
        spinner_ = new ProgressSpinner(24, 2, std::nullopt, this);
        // Centring once is enough because the box has a fixed size.
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        connect(image_, &InstantImage::changed, this,
                [this] { spinner_->setVisible(!image_->hasPicture() && !image_->failed()); });
        // Sets the first state by hand: a picture that is there already need not bring a changed
        // signal, and the spinner would then stay on top of it.
        spinner_->setVisible(!image_->hasPicture() && !image_->failed());
    }

private:
    InstantImage* image_;
    ProgressSpinner* spinner_;
};

}  // namespace

// Joins the pieces of the message into one string and notes where each action piece lies in it, so
// that italics are kept as ranges over text_ rather than as markup. Each start is the length of
// text_ before the piece is added, so the range must be recorded ahead of the append.
ChatPictureQuote::ChatPictureQuote(const QString& content, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-picture-quote"));
    for (const ActionPiece& piece : splitActions(content)) {
        if (piece.action) {
            QTextLayout::FormatRange range;
            range.start = int(text_.size());
            range.length = int(piece.text.size());
            range.format.setFontItalic(true);
            italics_.append(range);
        }
        text_ += piece.text;
    }
    // Line breaks of the message break the quote's lines; the offsets of the italics stay.
    text_.replace(u'\n', QChar::LineSeparator);
    // The font is set on the widget itself because measuring and painting both read font(); a
    // different font in either would make the height disagree with the drawn lines.
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    ink_ = ThemeScope::of(parent)->scheme.onSurface;
    // Without the height-for-width flag a layout would not ask heightForWidth(), and a narrow
    // quote that wraps to more lines would be given the wrong height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// linesAt() may report one line more than is shown, so the count is clamped to kLines. The lower
// bound of 1 gives an empty message the height of one line.
int ChatPictureQuote::heightForWidth(int width) const {
    const int lines = std::clamp(int(linesAt(textWidth(width)).size()), 1, kLines);
    return kPadY * 2 + int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize ChatPictureQuote::sizeHint() const {
    return {320, heightForWidth(320)};
}

QSize ChatPictureQuote::minimumSizeHint() const {
    return {kPadStart + kPadEnd + 40, heightForWidth(320)};
}

// Never less than 1, so a widget narrower than its own padding still gives the text layout a
// positive width.
double ChatPictureQuote::textWidth(int width) {
    return std::max(1, width - kPadStart - kPadEnd);
}

// Breaks the whole text at the given width and returns the start and length of each line, as
// offsets into text_. It stops after kLines + 1 lines: the extra one is never drawn, it only tells
// shownLines() that the last visible line has to be elided. The italics are set before the layout
// begins because slanted glyphs can have other widths and so move the breaks.
QList<std::pair<int, int>> ChatPictureQuote::linesAt(double width) const {
    QTextLayout layout(text_, font());
    layout.setFormats(italics_);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
        if (lines.size() > kLines) {
            break;  // enough to know that the text goes on
        }
    }
    layout.endLayout();
    return lines;
}

QList<ChatPictureQuote::Line> ChatPictureQuote::shownLines(int width) const {
    const double room = textWidth(width);
    const QList<std::pair<int, int>> all = linesAt(room);
    QList<Line> shown;
    for (int i = 0; i < std::min<int>(kLines, int(all.size())); ++i) {
        QString line = text_.mid(all[i].first, all[i].second);
        // Only the last visible line is elided, and only when more text follows. It starts again
        // from the line's own offset and takes everything to the end of the text, with breaks
        // turned into spaces, so words from after a line break can still fill the line before the
        // ellipsis. Each break is swapped for a single character, so the offsets of the italics
        // still fit.
        if (i == kLines - 1 && all.size() > kLines) {
            // The rest of the text on the last line, cut where it no longer fits.
            QString rest = text_.mid(all[i].first);
            rest.replace(QChar::LineSeparator, u' ');
            line = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, room);
        }
        // A line that ended at a break still carries the separator. Left in, it would count as a
        // further line break when paintEvent() lays the string out by itself.
        while (line.endsWith(QChar::LineSeparator)) {
            line.chop(1);
        }
        shown.append(Line{all[i].first, line});
    }
    return shown;
}

// Cuts the italic ranges down to one line and shifts them to count from that line's start. With
// italics over 10 to 18 and a line starting at 12 with 20 characters, the overlap is 12 to 18,
// which becomes start 0, length 6. Ranges that do not touch the line give from >= to and are
// dropped.
QList<QTextLayout::FormatRange> ChatPictureQuote::formatsFrom(int start, qsizetype length) const {
    QList<QTextLayout::FormatRange> out;
    for (QTextLayout::FormatRange range : italics_) {
        const int from = std::max(range.start, start);
        const int to = std::min<int>(range.start + range.length, start + int(length));
        if (from < to) {
            range.start = from - start;
            range.length = to - from;
            out.append(range);
        }
    }
    return out;
}

void ChatPictureQuote::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const qreal r = zt(this).borderRadius(10);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(path, theme->scheme.surfaceContainerHighest.isValid() ? theme->scheme.surfaceContainerHighest
                                                                     : theme->scheme.surface);
    // Clipping to the rounded shape makes the 3 pixel stripe below follow the corners instead of
    // sticking out of them.
    p.setClipPath(path);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(QRectF(rtl ? width() - 3 : 0, 0, 3, height()), theme->scheme.primary);
    p.setPen(ink_);
    const double room = textWidth(width());
    // The start padding belongs on the side of the stripe. From right to left that is the right
    // edge, so the text box begins at the end padding on the left and the start padding is left
    // over on the right.
    const double x = rtl ? kPadEnd : kPadStart;
    const double lineSpacing = QFontMetricsF(font()).lineSpacing();
    const QList<Line> lines = shownLines(width());
    for (int i = 0; i < lines.size(); ++i) {
        // Each line gets a layout of its own, since the last one may hold an elided string that is
        // not a plain slice of text_. Just one QTextLine is created; its position comes from the
        // line index and the same spacing that heightForWidth() uses.
        QTextLayout layout(lines[i].text, font());
        layout.setFormats(formatsFrom(lines[i].start, lines[i].text.size()));
        layout.setTextOption(QTextOption(rtl ? Qt::AlignRight : Qt::AlignLeft));
        layout.beginLayout();
        QTextLine one = layout.createLine();
        if (one.isValid()) {
            one.setLineWidth(room);
        }
        layout.endLayout();
        layout.draw(&p, QPointF(x, kPadY + i * lineSpacing));
    }
}

ChatPictureSheet::ChatPictureSheet(QString chatId, std::shared_ptr<ChatPictureClient> client,
                                   std::optional<Message> message,
                                   std::shared_ptr<ChatPictureSheetResult> result, QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      client_(std::move(client)),
      message_(std::move(message)),
      out_(std::move(result)),
      waitingSinceMs_(ChatPictureJobs::instance().clock().nowMs()) {
    setObjectName(QStringLiteral("chat-picture-sheet"));
    // The parent can be null, as showChatPictureSheet() passes a guarded pointer that may have
    // emptied before the route is built; the lookups then start from the sheet itself.
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const auto theme = ThemeScope::of(parent ? parent : this);

    // The whole column scrolls when the window leaves it less room than it needs.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("chat-picture-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard goes to the fields and buttons inside; the wheel scrolls without focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() below hands it to the scroll area, which owns it
    // from then on.
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new GlyphIcon(Glyph::autoAwesome, 24, theme->scheme.primary, this));
    header->addWidget(textLabel(message_ ? l10n.chatPicturePictureThis() : l10n.chatPictureCreate(), 20,
                                theme->scheme.onSurface, this, QFont::DemiBold),
                      1);
    column->addLayout(header);
    column->addSpacing(16);
    stack_ = new QStackedWidget(this);
    form_ = buildForm();
    wait_ = buildWait();
    stack_->addWidget(form_);
    stack_->addWidget(wait_);
    column->addWidget(stack_);
    column->addStretch(1);
    scroll_->setWidget(body_);
    // Has to come after setWidget(), which switches the background fill on. With the fill left on,
    // the body would cover the rounded background that paintEvent() draws.
    body_->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    // Needs the finished form: it writes to the tier buttons, hint, counter, balance and create
    // button that buildForm() makes.
    refresh();
    // The form is usable at once with the default prices; the loaded ones replace them when they
    // arrive.
    async::detach(loadPrices(), QStringLiteral("ChatPictureSheet: prices"));
}

// Tells every coroutine and callback that holds a copy of the flag that the sheet is gone. The
// flag itself lives on in those copies, so reading it stays valid after this.
ChatPictureSheet::~ChatPictureSheet() {
    *alive_ = false;
}

void ChatPictureSheet::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const DialogStyle& style = theme->dialog;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = palette().color(QPalette::Window);
    // Takes the first colour that is set, from the dialog style down to the plain surface. The
    // palette's window colour remains if the theme sets none of them.
    for (const QColor& c : {style.background, theme->scheme.surfaceContainerHigh, theme->scheme.surface}) {
        if (c.isValid()) {
            fill = c;
            break;
        }
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
}

QSize ChatPictureSheet::sizeHint() const {
    // The column's own height, not the scroll area's capped wish.
    return QSize(520, body_->sizeHint().height());
}

// Passes on what the body says about its height. The scroll area in between would not report it,
// and wrapped labels make the needed height depend on the width.
bool ChatPictureSheet::hasHeightForWidth() const {
    return body_->hasHeightForWidth();
}

int ChatPictureSheet::heightForWidth(int width) const {
    return body_->hasHeightForWidth() ? body_->heightForWidth(width) : sizeHint().height();
}

// Builds the first page once; later changes go through refresh(). Whether message_ is set decides
// the wording, the quote, the height of the text field and who gets the focus.
QWidget* ChatPictureSheet::buildForm() {
    const AppLocalizations& l10n =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const auto theme = ThemeScope::of(parentWidget() ? parentWidget() : this);
    const QColor muted =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("form"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (message_) {
        column->addWidget(new ChatPictureQuote(message_->content, form));
        column->addSpacing(12);
        column->addWidget(
            followMadeText(textLabel(l10n.chatPictureMessageBody(), 14, theme->scheme.onSurface, form),
                           &AppLocalizations::chatPictureMessageBody));
    } else {
        column->addWidget(
            followMadeText(textLabel(l10n.chatPictureCreateBody(), 14, theme->scheme.onSurface, form),
                           &AppLocalizations::chatPictureCreateBody));
    }
    column->addSpacing(16);
    // The order of the segments matters: index 0 is standard and 1 is detailed, both in the
    // handler below and in setTier().
    tiers_ = new SegmentedButton(
        {l10n.portraitTierStandard(price_.standard), l10n.portraitTierDetailed(price_.detailed)}, 0, form);
    tiers_->setObjectName(QStringLiteral("chat-picture-tier"));
    tiers_->setShowCheckMark(false);
    connect(tiers_, &SegmentedButton::selectionChanged, this, [this](int index) {
        setTier(index == 0 ? ChatPictureTier::standard : ChatPictureTier::detailed);
    });
    column->addWidget(tiers_);
    column->addSpacing(8);
    hint_ = textLabel(QString(), 12, muted, form);
    column->addWidget(hint_);
    column->addSpacing(16);
    column->addWidget(textLabel(
        message_ ? l10n.chatPictureContextLabel() : l10n.chatPictureDescriptionLabel(), 12, muted, form));
    text_ = new QPlainTextEdit(form);
    text_->setObjectName(QStringLiteral("chat-picture-text"));
    text_->setPlaceholderText(message_ ? l10n.chatPictureContextHint() : l10n.chatPictureDescriptionHint());
    const int line = text_->fontMetrics().lineSpacing();
    // The field starts lower when a message supplies the subject and the text is just extra
    // context. With a line spacing of 20 the minimum is 56 for a message and 96 for a description,
    // and both stop growing at 116.
    text_->setMinimumHeight(line * (message_ ? 2 : 4) + 16);
    text_->setMaximumHeight(line * 5 + 16);
    // Counted as a person counts characters; an edit past the limit keeps what was written.
    limit_ = new PlainTextLimit(text_, kMaxLength);
    // Every count change runs refresh(), which updates the counter and also enables or disables
    // the create button as the text becomes blank or not.
    connect(limit_, &PlainTextLimit::counted, this, [this] { refresh(); });
    column->addWidget(text_);
    counter_ = textLabel(QString(), 12, muted, form);
    counter_->setObjectName(QStringLiteral("chat-picture-count"));
    counter_->setAlignment(Qt::AlignTrailing);
    column->addWidget(counter_);
    balance_ = textLabel(QString(), 13, muted, form);
    column->addSpacing(4);
    column->addWidget(balance_);
    column->addSpacing(16);
    createButton_ = new QPushButton(form);
    createButton_->setObjectName(QStringLiteral("chat-picture-create"));
    createButton_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    createButton_->setMinimumHeight(48);
    createButton_->setIcon(glyphIcon(Glyph::autoAwesome, theme->scheme.onPrimary, 18));
    connect(createButton_, &QPushButton::clicked, this,
            [this] { async::detach(create(), QStringLiteral("ChatPictureSheet: create")); });
    column->addWidget(createButton_);
    if (!message_) {
        text_->setFocus();
    }
    return form;
}

// Only an empty page, so that the stack has something to hold. setStage() fills it anew on each
// entry to the painting stage.
QWidget* ChatPictureSheet::buildWait() {
    auto* wait = new QWidget(this);
    wait->setObjectName(QStringLiteral("wait"));
    return wait;
}

// With a message the text is optional. Without one it is the whole description, so a field holding
// nothing but spaces or line breaks does not count.
bool ChatPictureSheet::ready() const {
    return message_.has_value() || !text_->toPlainText().trimmed().isEmpty();
}

void ChatPictureSheet::setTier(ChatPictureTier tier) {
    tier_ = tier;
    tiers_->setSelectedIndex(tier == ChatPictureTier::standard ? 0 : 1);
    refresh();
}

// Brings the form in line with tier_, price_ and the text. Nothing here watches those fields, so
// code that changes one of them has to call this afterwards.
void ChatPictureSheet::refresh() {
    const AppLocalizations& l10n =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    tiers_->setSegments(
        {l10n.portraitTierStandard(price_.standard), l10n.portraitTierDetailed(price_.detailed)});
    hint_->setText(tier_ == ChatPictureTier::standard ? l10n.chatPictureStandardHint()
                                                      : l10n.chatPictureDetailedHint());
    counter_->setText(QStringLiteral("%1/%2").arg(limit_->count()).arg(kMaxLength));
    // An unknown balance hides the label, so that it is not mistaken for a balance of zero.
    balance_->setVisible(price_.balance.has_value());
    if (price_.balance) {
        balance_->setText(QStringLiteral("◆ ") + l10n.chatSeatsSheetBalance(*price_.balance));
    }
    // The amount is captured by value, so the button shows a new price only after another call has
    // installed a new function.
    followText(createButton_,
               [a = cost()](const AppLocalizations& t) { return t.chatPictureCreateButton(a); });
    createButton_->setEnabled(ready());
}

QCoro::Task<void> ChatPictureSheet::loadPrices() {
    // Both pointers are copied into the coroutine before the wait. The sheet may be destroyed
    // meanwhile, and then neither alive_ nor client_ could be read through it.
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<ChatPictureClient> client = client_;
    try {
        const ChatPicturePrice price = co_await client->price(chatId_);
        if (*alive) {
            price_ = price;
            refresh();
        }
    } catch (...) {
        // The default prices stay.
    }
}

namespace {

// The page a stage left, drawn over the new one while it fades out.
class LeavingStage final : public QWidget {
public:
    LeavingStage(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        // Lets presses through to the new stage, which lies underneath and is already live during
        // the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("picture-sheet-leaving"));
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        // Anchored at the top centre, as the sheet's size changes under it.
        const QSizeF size = QSizeF(picture_.size()) / picture_.devicePixelRatioF();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, 0), picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

}  // namespace

// Expects the new page to be current already, with its picture of the old one passed in. It clears
// what an earlier fade left, then starts the new fade; with reduced motion, no picture or a hidden
// sheet the new page simply stands there at full opacity.
void ChatPictureSheet::crossFade(QPixmap leaving) {
    delete fade_;  // a stage change during a fade starts from the new stage's first frame
    delete leaving_;
    if (stageEffect_) {
        stack_->currentWidget()->setGraphicsEffect(nullptr);
    }
    if (PictureMotion::reduced() || leaving.isNull() || !isVisible()) {
        return;
    }
    QWidget* holder = stack_->parentWidget();
    leaving_ = new LeavingStage(std::move(leaving), holder);
    // Reaches down to the bottom of the holder, not just of the stack, so a leaving page taller
    // than the new one is not cut off where the new one ends.
    leaving_->setGeometry(
        stack_->geometry().adjusted(0, 0, 0, std::max(0, holder->height() - stack_->geometry().bottom())));
    leaving_->show();
    leaving_->raise();
    // Starts at 0 before the first tick, otherwise the new page would flash at full strength for a
    // frame. The widget owns the effect, and setting a null effect deletes it.
    stageEffect_ = new QGraphicsOpacityEffect;
    stageEffect_->setOpacity(0);
    stack_->currentWidget()->setGraphicsEffect(stageEffect_);
    fade_ = new TimedAnimation(ChatPictureJobs::instance().clock(), 0, this);
    connect(fade_, &TimedAnimation::valueChanged, this, [this](double v) {
        // In: ease-out cubic; out: ease-in cubic.
        if (stageEffect_) {
            // Halfway through, at 0.5, the new page is at 1 - 0.125 = 0.875 and the old one also
            // at 1 - 0.125 = 0.875, so the two overlap strongly and the background hardly shows
            // between them.
            stageEffect_->setOpacity(easeOutCubic(v));
        }
        if (leaving_) {
            static_cast<LeavingStage*>(leaving_.data())->setOpacity(1 - easeInCubic(v));
        }
    });
    connect(fade_, &TimedAnimation::finished, this, [this] {
        if (stageEffect_) {
            stack_->currentWidget()->setGraphicsEffect(nullptr);
        }
        delete leaving_;
        // Deleted later because this runs inside the animation's own signal.
        fade_->deleteLater();
    });
    fade_->forward(kStageFadeMs);
}

// Switches the page and starts the fade. The order is fixed: grab the old page first, switch, then
// fade. Asking for the stage that is already shown gives an empty pixmap, so the page is rebuilt
// or kept without a fade.
void ChatPictureSheet::setStage(Stage stage) {
    // What the stage shows now goes out over the next one.
    QPixmap leaving =
        stage != stage_ && stack_->isVisible() && !stack_->size().isEmpty() ? stack_->grab() : QPixmap();
    // Must run before the switch, while currentWidget() is still the page that carries the effect.
    // Afterwards the call would reach the wrong page and leave the old one half transparent.
    if (stageEffect_) {
        stack_->currentWidget()->setGraphicsEffect(nullptr);
    }
    stage_ = stage;
    if (stage == Stage::form) {
        stack_->setCurrentWidget(form_);
    } else if (stage == Stage::painting) {
        // A widget takes no second layout while it has one, so the old layout goes first. Deleting
        // it does not delete the widgets it arranged, hence the separate step for the children.
        delete wait_->layout();
        qDeleteAll(wait_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        auto* column = new QVBoxLayout(wait_);
        column->setContentsMargins(0, 0, 0, 0);
        // The painting area follows the stack's width up to 320: a stack 280 wide gives 280, one
        // 500 wide gives 320.
        const double side = std::clamp<double>(stack_->width(), 0, 320);
        ChatPictureJobs& jobs = ChatPictureJobs::instance();
        column->addWidget(new PaintingPicture(waitingSinceMs_, jobs.clock(), side, wait_), 0,
                          Qt::AlignHCenter);
        column->addSpacing(16);
        const auto theme = ThemeScope::of(this);
        auto* label =
            textLabel(AppLocalizations::of(this).chatPicturePainting(), 14, theme->scheme.onSurface, wait_);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
        stack_->setCurrentWidget(wait_);
    } else {
        showPicture();
    }
    crossFade(std::move(leaving));
}

// Builds the result page from result_, which must be set before this stage is entered. The page is
// made new each time, so a repeated run gets a new box and buttons with the current cost.
void ChatPictureSheet::showPicture() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const auto theme = ThemeScope::of(this);
    if (picture_) {
        // removeWidget() only takes the page out of the stack and does not delete it. The deletion
        // waits for the event loop, as the old page's own button may have started the run that
        // leads here.
        stack_->removeWidget(picture_);
        picture_->deleteLater();
    }
    picture_ = new QWidget(this);
    picture_->setObjectName(QStringLiteral("picture"));
    auto* column = new QVBoxLayout(picture_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* box = new PictureBox(result_->attachment, picture_);
    // Three layers around one picture: the box, the mark over it and the reveal around both. They
    // are all fixed to the box's size so that they cover each other exactly.
    auto* marked = new GeneratedMarked(box, GeneratedMarked::kRowSide, GeneratedMarked::kRowInset);
    marked->setFixedSize(box->size());
    RevealPlayer* revealed = revealOnce(marked, picture_);
    revealed->setFixedSize(box->size());
    column->addWidget(revealed, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* send = new QPushButton(glyphIcon(Glyph::send, theme->scheme.onPrimary, 18), l10n.chatPictureSend(),
                                 picture_);
    send->setObjectName(QStringLiteral("chat-picture-send"));
    send->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    send->setMinimumHeight(48);
    connect(send, &QPushButton::clicked, this, [this] {
        // The result is written before the route closes, because the waiting
        // showChatPictureSheet() reads it once the close is reported.
        out_->attachment = result_->attachment;
        closeRoute(this, true);
    });
    column->addWidget(send);
    column->addSpacing(8);
    auto* again = new QPushButton(glyphIcon(Glyph::refresh, theme->scheme.primary, 18),
                                  l10n.portraitAgain(cost()), picture_);
    again->setObjectName(QStringLiteral("chat-picture-again"));
    again->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    again->setMinimumHeight(44);
    connect(again, &QPushButton::clicked, this,
            [this] { async::detach(create(), QStringLiteral("ChatPictureSheet: again")); });
    column->addWidget(again);
    column->addSpacing(4);
    auto* cancel = new QPushButton(picture_);
    followText(cancel, &AppLocalizations::cancel);
    cancel->setObjectName(QStringLiteral("chat-picture-cancel"));
    cancel->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    // Leaves the shared result untouched, so the caller gets it without an attachment even if a
    // picture was made.
    connect(cancel, &QPushButton::clicked, this, [this] { closeRoute(this, false); });
    column->addWidget(cancel);
    stack_->addWidget(picture_);
    stack_->setCurrentWidget(picture_);
}

// Runs one attempt, for both the create button and the again button. It checks the balance, builds
// the request, and then either hands it back or carries it out here. The sheet can vanish at
// either co_await, so each is followed by a look at the alive flag before any member is used.
QCoro::Task<void> ChatPictureSheet::create() {
    if (busy_ || !ready()) {
        co_return;
    }
    busy_ = true;
    std::shared_ptr<bool> alive = alive_;
    QPointer<ChatPictureSheet> self(this);
    // However this run ends (an answer, a dialog declined, any failure thrown through), the sheet
    // takes presses again.
    struct BusyUntilDone {
        std::shared_ptr<bool> alive;
        QPointer<ChatPictureSheet> sheet;
        ~BusyUntilDone() {
            if (*alive && sheet) {
                sheet->busy_ = false;
            }
        }
    } busyUntilDone{alive, self};
    // Read once, so the credits dialog and the request carry the same amount even if loadPrices()
    // changes price_ while the dialog is open.
    const int cost = this->cost();
    // The check runs only when the balance is known. With a balance of 5 and a cost of 8 the
    // dialog opens; with 8 and 8 the run goes straight on.
    if (price_.balance && *price_.balance < cost) {
        // Copied into the coroutine, so that the callable stays alive for as long as the dialog is
        // awaited.
        auto dialog = ChatPictureDialogs::current().insufficientCredits;
        const bool bought = co_await dialog(this, cost);
        if (!*alive || !bought) {
            co_return;
        }
    }
    const ChatPictureRequest request =
        ChatPictureRequest::make(chatId_, text_->toPlainText().trimmed(), tier_, cost,
                                 message_ ? std::optional<QString>(message_->messageId) : std::nullopt);
    // For a message the job is not run here: the request goes back to the caller and the sheet
    // closes at once.
    if (message_) {
        out_->request = request;
        closeRoute(this, true);
        co_return;
    }
    // Set before the stage changes, since setStage() passes it to the painting animation as its
    // start time.
    waitingSinceMs_ = ChatPictureJobs::instance().clock().nowMs();
    setStage(Stage::painting);
    std::shared_ptr<ChatPictureClient> client = client_;
    std::optional<ChatPictureResult> made;
    std::optional<ChatPictureException> failure;
    std::exception_ptr other;
    try {
        // Can be called while the run is still going, so it checks the sheet for itself. It
        // changes only the price of the given tier and then updates the labels.
        std::function<void(ChatPictureTier, int)> onNewPrice = [self, alive](ChatPictureTier tier,
                                                                             int price) {
            if (*alive && self) {
                self->price_ = self->price_.withPrice(tier, price);
                self->refresh();
            }
        };
        // Named, not a temporary inside co_await (GCC 12 destroys those twice).
        QCoro::Task<std::optional<ChatPictureResult>> running =
            runChatPicture(this, *client, request, onNewPrice);
        made = co_await std::move(running);
    } catch (const ChatPictureException& e) {
        failure = e;
    } catch (...) {
        // Not one of ours: passed on, after the sheet has left the painting stage.
        other = std::current_exception();
    }
    // Comes before the outcomes are sorted, as all of them touch the sheet. If the sheet is gone,
    // a stored exception is dropped here too.
    if (!*alive) {
        co_return;
    }
    if (other) {
        // Goes back to the last picture if an earlier run made one, otherwise to the form. A run
        // that ends without a result does the same below, whereas a ChatPictureException leads to
        // the form, with the error shown on top.
        setStage(result_ ? Stage::picture : Stage::form);
        std::rethrow_exception(other);
    }
    if (failure) {
        setStage(Stage::form);
        showTopErrorSnackBar(this, chatPictureErrorText(AppLocalizations::of(this), *failure));
    } else if (!made) {
        setStage(result_ ? Stage::picture : Stage::form);
    } else {
        // The order counts: showPicture(), reached through setStage(), reads result_ and cost()
        // while it builds the page, so both result and price are brought up to date first.
        result_ = made;
        price_ = price_.withBalance(made->balance);
        refresh();
        setStage(Stage::picture);
    }
}

// The result is shared between this coroutine and the sheet because the sheet is gone, or on its
// way out, when it is read. Closing without a choice returns it as it was created.
QCoro::Task<ChatPictureSheetResult> showChatPictureSheet(QWidget* context, QString chatId,
                                                         std::shared_ptr<ChatPictureClient> client,
                                                         std::optional<Message> message) {
    auto result = std::make_shared<ChatPictureSheetResult>();
    QPointer<QWidget> guard(context);
    // Captures by value, with the parent in a guarded pointer, because the builder may run after
    // the context widget has been destroyed.
    Route::Builder builder = [guard, chatId, client, message, result]() -> QWidget* {
        return new ChatPictureSheet(chatId, client, message, result, guard.data());
    };
    async::SharedResult<QVariant> closed;
    if (isWideLayout(context)) {
        closed = showAppDialog(context, builder);
    } else {
        BottomSheetOptions options;
        options.scrollControlled = true;
        options.showDragHandle = true;
        closed = showAppBottomSheet(context, builder, options);
    }
    // Waits until the route has closed. The value it closed with is not needed, as the outcome
    // stands in the shared result.
    co_await closed;
    co_return *result;
}

}  // namespace zt
