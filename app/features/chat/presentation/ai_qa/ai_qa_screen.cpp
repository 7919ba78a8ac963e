/*
 * Shows one chat's questions and answers and sends new ones. Input from the field, the button or a
 * suggestion goes through send() and the consent step to the state holder as an event; every state
 * it emits comes back through show(), which picks the page, rebuilds the rows and sets the input
 * bar. The screen owns the list's model and the selection, which the list and its row kind only
 * read, so construction and teardown follow a fixed order. Steps that wait on a dialog check that
 * the screen still exists before they touch it.
 */
#include "features/chat/presentation/ai_qa/ai_qa_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_draft/draft_runner.h"
#include "core/ai_features/ai_services.h"
#include "core/ai_features/model_settings.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/flow_box.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/datasources/qa_store.h"
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Enter sends; Shift+Enter starts a new line. The field grows from one line to six, then scrolls.
class QuestionField final : public QPlainTextEdit {
public:
    static constexpr int kMaxLines = 6;
    QuestionField(std::function<void()> onSend, QWidget* parent)
        : QPlainTextEdit(parent), onSend_(std::move(onSend)) {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        connect(this, &QPlainTextEdit::textChanged, this, &QuestionField::fit);
        fit();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Both the main and the keypad key send. Returning before the base class keeps the line
        // break out of the text.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            onSend_();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        // fit() changes the height, which brings another resize event. Reacting to width alone,
        // the one thing that alters wrapping, keeps the two from calling each other in a loop.
        if (event->size().width() != event->oldSize().width()) {
            fit();
        }
    }

private:
    void fit() {
        // The lines the text takes at this width (each block may wrap), between one and six.
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            // A block that has no laid-out lines yet still counts as one, so an empty field has a
            // line's height.
            lines += std::max(1, layout ? layout->lineCount() : 1);
        }
        lines = std::clamp(lines, 1, kMaxLines);
        // With a line spacing of 18 and a margin of 4, three lines give 54 + 8 + 12 = 74. One line
        // gives 38, which is raised to 40, the height of the send button.
        const int height = lines * fontMetrics().lineSpacing() + int(document()->documentMargin() * 2) + 12;
        if (height != this->height()) {
            setFixedHeight(std::max(40, height));
        }
    }

    std::function<void()> onSend_;
};

QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    followRole(label, QPalette::WindowText, colour);
    return label;
}

// A few pixels of shade that darken towards the bar below them.
class ShadowEdge : public QWidget {
public:
    explicit ShadowEdge(QWidget* parent) : QWidget(parent) {
        setFixedHeight(6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 26));
        QPainter(this).fillRect(rect(), shade);
    }
};

// Compares what a row shows, its kind and text. A null pointer or another row type counts as
// different.
bool sameRow(const PaintedRowData* a, const AiQaTurnRow& b) {
    const auto* row = dynamic_cast<const AiQaTurnRow*>(a);
    return row && row->kind == b.kind && row->text == b.text;
}

}  // namespace

// The widgets come first and the state holder last, because showing a state touches the list, the
// field, the button and the spinner. Callbacks wired earlier reach the holder through the member
// when they fire, not while the page is built.
AiQaScreen::AiQaScreen(QString chatId, QString chatTitle, Services services, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(u"ai-qa-screen"_s);
    setAutoFillBackground(true);
    // The parent, when there is one, supplies the theme and the language.
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    outer->addWidget(column, 1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar(chatTitle));

    auto* strip = new QWidget(column);
    strip->setObjectName(u"ai-qa-disclaimer"_s);
    strip->setAutoFillBackground(true);
    // The secondary container of the scheme, else the tokens' nearest colours.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(parent ? parent : this);
    // A reference into the theme; the shared pointer above keeps that theme alive while the
    // constructor reads colours from it.
    const ColorScheme& scheme = heldTheme->scheme;
    const QColor stripColour =
        scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : tokens.colors.primaryContainer;
    const QColor stripInk = scheme.onSecondaryContainer.isValid() ? scheme.onSecondaryContainer
                                                                  : tokens.colors.onPrimaryContainer;
    QPalette sp = strip->palette();
    sp.setColor(QPalette::Window, stripColour);
    strip->setPalette(sp);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 8, 16, 8);
    auto* stripIcon = new GlyphIcon(Glyph::infoOutline, 16, stripInk, strip);
    stripIcon->setObjectName(u"ai-qa-disclaimer-icon"_s);
    stripRow->addWidget(stripIcon);
    // Empty for now: followSettings() writes the text, here at the end of the constructor and
    // again whenever the settings or the language change.
    disclaimer_ = textLabel(QString(), stripInk, 13, false, strip);
    stripRow->addWidget(disclaimer_, 1);
    layout->addWidget(strip);

    body_ = new QStackedWidget(column);
    // The empty page has to be added first, since show() returns to it by index 0.
    body_->addWidget(buildEmptyState());
    list_ = new PaintedList(services_.clock, body_);
    list_->setObjectName(u"ai-qa-list"_s);
    list_->setFrameShape(QFrame::NoFrame);
    turns_ = std::make_shared<AiQaTurnKind>();
    turns_->setColours({scheme.surfaceContainerHighest, scheme.errorContainer, scheme.onErrorContainer});
    // The row kind keeps this pointer. Event handling edits the selection in place and then only
    // has to ask for the row to be redrawn.
    turns_->setSelection(&selection_);
    list_->setDelegate(kAiQaTurnKind, turns_);
    // A press and drag over a bubble's text selects it; Ctrl+C copies what is selected.
    list_->viewport()->installEventFilter(this);
    // Two filters are needed: mouse events arrive at the viewport, key events at the list itself.
    list_->installEventFilter(this);
    model_ = std::make_unique<PaintedListModel>();
    list_->setModel(model_.get());
    body_->addWidget(list_);
    layout->addWidget(body_, 1);
    // A bubble's text is taken from its menu (the right button, a long press or the menu key).
    connect(list_, &PaintedList::rowMenuRequested, this,
            [this](qsizetype index, QPointF, PaintedList::MenuTrigger) {
                // The selection when it lies in this bubble, else the bubble's whole text.
                const bool inRow = !selection_.empty() && selection_.key == list_->keyAt(index);
                // Taken before the menu opens and captured by value, so the copy is what the user
                // saw even if the answer grows or the row goes while the menu is up.
                const QString text = inRow ? selectedText() : turnText(index);
                if (text.isEmpty()) {
                    return;
                }
                auto* menu = new QMenu(this);
                // popup() returns at once, so the menu has to delete itself when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                QAction* copy = menu->addAction(AppLocalizations::of(this).copy());
                copy->setObjectName(u"ai-qa-copy"_s);
                connect(copy, &QAction::triggered, this,
                        [text] { QGuiApplication::clipboard()->setText(text); });
                menu->popup(QCursor::pos());
            });
    // A soft shadow falls from the input bar onto what lies above it.
    auto* shade = new ShadowEdge(column);
    shade->setObjectName(u"ai-qa-input-shadow"_s);
    layout->addWidget(shade);
    layout->addWidget(buildInputBar());
    (void)texts;

    bloc_ = std::make_unique<AiQaBloc>(chatId_, services_.credits, draftLanguage(parent ? parent : this),
                                       services_.modelSettings, services_.questions, services_.store,
                                       &services_.clock);
    bloc_->listen(this, [this](const AiQaState& state) { show(state); });
    connect(&services_.modelSettings, &ModelSettingsNotifier::changed, this, &AiQaScreen::followSettings);
    followSettings();
    // The first state is shown by hand, so the page does not depend on the listener being called
    // for it.
    show(bloc_->state());
    // A language picked while the page is open: the strip and the thinking and error rows are made
    // from the catalogue by the page itself.
    followLanguageChanges(
        this,
        [this] {
            followSettings();
            const AiQaState state = bloc_->state();
            // Only a conversation has rows with catalogue labels. The empty page needs nothing
            // here, as its texts follow the language on their own.
            if (const auto* conversation = std::get_if<AiQaConversationState>(&state)) {
                showRows(*conversation);
            }
        },
        "ai-qa");
}

AiQaScreen::~AiQaScreen() {
    // The list reads the model while it goes; the state holder stops its question first.
    bloc_.reset();
    // No event sent while the widgets go may reach the filter, which reads the model and the
    // selection.
    list_->viewport()->removeEventFilter(this);
    list_->removeEventFilter(this);
    // The list is a child widget and is deleted by the base class after this class's members are
    // gone, so it must let go of the model now.
    list_->setModel(nullptr);
}

QWidget* AiQaScreen::buildAppBar(const QString& title) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"ai-qa-app-bar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"ai-qa-back"_s);
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at the click, when the page has its place in the navigator. Without a
        // navigator the button does nothing.
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* heading =
        followMadeText(textLabel(texts.askAi(), tokens.colors.ink, 18, true, bar), &AppLocalizations::askAi);
    heading->setAlignment(Qt::AlignCenter);
    // The chat's title is given text, not a catalogue entry, so it does not follow the language as
    // the heading does.
    QLabel* sub = textLabel(title, tokens.colors.inkMuted, 12, false, bar);
    sub->setObjectName(u"ai-qa-chat-title"_s);
    sub->setAlignment(Qt::AlignCenter);
    titles->addWidget(heading);
    titles->addWidget(sub);
    row->addLayout(titles, 1);
    auto* menuButton = new QToolButton(bar);
    menuButton->setObjectName(u"ai-qa-menu"_s);
    menuButton->setAutoRaise(true);
    menuButton->setText(u"⋮"_s);
    QFont mf = menuButton->font();
    mf.setPixelSize(22);
    mf.setBold(true);
    menuButton->setFont(mf);
    menuButton->setFixedSize(40, 40);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto* menu = new QMenu(menuButton);
    QAction* clear = menu->addAction(QString());
    followText(clear, &AppLocalizations::clear);
    clear->setObjectName(u"ai-qa-clear"_s);
    // The holder does not exist yet when the bar is built; the lambda reads the member only on the
    // click. Clearing is allowed while an answer streams and stops it.
    connect(clear, &QAction::triggered, this, [this] { bloc_->add(AiQaClearConversation{}); });
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    return bar;
}

QWidget* AiQaScreen::buildEmptyState() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"ai-qa-empty"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content fill a tall window, while a short one can still scroll to the suggestions.
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    // One part of the spare height goes above and two below: of 300 spare, 100 lies over the icon
    // and 200 under the chips.
    col->addStretch(1);
    QColor iconColour = tokens.colors.primary;
    iconColour.setAlphaF(0.5);
    auto* icon = new GlyphIcon(Glyph::psychology, 64, iconColour, inner);
    icon->setObjectName(u"ai-qa-empty-icon"_s);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = followMadeText(textLabel(texts.askAboutThisChat(), tokens.colors.ink, 18, true, inner),
                                   &AppLocalizations::askAboutThisChat);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    QLabel* description = followMadeText(
        textLabel(texts.askAboutThisChatDescription(), tokens.colors.inkMuted, 14, false, inner),
        &AppLocalizations::askAboutThisChatDescription);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    col->addWidget(description);
    // The suggestions wrap onto more runs on a narrow window, each run centred.
    auto* chips = new FlowBox(8, inner);
    chips->setObjectName(u"ai-qa-suggestions"_s);
    chips->setCentred(true);
    // The order is shared with pressSuggestion(), which gets only the index. Change both arrays
    // together, along with the count in the loop.
    const CatalogueText labels[] = {&AppLocalizations::suggestionWhatHappened,
                                    &AppLocalizations::suggestionMainCharacters,
                                    &AppLocalizations::suggestionKeyPlotPoints};
    for (int i = 0; i < 3; ++i) {
        auto* chip = followMadeText(new QPushButton(labels[i](texts), inner), labels[i]);
        chip->setObjectName(u"ai-qa-suggestion-%1"_s.arg(i));
        chip->setCursor(Qt::PointingHandCursor);
        // The sheet is made by a function of the tokens, not as a fixed string, so it can be made
        // again with another theme's colours. Its radius of 15 stays under half of the minimum
        // height set below, 16.
        setThemedStyleSheet(chip, [](const ZtTokens& t) {
            return u"QPushButton { border: 1px solid %1; border-radius: 15px; padding: 5px 12px; color: %2; "
                   "background: transparent; }"_s.arg(t.colors.line.name(), t.colors.ink.name());
        });
        // Qt draws a style-sheet radius over half the height as square corners.
        chip->setMinimumHeight(32);
        connect(chip, &QPushButton::clicked, this, [this, i] { pressSuggestion(i); });
        chips->add(chip);
    }
    col->addWidget(chips);
    col->addStretch(2);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* AiQaScreen::buildInputBar() {
    const ZtTokens tokens = zt(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"ai-qa-input-bar"_s);
    bar->setAutoFillBackground(true);
    paintRole(bar, QPalette::Window, &ThemeColors::surface);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 12, 10);
    field_ = new QuestionField([this] { send(); }, bar);
    field_->setObjectName(u"ai-qa-field"_s);
    followPlaceholder(field_, &AppLocalizations::askAQuestionHint);
    setThemedStyleSheet(field_, [](const ZtTokens& t) {
        return u"QPlainTextEdit { border: none; border-radius: 20px; padding: 4px 10px; background: %1; color: %2; }"_s
            .arg(t.colors.surfaceMuted.name(), t.colors.ink.name());
    });
    connect(field_, &QPlainTextEdit::textChanged, this, &AiQaScreen::syncSend);
    // The field grows upwards as lines are added, keeping its lower edge in the bar.
    row->addWidget(field_, 1, Qt::AlignBottom);
    sendButton_ = new QToolButton(bar);
    sendButton_->setObjectName(u"ai-qa-send"_s);
    followToolTip(sendButton_, &AppLocalizations::send);
    sendButton_->setAutoRaise(true);
    sendButton_->setFixedSize(40, 40);
    sendButton_->setIconSize(QSize(24, 24));
    connect(sendButton_, &QToolButton::clicked, this, &AiQaScreen::send);
    row->addWidget(sendButton_);
    // The same 40 by 40 as the send button it takes turns with, so the field keeps its width when
    // an answer starts or ends.
    spinner_ = new ProgressSpinner(20, 2, tokens.colors.primary, bar);
    spinner_->setFixedSize(40, 40);
    spinner_->hide();
    row->addWidget(spinner_);
    // Sets the first state of button and spinner. It has to wait until both exist.
    syncSend();
    return bar;
}

QString AiQaScreen::selectedText() const {
    // The row is looked up by key each time, because the rows are rebuilt with every state. If it
    // has gone, or has no layout, the result is empty text.
    const qsizetype index = selection_.empty() ? -1 : list_->indexOf(selection_.key);
    const PaintedRowLayout* layout = index >= 0 ? list_->layoutOf(index) : nullptr;
    if (!layout) {
        return {};
    }
    return AiQaTurnKind::textBetween(model_->at(index), *layout, selection_.from(), selection_.to());
}

bool AiQaScreen::eventFilter(QObject* watched, QEvent* event) {
    // Copy is taken over only while some text is selected; every other key goes on to the list as
    // usual.
    if (list_ && watched == list_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
            // Copy arrives twice. Accepting the ShortcutOverride makes Qt deliver the keys here as
            // a press instead of firing a shortcut, and the clipboard is written only on that
            // press.
            if (event->type() == QEvent::KeyPress) {
                QGuiApplication::clipboard()->setText(selectedText());
            }
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (!list_ || watched != list_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    // Turns a viewport point into a text position by first taking off the row's corner: with the
    // row's top at 200, a pointer at 230 is 30 into the row. No row, no layout or another row kind
    // gives nothing.
    const auto textPoint = [this](QPointF at, qsizetype index, bool nearest) -> std::optional<int> {
        const PaintedRowLayout* layout = index >= 0 ? list_->layoutOf(index) : nullptr;
        if (!layout || model_->at(index).kind != kAiQaTurnKind) {
            return std::nullopt;
        }
        return AiQaTurnKind::positionAt(model_->at(index), *layout, at - list_->rowRect(index).topLeft(),
                                        nearest);
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                break;
            }
            // Kept because the selection is replaced below, and the row that loses its highlight
            // is the one to redraw. The newly pressed row shows nothing yet.
            const QString before = selection_.key;
            const qsizetype index = list_->indexAt(mouse->position());
            const std::optional<int> at = textPoint(mouse->position(), index, false);
            // Both ends start at the pressed position, so a press without a drag leaves an empty
            // selection. A press outside the text drops the old one.
            selection_ = at ? AiQaSelection{list_->keyAt(index), *at, *at} : AiQaSelection{};
            selecting_ = at.has_value();
            list_->updateRow(before);
            if (at) {
                // Focus goes to the list so that the copy keys reach its filter and not the
                // question field.
                list_->setFocus(Qt::MouseFocusReason);
                return true;  // a press on the text selects; it opens nothing
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!selecting_ || !(mouse->buttons() & Qt::LeftButton)) {
                break;
            }
            // Uses the row where the press began, not the one under the pointer, so a selection
            // never spans two turns.
            const qsizetype index = list_->indexOf(selection_.key);
            // With `nearest` on, the drag may leave the bubble and still move the end. If the row
            // has gone there is no position and the selection stays as it was.
            if (const std::optional<int> at = textPoint(mouse->position(), index, true)) {
                selection_.caret = *at;
                list_->updateRow(index);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (selecting_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // Only the drag ends; the selection stays for copying. The release is consumed
                // because the press was too.
                selecting_ = false;
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

QString AiQaScreen::turnText(qsizetype index) const {
    if (index < 0 || index >= model_->rows().size()) {
        return {};
    }
    const auto* turn = dynamic_cast<const AiQaTurnRow*>(model_->rows().at(index).data.get());
    // The thinking and error labels give empty text, and the menu handler then opens no menu for
    // them.
    if (!turn || (turn->kind != AiQaTurnRow::Kind::question && turn->kind != AiQaTurnRow::Kind::answer)) {
        return {};
    }
    return turn->text;
}

void AiQaScreen::followSettings() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    disclaimer_->setText(services_.modelSettings.value().usesOwnKey() ? texts.askOwnKeyDisclaimer()
                                                                      : texts.aiCreditsDisclaimer());
}

void AiQaScreen::syncSend() {
    // Spaces and line breaks alone do not count as a question, by the same trimming that send()
    // applies.
    const bool hasText = !field_->toPlainText().trimmed().isEmpty();
    // The state's colour, in the theme in effect now and after a switch.
    setThemedIcon(sendButton_, Glyph::send,
                  hasText ? tokenColour(&ThemeColors::primary) : tokenColour(&ThemeColors::inkMuted, 0.4),
                  24);
    // While an answer loads the button gives way to the spinner; otherwise it stays visible and is
    // merely disabled when there is nothing to send.
    sendButton_->setEnabled(hasText && !loading_);
    sendButton_->setVisible(!loading_);
    spinner_->setVisible(loading_);
}

void AiQaScreen::send() {
    const QString question = field_->toPlainText().trimmed();
    // The button's state is not enough of a guard: Enter in the field and the suggestions call
    // this directly.
    if (question.isEmpty() || loading_) {
        return;
    }
    async::detach(sendStep(question), u"AiQa"_s);
}

// The question is taken by value, because the coroutine may outlive the caller's local string
// while it waits for consent.
QCoro::Task<void> AiQaScreen::sendStep(QString question) {
    QPointer<AiQaScreen> self(this);
    bool allowed = true;
    // Without a consent function the question goes straight out.
    if (services_.consent) {
        QCoro::Task<bool> asking = services_.consent(this);
        allowed = co_await std::move(asking);
    }
    // The page may have been closed during the wait, so the pointer is tested before any member is
    // used.
    if (!self || !allowed) {
        co_return;
    }
    bloc_->add(AiQaSendMessage{question});
    // Cleared only after consent was given; a refusal leaves the question in the field to be sent
    // later.
    field_->clear();
    field_->setFocus();
    scrollToEnd();
}

void AiQaScreen::pressSuggestion(int index) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The third question is sent in its full wording, while its chip shows a shorter label. The
    // order matches the chips.
    const QString questions[] = {texts.suggestionWhatHappened(), texts.suggestionMainCharacters(),
                                 texts.suggestionKeyPlotPointsFull()};
    if (index < 0 || index > 2) {
        return;
    }
    // Passing through the field gives a suggestion the same checks as a typed question, and leaves
    // it there if consent is refused. Text already typed is replaced.
    field_->setPlainText(questions[index]);
    send();
}

void AiQaScreen::show(const AiQaState& state) {
    if (const auto* conversation = std::get_if<AiQaConversationState>(&state)) {
        // Must be set before syncSend() below, which reads it to choose between button and
        // spinner.
        loading_ = conversation->isLoading;
        showRows(*conversation);
        body_->setCurrentWidget(list_);
        scrollToEnd();
    } else {
        loading_ = false;
        body_->setCurrentIndex(0);
        if (const auto* refused = std::get_if<AiQaInsufficientCredits>(&state)) {
            // The refusal is handed over as a copy, since the state it came from may be replaced
            // while the purchase dialog is open.
            async::detach(offerCredits(*refused), u"AiQa"_s);
        }
    }
    syncSend();
}

void AiQaScreen::showRows(const AiQaConversationState& state) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<AiQaTurnRow> wanted;
    for (const AiQaMessage& m : state.messages) {
        wanted.append(
            {m.role == "user"_L1 ? AiQaTurnRow::Kind::question : AiQaTurnRow::Kind::answer, m.content});
    }
    // At most one label row follows the turns, and loading wins over an error.
    if (state.isLoading) {
        wanted.append({AiQaTurnRow::Kind::thinking, texts.aiThinking()});
    } else if (state.error) {
        // A problem with the user's own key has its own explanation; any other failure gets the
        // general text.
        wanted.append({AiQaTurnRow::Kind::error, state.ownKeyError
                                                     ? ownKeyProblemText(texts, *state.ownKeyError)
                                                     : texts.somethingWentWrong()});
    }
    // Unchanged turns keep their data, so the list keeps their layouts while an answer grows.
    QList<PaintedRow> rows;
    QList<std::shared_ptr<const PaintedRowData>> kept;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        std::shared_ptr<const PaintedRowData> data;
        // Compared position by position. When a fourth turn grows from "An " to "An egg", the
        // three before it keep their pointers and only the fourth gets new data.
        if (i < shown_.size() && sameRow(shown_[i].get(), wanted[i])) {
            data = shown_[i];
        } else {
            data = std::make_shared<AiQaTurnRow>(wanted[i]);
        }
        kept.append(data);
        // The key comes from the position, so a growing answer keeps its key, and with it any
        // selection made in it.
        rows.append({u"turn:%1"_s.arg(i), kAiQaTurnKind, data});
    }
    shown_ = kept;
    model_->reset(rows);
}

void AiQaScreen::scrollToEnd() {
    QPointer<AiQaScreen> self(this);
    // Waits for the event loop, so the page switch and the new rows of the current call are in
    // place first. The conditions are tested when the timer fires, as the chat may have been
    // cleared by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->body_->currentWidget() == self->list_ && self->model_->size() > 0) {
            // Row heights start as estimates; laying out first lets the scroll aim at the real
            // end.
            self->list_->layoutNow();
            self->list_->animateTo(self->model_->size() - 1, 0, kScrollMs);
        }
    });
}

QCoro::Task<void> AiQaScreen::offerCredits(AiQaInsufficientCredits refused) {
    QPointer<AiQaScreen> self(this);
    // Without a purchase function the refusal simply leaves the empty page showing.
    if (!services_.buyCredits) {
        co_return;
    }
    QCoro::Task<bool> buying = services_.buyCredits(this, refused.needed);
    const bool bought = co_await std::move(buying);
    // The holder dropped the refused question from its messages, so sending it again adds it once.
    // It goes straight to the holder and asks for no second consent.
    if (self && bought && !refused.question.isEmpty()) {
        bloc_->add(AiQaSendMessage{refused.question});
    }
}

void openAiQaScreen(QWidget* context, const QString& chatId, const QString& chatTitle) {
    locator::Locator& registry = locator::locator();
    // Pointers and not references, because the builder below captures by value, and capturing a
    // reference that way would copy the service itself.
    AiQaService* questions = &registry.get<AiQaService>();
    CreditsService* credits = &registry.get<CreditsService>();
    ModelSettingsNotifier* settings = &registry.get<ModelSettingsService>().settings();
    QaStore* store = &registry.get<QaStore>();
    // The chat's widget may be gone by the time the page is built; the pointer is then null, and
    // the screen accepts a null parent.
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, u"ai_qa"_s, [=] {
        // Built under the chat's screen, so the colours it takes at its start are the chat theme's.
        auto* screen = new AiQaScreen(
            chatId, chatTitle,
            AiQaScreen::Services{
                *questions, *credits, *settings, *store, async::defaultClock(),
                [](QWidget* w) { return ensureAiConsent(w); },
                [](QWidget* w, qint64 cost) { return showInsufficientCreditsDialog(w, cost); }},
            from.data());
        // The questions keep the theme of the chat they are about.
        return ChatThemeScope::carry(from, screen);
    });
}

}  // namespace zt
