#include "features/chat/presentation/ai_qa/ai_qa_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_features/ai_services.h"
#include "core/ai_features/model_settings.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/data/datasources/qa_store.h"
#include "features/chat/presentation/ai_qa/ai_qa_rows.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The catalogue's language as a canonical language code ("pt_BR" → "pt"; the old "iw" is "he").
QString languageOf(const QObject* context) {
    QString code =
        AppLocalizations::of(context).localeName().section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    return code == "iw"_L1 ? u"he"_s : code;
}

QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

bool sameRow(const PaintedRowData* a, const AiQaTurnRow& b) {
    const auto* row = dynamic_cast<const AiQaTurnRow*>(a);
    return row && row->kind == b.kind && row->text == b.text;
}

}  // namespace

AiQaScreen::AiQaScreen(QString chatId, QString chatTitle, Services services, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(u"ai-qa-screen"_s);
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    QPalette p = palette();
    p.setColor(QPalette::Window, tokens.colors.bg);
    setPalette(p);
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
    QPalette sp = strip->palette();
    QColor stripColour = tokens.colors.primaryContainer;
    sp.setColor(QPalette::Window, stripColour);
    strip->setPalette(sp);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 8, 16, 8);
    stripRow->addWidget(new GlyphIcon(Glyph::errorOutline, 16, tokens.colors.onPrimaryContainer, strip));
    disclaimer_ = textLabel(QString(), tokens.colors.onPrimaryContainer, 13, false, strip);
    stripRow->addWidget(disclaimer_, 1);
    layout->addWidget(strip);

    body_ = new QStackedWidget(column);
    body_->addWidget(buildEmptyState());
    list_ = new PaintedList(services_.clock, body_);
    list_->setObjectName(u"ai-qa-list"_s);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setDelegate(kAiQaTurnKind, std::make_shared<AiQaTurnKind>());
    model_ = std::make_unique<PaintedListModel>();
    list_->setModel(model_.get());
    body_->addWidget(list_);
    layout->addWidget(body_, 1);
    layout->addWidget(buildInputBar());
    (void)texts;

    bloc_ = std::make_unique<AiQaBloc>(chatId_, services_.credits, languageOf(this), services_.modelSettings,
                                       services_.questions, services_.store, &services_.clock);
    bloc_->listen(this, [this](const AiQaState& state) { show(state); });
    connect(&services_.modelSettings, &ModelSettingsNotifier::changed, this, &AiQaScreen::followSettings);
    followSettings();
    show(bloc_->state());
}

AiQaScreen::~AiQaScreen() {
    // The list reads the model while it goes; the state holder stops its question first.
    bloc_.reset();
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
    back->setIcon(glyphIcon(Glyph::arrowBack, tokens.colors.ink, 24));
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* heading = textLabel(texts.askAi(), tokens.colors.ink, 18, true, bar);
    heading->setAlignment(Qt::AlignCenter);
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
    QAction* clear = menu->addAction(texts.clear());
    clear->setObjectName(u"ai-qa-clear"_s);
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
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    col->addStretch(1);
    QColor iconColour = tokens.colors.primary;
    iconColour.setAlphaF(0.5);
    col->addWidget(new GlyphIcon(Glyph::autoAwesomeOutline, 64, iconColour, inner), 0, Qt::AlignHCenter);
    QLabel* title = textLabel(texts.askAboutThisChat(), tokens.colors.ink, 18, true, inner);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    QLabel* description =
        textLabel(texts.askAboutThisChatDescription(), tokens.colors.inkMuted, 14, false, inner);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    col->addWidget(description);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    const QString labels[] = {texts.suggestionWhatHappened(), texts.suggestionMainCharacters(),
                              texts.suggestionKeyPlotPoints()};
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QPushButton(labels[i], inner);
        chip->setObjectName(u"ai-qa-suggestion-%1"_s.arg(i));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 15px; padding: 5px 12px; color: %2; "
            "background: transparent; }"_s.arg(tokens.colors.line.name(), tokens.colors.ink.name()));
        connect(chip, &QPushButton::clicked, this, [this, i] { pressSuggestion(i); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);
    col->addStretch(2);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* AiQaScreen::buildInputBar() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"ai-qa-input-bar"_s);
    bar->setAutoFillBackground(true);
    QPalette bp = bar->palette();
    bp.setColor(QPalette::Window, tokens.colors.surface);
    bar->setPalette(bp);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 12, 10);
    field_ = new QLineEdit(bar);
    field_->setObjectName(u"ai-qa-field"_s);
    field_->setPlaceholderText(texts.askAQuestionHint());
    field_->setMinimumHeight(40);
    field_->setStyleSheet(
        u"QLineEdit { border: none; border-radius: 20px; padding: 0 16px; background: %1; color: %2; }"_s.arg(
            tokens.colors.surfaceMuted.name(), tokens.colors.ink.name()));
    connect(field_, &QLineEdit::returnPressed, this, &AiQaScreen::send);
    connect(field_, &QLineEdit::textChanged, this, &AiQaScreen::syncSend);
    row->addWidget(field_, 1);
    sendButton_ = new QToolButton(bar);
    sendButton_->setObjectName(u"ai-qa-send"_s);
    sendButton_->setToolTip(texts.send());
    sendButton_->setAutoRaise(true);
    sendButton_->setFixedSize(40, 40);
    sendButton_->setIconSize(QSize(24, 24));
    connect(sendButton_, &QToolButton::clicked, this, &AiQaScreen::send);
    row->addWidget(sendButton_);
    spinner_ = new ProgressSpinner(20, 2, tokens.colors.primary, bar);
    spinner_->setFixedSize(40, 40);
    spinner_->hide();
    row->addWidget(spinner_);
    syncSend();
    return bar;
}

void AiQaScreen::followSettings() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    disclaimer_->setText(services_.modelSettings.value().usesOwnKey() ? texts.askOwnKeyDisclaimer()
                                                                      : texts.aiCreditsDisclaimer());
}

void AiQaScreen::syncSend() {
    const ZtTokens tokens = zt(this);
    const bool hasText = !field_->text().trimmed().isEmpty();
    QColor faint = tokens.colors.inkMuted;
    faint.setAlphaF(0.4);
    sendButton_->setIcon(glyphIcon(Glyph::send, hasText ? tokens.colors.primary : faint, 24));
    sendButton_->setEnabled(hasText && !loading_);
    sendButton_->setVisible(!loading_);
    spinner_->setVisible(loading_);
}

void AiQaScreen::send() {
    const QString question = field_->text().trimmed();
    if (question.isEmpty() || loading_) {
        return;
    }
    async::detach(sendStep(question), u"AiQa"_s);
}

QCoro::Task<void> AiQaScreen::sendStep(QString question) {
    QPointer<AiQaScreen> self(this);
    bool allowed = true;
    if (services_.consent) {
        QCoro::Task<bool> asking = services_.consent(this);
        allowed = co_await std::move(asking);
    }
    if (!self || !allowed) {
        co_return;
    }
    bloc_->add(AiQaSendMessage{question});
    field_->clear();
    field_->setFocus();
    scrollToEnd();
}

void AiQaScreen::pressSuggestion(int index) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString questions[] = {texts.suggestionWhatHappened(), texts.suggestionMainCharacters(),
                                 texts.suggestionKeyPlotPointsFull()};
    if (index < 0 || index > 2) {
        return;
    }
    field_->setText(questions[index]);
    send();
}

void AiQaScreen::show(const AiQaState& state) {
    if (const auto* conversation = std::get_if<AiQaConversationState>(&state)) {
        loading_ = conversation->isLoading;
        showRows(*conversation);
        body_->setCurrentWidget(list_);
        scrollToEnd();
    } else {
        loading_ = false;
        body_->setCurrentIndex(0);
        if (const auto* refused = std::get_if<AiQaInsufficientCredits>(&state)) {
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
    if (state.isLoading) {
        wanted.append({AiQaTurnRow::Kind::thinking, texts.aiThinking()});
    } else if (state.error) {
        wanted.append({AiQaTurnRow::Kind::error, state.ownKeyError
                                                     ? ownKeyProblemText(texts, *state.ownKeyError)
                                                     : texts.somethingWentWrong()});
    }
    // Unchanged turns keep their data, so the list keeps their layouts while an answer grows.
    QList<PaintedRow> rows;
    QList<std::shared_ptr<const PaintedRowData>> kept;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        std::shared_ptr<const PaintedRowData> data;
        if (i < shown_.size() && sameRow(shown_[i].get(), wanted[i])) {
            data = shown_[i];
        } else {
            data = std::make_shared<AiQaTurnRow>(wanted[i]);
        }
        kept.append(data);
        rows.append({u"turn:%1"_s.arg(i), kAiQaTurnKind, data});
    }
    shown_ = kept;
    model_->reset(rows);
}

void AiQaScreen::scrollToEnd() {
    QPointer<AiQaScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->body_->currentWidget() == self->list_ && self->model_->size() > 0) {
            self->list_->layoutNow();
            self->list_->animateTo(self->model_->size() - 1, 0, kScrollMs);
        }
    });
}

QCoro::Task<void> AiQaScreen::offerCredits(AiQaInsufficientCredits refused) {
    QPointer<AiQaScreen> self(this);
    if (!services_.buyCredits) {
        co_return;
    }
    QCoro::Task<bool> buying = services_.buyCredits(this, refused.needed);
    const bool bought = co_await std::move(buying);
    if (self && bought && !refused.question.isEmpty()) {
        bloc_->add(AiQaSendMessage{refused.question});
    }
}

void openAiQaScreen(QWidget* context, const QString& chatId, const QString& chatTitle) {
    locator::Locator& registry = locator::locator();
    AiQaService* questions = &registry.get<AiQaService>();
    CreditsService* credits = &registry.get<CreditsService>();
    ModelSettingsNotifier* settings = &registry.get<ModelSettingsService>().settings();
    QaStore* store = &registry.get<QaStore>();
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, u"ai_qa"_s, [=] {
        auto* screen = new AiQaScreen(
            chatId, chatTitle,
            AiQaScreen::Services{
                *questions, *credits, *settings, *store, async::defaultClock(),
                [](QWidget* w) { return ensureAiConsent(w); },
                [](QWidget* w, qint64 cost) { return showInsufficientCreditsDialog(w, cost); }});
        // The questions keep the theme of the chat they are about.
        return ChatThemeScope::carry(from, screen);
    });
}

}  // namespace zt
