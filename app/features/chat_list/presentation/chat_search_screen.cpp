/*
 * Builds the search page for one chat's messages and hands the tapped message back to the code
 * that opened it. openChatSearch pushes the page and waits, while the page sends typed text to the
 * ChatSearchCubit and redraws from each state the cubit reports. All redrawing goes through
 * show(), which picks one of six views and refills the list model. A row carries its own message,
 * query and texts, so SearchResultKind measures and paints it without the cubit. A tap returns
 * just a message id, which openChatSearch looks up again in the cubit's results.
 */
#include "features/chat_list/presentation/chat_search_screen.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/cubit/chat_search_cubit.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

constexpr double kMaxWidth = 720;
// The most lines of a message a row shows. layout() asks for one line more to learn whether the
// text was cut.
constexpr int kMaxLines = 3;

// The switch has no default, so a compiler that checks enum switches can report a type added
// later. The return after it serves a value outside the enumerators.
Glyph typeGlyph(MessageType type) {
    switch (type) {
        case MessageType::ic:
            return Glyph::personOutline;
        case MessageType::ooc:
            return Glyph::chatBubbleOutline;
        case MessageType::narrator:
            return Glyph::menuBook;
        case MessageType::system:
            return Glyph::infoOutline;
    }
    return Glyph::personOutline;
}

// Used both to measure the text and to paint the ellipsis after it, so the two keep the same size.
QFont bodyFont() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

// What layout() measured and paint() reuses. `lines` counts the lines to draw and leaves out the
// extra one that sets `cut`; `textTop` is the distance from the top of the row to the first line.
struct ResultLayout : PaintedRowLayout {
    std::shared_ptr<QTextLayout> text;
    int lines = 0;
    bool cut = false;
    double textTop = 0;
};

// Plain text format matters here: the "none" view puts the user's query into such a label, and
// markup typed there must show as written. The parent may be null when the label is then given to
// centred().
QLabel* plainLabel(const QString& text, int px, QFont::Weight weight, const QColor& colour, QWidget* parent,
                   const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    setLabelFace(label, px, weight, colour);
    return label;
}

// Takes over the parts by giving them the new view as parent, so they can be created without one.
// The equal stretches above and below keep the group in the middle at whatever height the page
// has.
QWidget* centred(QWidget* parent, const QString& name, const QList<QWidget*>& parts) {
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    for (QWidget* part : parts) {
        part->setParent(view);
        column->addWidget(part, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

}  // namespace

// The spans come in order and cover the whole content without gaps. For "Hello hello" and the
// query "hello" the first match gives {0, 5, true} and the search goes on from 5. The next match
// is at 6, so the space becomes {5, 1, false}, followed by {6, 5, true}. The search then stands at
// 11, the end, and no tail is added.
QList<HighlightSpan> highlightSpans(const QString& content, const QString& query) {
    // An empty query would be found at every position, so it is answered before the loop. Empty
    // content gives one span of length 0.
    if (query.isEmpty() || content.isEmpty()) {
        return {HighlightSpan{0, content.size(), false}};
    }
    QList<HighlightSpan> spans;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = content.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0) {
            break;
        }
        // The match's length in the content as written: case-insensitive matching compares letter by
        // letter, so it spans as many code units as the query.
        const qsizetype length = std::min(query.size(), content.size() - at);
        if (at > from) {
            spans.append({from, at - from, false});
        }
        spans.append({at, length, true});
        // Moves on by at least one unit, so the loop always comes closer to the end.
        from = at + std::max<qsizetype>(1, length);
    }
    if (from < content.size()) {
        spans.append({from, content.size() - from, false});
    }
    if (spans.isEmpty()) {
        spans.append({0, content.size(), false});
    }
    return spans;
}

PaintedRow SearchResultItem::row(SearchResultData data) {
    // The key is built before `data` is moved into the row, because the id it needs is part of
    // `data`.
    const QString key = QStringLiteral("search-result-") + data.message.messageId;
    return PaintedRow{key, kKind, std::make_shared<SearchResultData>(std::move(data))};
}

// Breaks the message into at most three lines and works out the row's height. The header, margins
// and divider are added as fixed numbers, which have to agree with the places paint() draws at.
std::shared_ptr<PaintedRowLayout> SearchResultKind::layout(const PaintedRow& row,
                                                           const RowLayoutContext& context) const {
    const auto& d = dataAs<SearchResultData>(row);
    auto l = std::make_shared<ResultLayout>();
    const ZtTokens& tokens = *context.tokens;
    l->text = std::make_shared<QTextLayout>(d.message.content, bodyFont());
    QList<QTextLayout::FormatRange> formats;
    for (const HighlightSpan& span : highlightSpans(d.message.content, d.query)) {
        if (!span.highlighted) {
            // Plain spans need no format: they keep the body font and take the painter's pen at
            // drawing time.
            continue;
        }
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        // The container colours are used only as a pair. If either is missing, both come from the
        // primary pair, so text and background never mix two pairs.
        const bool containers =
            tokens.colors.primaryContainer.isValid() && tokens.colors.onPrimaryContainer.isValid();
        format.setForeground(containers ? tokens.colors.onPrimaryContainer : tokens.colors.onPrimary);
        format.setBackground(containers ? tokens.colors.primaryContainer : tokens.colors.primary);
        formats.append({int(span.start), int(span.length), format});
    }
    // Set before the lines are made, because bold letters are wider and change where a line
    // breaks.
    l->text->setFormats(formats);
    QTextOption option;
    // A long word or link without a break is split inside the word when it would not fit on a
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l->text->setTextOption(option);
    // Leaves 16 at each side, so a row 360 wide gives 328 for text. The floor of 10 keeps the line
    // width positive in a very narrow list.
    const double width = std::max(10, context.width - 32);
    l->text->beginLayout();
    double y = 0;
    for (;;) {
        // An invalid line means the text is used up, which is how a message of three lines or
        // fewer leaves the loop.
        QTextLine line = l->text->createLine();
        if (!line.isValid()) {
            break;
        }
        // A fourth line exists, so the message is cut. This line is parked far above the row and
        // left out of `lines` and `y`, so it is neither drawn nor counted in the height.
        if (l->lines == kMaxLines) {
            l->cut = true;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, -10000));
            break;
        }
        // The last permitted line is 16 narrower to leave room for the ellipsis, 312 instead of
        // 328 in a row 360 wide. It is narrowed even when the text ends there, since the cut is
        // not known until the next line is asked for.
        line.setLineWidth(l->lines == kMaxLines - 1 ? width - 16 : width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++l->lines;
    }
    l->text->endLayout();
    // The margin above, the header's height and the gap below it: 38 in all. The 12 and 18 are the
    // same as in the header rectangles of paint().
    l->textTop = 12 + 18 + 8;
    l->height = l->textTop + std::max(y, 18.0) + 12 + 1;
    return l;
}

// Draws in the row's own coordinates, with 0, 0 at its top left corner, and takes the text as
// layout() left it. The painter's state is saved and restored, so fonts, pens and antialiasing do
// not carry over to what is painted next.
void SearchResultKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                             const RowPaintContext& c) const {
    const auto& d = dataAs<SearchResultData>(row);
    const auto& l = static_cast<const ResultLayout&>(layout);
    const ZtTokens& tokens = *c.tokens;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid down first, so the icon and texts stay on top of the shade.
    if (c.hovered || c.current) {
        QColor shade = tokens.colors.ink;
        shade.setAlphaF(0.04);
        painter.fillRect(QRectF(0, 0, c.width, l.height), shade);
    }
    paintGlyph(painter, typeGlyph(d.message.messageType), QRectF(16, 13, 16, 16), tokens.colors.primary);
    QFont label;
    label.setPixelSize(12);
    label.setWeight(QFont::Bold);
    painter.setFont(label);
    painter.setPen(tokens.colors.primary);
    // Starts at 40: the margin of 16, the icon's 16 and a gap of 8. The time below shares this
    // band but is aligned to the right edge.
    painter.drawText(QRectF(40, 12, c.width / 2.0, 18), Qt::AlignVCenter | Qt::AlignLeft, d.typeLabel);
    label.setWeight(QFont::Normal);
    painter.setFont(label);
    painter.setPen(tokens.colors.inkMuted);
    painter.drawText(QRectF(16, 12, c.width - 32, 18), Qt::AlignVCenter | Qt::AlignRight, d.time);
    painter.setPen(tokens.colors.ink);
    // Goes by `lines`, not by the line count of the text layout, which holds one more when the
    // message is cut. Each line adds its own position to the point given here.
    for (int i = 0; i < l.lines; ++i) {
        l.text->lineAt(i).draw(&painter, QPointF(16, l.textTop));
    }
    // The ellipsis is not part of the laid out text, so it is placed by hand 2 after the last
    // line's visible width. With a natural width of 300 it starts at 318. drawText with a point
    // expects the baseline, hence the ascent.
    if (l.cut && l.lines > 0) {
        const QTextLine last = l.text->lineAt(l.lines - 1);
        painter.setFont(bodyFont());
        painter.drawText(QPointF(16 + last.naturalTextWidth() + 2, l.textTop + last.y() + last.ascent()),
                         QStringLiteral("…"));
    }
    painter.setPen(QPen(tokens.colors.line, 1));
    // A pen 1 wide is centred on its path, so half a pixel above the bottom edge it fills exactly
    // the last pixel that layout() added.
    painter.drawLine(QPointF(0, l.height - 0.5), QPointF(c.width, l.height - 0.5));
    painter.restore();
}

ChatSearchScreen::ChatSearchScreen(QString chatTitle, ChatSearchCubit& holder, async::Clock& clock,
                                   QWidget* from, QWidget* parent)
    : QWidget(parent), holder_(&holder), clock_(clock), model_(std::make_unique<PaintedListModel>()) {
    setObjectName(QStringLiteral("chat-search-screen"));
    const AppLocalizations& texts = AppLocalizations::of(from);
    const ZtTokens tokens = zt(from);
    texts_ = &texts;
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        listPageBar(this, texts.searchInChat(chatTitle), QStringLiteral("chat-search"), kMaxWidth));

    field_ = followMadeText(new SearchField(texts.searchMessages(), QMargins(16, 0, 16, 8), this),
                            &AppLocalizations::searchMessages);
    followPlaceholder(field_->lineEdit(), &AppLocalizations::searchMessages);
    field_->setObjectName(QStringLiteral("chat-search-field"));
    // 56 high with the 8 below it: a 48 px box (16 by 12 around the text), corners for 12, no line.
    field_->setBox(48, 12);
    // The previous query is filled in before the change callback is set, so restoring it cannot
    // start a search.
    field_->setText(holder.state().query);
    field_->setOnChanged([this](const QString& text) {
        if (holder_) {
            holder_->search(text);
        }
    });
    field_->setOnClear([this] {
        field_->setText(QString());
        if (holder_) {
            holder_->clearSearch();
        }
    });
    column->addWidget(new ContentBox(kMaxWidth, field_, this));

    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    const QColor quiet = tokens.colors.inkMuted;
    auto* spinner = new ProgressSpinner(32, 3, tokens.colors.primary);
    auto* loadingText =
        followMadeText(plainLabel(texts.loadingMessages(), 16, QFont::Normal, tokens.colors.ink, nullptr),
                       &AppLocalizations::loadingMessages);
    loadedCount_ =
        plainLabel(QString(), 13, QFont::Normal, quiet, nullptr, QStringLiteral("chat-search-loaded"));
    loading_ = centred(body, QStringLiteral("chat-search-loading"), {spinner, loadingText, loadedCount_});
    emptyCount_ = plainLabel(QString(), 16, QFont::Normal, tokens.colors.ink, nullptr,
                             QStringLiteral("chat-search-count-all"));
    empty_ =
        centred(body, QStringLiteral("chat-search-empty"),
                {new GlyphIcon(Glyph::search, 64, tokens.colors.line), emptyCount_,
                 followMadeText(plainLabel(texts.typeToStartSearching(), 14, QFont::Normal, quiet, nullptr),
                                &AppLocalizations::typeToStartSearching)});
    searching_ = centred(body, QStringLiteral("chat-search-searching"),
                         {new ProgressSpinner(32, 3, tokens.colors.primary)});
    noneText_ = plainLabel(QString(), 16, QFont::Normal, tokens.colors.ink, nullptr,
                           QStringLiteral("chat-search-none"));
    none_ = centred(body, QStringLiteral("chat-search-no-results"),
                    {new GlyphIcon(Glyph::searchOff, 64, tokens.colors.line), noneText_});
    auto* retry = new QPushButton();
    followText(retry, &AppLocalizations::retry);
    retry->setObjectName(QStringLiteral("chat-search-retry"));
    // Only starts the load again. The page leaves the error view when the cubit's next state
    // reaches show().
    connect(retry, &QPushButton::clicked, this, [this] {
        if (holder_) {
            async::detach(holder_->loadAllMessages(), QStringLiteral("ChatSearchRetry"));
        }
    });
    error_ = centred(
        body, QStringLiteral("chat-search-error"),
        {new GlyphIcon(Glyph::errorOutline, 48, tokens.colors.danger),
         followMadeText(plainLabel(texts.anErrorOccurred(), 16, QFont::Normal, tokens.colors.ink, nullptr),
                        &AppLocalizations::anErrorOccurred),
         retry});
    resultsView_ = new QWidget(body);
    resultsView_->setObjectName(QStringLiteral("chat-search-results"));
    auto* resultsColumn = new QVBoxLayout(resultsView_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    count_ =
        plainLabel(QString(), 13, QFont::Normal, quiet, resultsView_, QStringLiteral("chat-search-count"));
    // plainLabel centres its text, while the count has to line up with the left edge of the rows.
    // The field is declared as a QWidget; the cast holds because plainLabel makes a QLabel.
    static_cast<QLabel*>(count_)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    count_->setContentsMargins(16, 16, 16, 16);
    resultsColumn->addWidget(count_);
    list_ = new PaintedList(clock_, resultsView_);
    list_->setObjectName(QStringLiteral("chat-search-list"));
    // The results stand on the page, as the count above them does.
    list_->viewport()->setAutoFillBackground(false);
    list_->setDelegate(SearchResultItem::kKind, std::make_shared<SearchResultKind>());
    list_->setModel(model_.get());
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        // Clicks with a negative part are ignored, and the index is checked against the model so
        // that at() is not asked for a row it does not have.
        if (part >= 0 && index >= 0 && index < model_->size()) {
            resultTapped(dataAs<SearchResultData>(model_->at(index)).message.messageId);
        }
    });
    resultsColumn->addWidget(list_, 1);
    // All six views share one column and show() leaves just one visible. A hidden widget takes no
    // room in a box layout, so the visible one fills the body.
    for (QWidget* view : {loading_, empty_, searching_, none_, error_, resultsView_}) {
        stack->addWidget(view, 1);
    }
    column->addWidget(new ContentBox(kMaxWidth, body, this), 1);

    // Made before the cubit is listened to, because the handler for its destruction cancels this
    // timer.
    closeTimer_ = clock_.createTimer();
    holder.listen(this, [this](const ChatSearchState& state) { show(state); });
    // QObject emits this from its own destructor, when the cubit's part of the object is already
    // gone, so the handler must not touch the cubit. It removes this page's own route by name
    // instead of popping whichever is on top.
    connect(&holder, &QObject::destroyed, this, [this] {
        closeTimer_->cancel();  // a tapped result has nowhere to go now
        if (Route* route = Route::of(this); route && route->navigator()) {
            route->navigator()->removeRoute(route);
        }
    });
    show(holder.state());
    // The results' words and times in each new language.
    followLanguageChanges(
        this,
        [this] {
            if (holder_) {
                show(holder_->state());
            }
        },
        "results");
    // Comes last, so that a state reported as soon as the load starts already finds the widgets
    // and the listener in place.
    if (!holder.state().hasLoadedAllMessages) {
        async::detach(holder.loadAllMessages(), QStringLiteral("ChatSearchLoad"));
    }
}

ChatSearchScreen::~ChatSearchScreen() {
    // model_ is destroyed with the members, before the QWidget base deletes the child list.
    // Without this the list would still point at a deleted model during its own destruction.
    list_->setModel(nullptr);
}

// Gives the field the focus once, on the first show at which the messages are already loaded. A
// show before that leaves focusedOnce_ false, so a later one can still do it.
void ChatSearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusedOnce_ && holder_ && holder_->state().hasLoadedAllMessages) {
        focusedOnce_ = true;
        // The focus is set from the event loop, after this show event is over. By then the page
        // may be deleted or hidden again, so both are checked.
        const QPointer<ChatSearchScreen> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->isVisible()) {
                    self->field_->lineEdit()->setFocus();
                }
            },
            Qt::QueuedConnection);
    }
}

// Brings the whole page in line with one state. It runs at construction, on each change of the
// cubit and after a language change, so it sets everything anew and can be repeated with the same
// state.
void ChatSearchScreen::show(const ChatSearchState& state) {
    // The catalogue of where the page stands now: the one it was made with may be gone since.
    const AppLocalizations& texts = followedCatalogue(this);
    locale_ = texts.localeName();
    QString view;
    switch (state.status) {
        case ChatSearchStatus::initial:
        case ChatSearchStatus::loadingMessages:
            view = QStringLiteral("loading");
            break;
        case ChatSearchStatus::error:
            view = QStringLiteral("error");
            break;
        case ChatSearchStatus::ready:
        case ChatSearchStatus::searching:
            // The query is looked at first, so an empty one gives "empty" even while the status is
            // searching. With the query "hi", status ready and no results the view is "none"; with
            // one result it is "results".
            if (state.query.isEmpty()) {
                view = QStringLiteral("empty");
            } else if (state.status == ChatSearchStatus::searching) {
                view = QStringLiteral("searching");
            } else if (state.searchResults.isEmpty()) {
                view = QStringLiteral("none");
            } else {
                view = QStringLiteral("results");
            }
            break;
    }
    shownView_ = view;
    const bool loading = view == QStringLiteral("loading");
    // Narrower than the "loading" view: in the initial state that view is shown too, but the field
    // stays enabled and keeps its usual placeholder.
    field_->lineEdit()->setEnabled(state.status != ChatSearchStatus::loadingMessages);
    field_->lineEdit()->setPlaceholderText(
        state.status == ChatSearchStatus::loadingMessages ? texts.loadingMessages() : texts.searchMessages());
    loading_->setVisible(loading);
    empty_->setVisible(view == QStringLiteral("empty"));
    searching_->setVisible(view == QStringLiteral("searching"));
    none_->setVisible(view == QStringLiteral("none"));
    error_->setVisible(view == QStringLiteral("error"));
    resultsView_->setVisible(view == QStringLiteral("results"));
    // The texts of hidden views are set as well, so none keeps an old number or language when it
    // is shown later.
    static_cast<QLabel*>(loadedCount_)->setText(texts.messagesLoaded(state.totalMessagesLoaded));
    loadedCount_->setVisible(state.totalMessagesLoaded > 0);
    static_cast<QLabel*>(emptyCount_)->setText(texts.searchNMessages(state.allMessages.size()));
    static_cast<QLabel*>(noneText_)->setText(texts.noMessagesFoundFor(state.query));
    static_cast<QLabel*>(count_)->setText(texts.nResults(state.searchResults.size()));
    // The model keeps its old rows while another view hides the list. The next state with results
    // replaces them.
    if (view != QStringLiteral("results")) {
        return;
    }
    // Read once for all rows, so their times are worked out against the same moment.
    const QDateTime now = clock_.now();
    QList<PaintedRow> rows;
    for (const Message& message : state.searchResults) {
        SearchResultData data;
        data.message = message;
        data.typeLabel = MessagePresentation::typeLabel(message.messageType, false, &texts);
        data.time = MessagePresentation::formatTimestamp(message.createdAt, texts, locale_, now);
        data.query = state.query;
        rows.append(SearchResultItem::row(std::move(data)));
    }
    model_->update(rows);
}

// Gives up the focus if it lies inside this page, then closes the page through the timer instead
// of at once.
void ChatSearchScreen::resultTapped(const QString& messageId) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    const QPointer<ChatSearchScreen> self(this);
    // Runs after the delay, so the page is guarded and the id is held by value. pop() is not told
    // which route to close, so it is called only while this page is the current one; otherwise
    // another page could be closed with this id.
    closeTimer_->setCallback([self, messageId] {
        if (!self) {
            return;
        }
        if (Route* route = Route::of(self); route && route->isCurrent()) {
            route->navigator()->pop(messageId);
        }
    });
    closeTimer_->startSingleShot(kCloseDelayMs);
}

// Raw pointers may dangle once the coroutine has waited, so guarded ones are made before the first
// suspension. The title is taken by value for the same reason. A null holder completes at once
// with nothing.
QCoro::Task<std::optional<Message>> openChatSearch(QWidget* context, QString chatTitle,
                                                   ChatSearchCubit* holder, async::Clock* clock) {
    if (!holder) {
        co_return std::nullopt;
    }
    const QPointer<QWidget> from(context);
    const QPointer<ChatSearchCubit> guarded(holder);
    // The page keeps a reference to this clock, so a clock passed in has to outlive the page.
    async::Clock* useClock = clock ? clock : &async::defaultClock();
    const async::SharedResult<QVariant> shown = NavigatorUtils::pushPage(
        context, QStringLiteral("chat_search"), [chatTitle, guarded, useClock, from]() -> QWidget* {
            // The cubit may be gone by the time the page is built, and the constructor needs a
            // live one.
            if (!guarded) {
                return nullptr;
            }
            // Opened from a chat, the page wears that chat's theme.
            return ChatThemeScope::carry(from.data(),
                                         new ChatSearchScreen(chatTitle, *guarded, *useClock, from.data()));
        });
    const QVariant chosen = co_await shown;
    // An invalid value means the page closed without a tapped result. The cubit is checked again
    // because it may have been destroyed during the wait.
    if (!chosen.isValid() || !guarded) {
        co_return std::nullopt;
    }
    holder = guarded.data();
    const QString id = chosen.toString();
    // Searches the results as they are now, not as they were at the tap. If they have changed and
    // no longer hold the id, the answer is nothing.
    for (const Message& message : holder->state().searchResults) {
        if (message.messageId == id) {
            co_return message;
        }
    }
    co_return std::nullopt;
}

}  // namespace zt
