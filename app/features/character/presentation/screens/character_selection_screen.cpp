#include "features/character/presentation/screens/character_selection_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/connectivity_service.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/characters_list_order.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kContentWidth = 720;

// One character: avatar (with a check badge while selected), name, description and the tick.
class SelectRow : public QWidget {
public:
    SelectRow(const Character& character, bool selected, MediaService* media, std::function<void()> onTap,
              QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(u"character-select-"_s + character.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(14);
        auto* avatar = new MediaAvatar(media, this);
        MediaAvatar::Inputs face;
        face.name = character.name;
        face.avatarImageId = character.avatarImageId;
        face.size = AvatarSize::medium;
        avatar->setAvatar(face);
        row->addWidget(avatar);
        badge_ = new GlyphIcon(Glyph::checkCircle, 16, tokens.colors.primary, avatar);
        badge_->move(avatar->sizeHint().width() - 14, avatar->sizeHint().height() - 14);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name_ = new QLabel(character.name, this);
        name_->setObjectName(u"character-select-name"_s);
        name_->setTextFormat(Qt::PlainText);
        texts->addWidget(name_);
        const QString about = character.description.value_or(QString()).trimmed();
        if (!about.isEmpty()) {
            auto* description = new ClampedText(about, 1, 13, QFont::Normal, tokens.colors.inkMuted, this);
            texts->addWidget(description);
        }
        row->addLayout(texts, 1);
        ticked_ = new GlyphIcon(Glyph::checkCircle, 24, tokens.colors.primary, this);
        ticked_->setObjectName(u"checked"_s);
        row->addWidget(ticked_);
        unticked_ = new GlyphIcon(Glyph::circleOutline, 24, tokens.colors.inkMuted, this);
        unticked_->setObjectName(u"unchecked"_s);
        row->addWidget(unticked_);
        colour_ = tokens.colors.primary;
        setSelected(selected);
    }

    void setSelected(bool selected) {
        selected_ = selected;
        badge_->setVisible(selected);
        QFont f = name_->font();
        f.setPixelSize(15);
        f.setWeight(selected ? QFont::Bold : QFont::Medium);
        name_->setFont(f);
        ticked_->setVisible(selected);
        unticked_->setVisible(!selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) {
            return;
        }
        QPainter p(this);
        p.fillRect(rect(), withAlpha(colour_, 0.10));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
    QLabel* name_;
    GlyphIcon* badge_;
    GlyphIcon* ticked_;
    GlyphIcon* unticked_;
    QColor colour_;
    bool selected_ = false;
};

QLabel* centred(QWidget* parent, const QString& text, int px, QFont::Weight weight, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

}  // namespace

std::function<QCoro::Task<void>(QWidget* context)>& CharacterSelectionScreen::openForm() {
    static std::function<QCoro::Task<void>(QWidget*)> hook;
    return hook;
}

CharacterSelectionScreen::CharacterSelectionScreen(CharacterFormSources sources, QStringList initialSelection,
                                                   QWidget* from, ConnectivityService* connectivity,
                                                   QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), connectivity_(connectivity) {
    for (const QString& id : std::as_const(initialSelection)) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    build(from);
    if (CharacterBloc* bloc = sources_.characters) {
        bloc->listen(this, [this](const CharacterState&) { show(); });
        if (bloc->state().characters.isEmpty() && bloc->state().status != CharacterStatus::loading) {
            bloc->add(CharacterLoadRequested{});
        }
    }
    if (connectivity_) {
        connect(connectivity_, &ConnectivityService::onlineStream, this,
                [this](bool online) { onOnline(online); });
    }
    show();
}

CharacterSelectionScreen::CharacterSelectionScreen(QList<Character> characters, QStringList selected,
                                                   QWidget* from, QWidget* parent)
    : QWidget(parent), fixed_(std::move(characters)) {
    for (const QString& id : std::as_const(selected)) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    build(from);
    show();
}

CharacterSelectionScreen::~CharacterSelectionScreen() = default;

QList<Character> CharacterSelectionScreen::characters() const {
    if (fixed_) {
        return *fixed_;
    }
    return sources_.characters ? sources_.characters->state().characters : QList<Character>();
}

void CharacterSelectionScreen::onOnline(bool online) {
    if (!online || !isVisible() || !sources_.characters) {
        return;
    }
    const CharacterState& state = sources_.characters->state();
    if (state.status == CharacterStatus::failure ||
        (state.characters.isEmpty() && state.status != CharacterStatus::loading)) {
        sources_.characters->add(CharacterLoadRequested{});
    }
}

const AppLocalizations& CharacterSelectionScreen::texts() const {
    // Until the page is placed its texts come from the screen it opens over.
    return AppLocalizations::of(from_ ? static_cast<const QObject*>(from_.data()) : this);
}

void CharacterSelectionScreen::build(QWidget* from) {
    from_ = from;
    setObjectName(u"character-selection-screen"_s);
    const QWidget* context = from ? from : parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, tokens.colors.bg);
    setPalette(p);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = static_cast<ContentAppBar*>(
        listPageBar(this, texts.selectCharacters(), u"character-selection"_s, kContentWidth));
    done_ = new QPushButton(texts.done(), bar->appBar());
    done_->setObjectName(u"character-selection-done"_s);
    done_->setProperty("flat", true);
    done_->setCursor(Qt::PointingHandCursor);
    connect(done_, &QPushButton::clicked, this, [this] { done(); });
    static_cast<QHBoxLayout*>(bar->appBar()->layout())->addWidget(done_);
    column->addWidget(bar);

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);
    loading_ = new QWidget(pages_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, loading_), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    pages_->addWidget(loading_);

    failure_ = new QWidget(pages_);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setSpacing(12);
    failureColumn->addStretch(1);
    failureColumn->addWidget(new GlyphIcon(Glyph::errorOutline, 64, tokens.colors.danger, failure_), 0,
                             Qt::AlignCenter);
    failureText_ = centred(failure_, QString(), 15, QFont::Normal, tokens.colors.ink);
    failureText_->setObjectName(u"character-selection-failure"_s);
    failureColumn->addWidget(failureText_);
    auto* retry = new QPushButton(texts.retry(), failure_);
    retry->setObjectName(u"character-selection-retry"_s);
    connect(retry, &QPushButton::clicked, this, [this] {
        if (sources_.characters) {
            sources_.characters->add(CharacterRefreshRequested{});
        }
    });
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    pages_->addWidget(failure_);

    empty_ = new QWidget(pages_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new GlyphIcon(Glyph::person, 64, withAlpha(tokens.colors.ink, 0.3), empty_), 0,
                           Qt::AlignCenter);
    emptyColumn->addWidget(centred(empty_, texts.noCharactersYet(), 18, QFont::DemiBold, tokens.colors.ink));
    emptyColumn->addWidget(
        centred(empty_, texts.createFirstCharacter(), 14, QFont::Normal, tokens.colors.inkMuted));
    auto* create =
        new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 18), texts.createCharacter(), empty_);
    create->setObjectName(u"character-selection-create"_s);
    connect(create, &QPushButton::clicked, this,
            [this] { async::detach(createAndSelect(), u"CreateAndSelect"_s); });
    emptyColumn->addWidget(create, 0, Qt::AlignCenter);
    emptyColumn->addStretch(2);
    pages_->addWidget(empty_);

    listPage_ = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    bannerBox_ = new QWidget(listPage_);
    bannerBox_->setObjectName(u"characters-selection-banner"_s);
    bannerBox_->setAutoFillBackground(true);
    auto* bannerRow = new QHBoxLayout(bannerBox_);
    bannerRow->setContentsMargins(16, 8, 8, 8);
    banner_ = new QLabel(bannerBox_);
    banner_->setTextFormat(Qt::PlainText);
    banner_->setWordWrap(true);
    bannerRow->addWidget(banner_, 1);
    selectAll_ = new QPushButton(bannerBox_);
    selectAll_->setObjectName(u"characters-select-all"_s);
    selectAll_->setProperty("flat", true);
    connect(selectAll_, &QPushButton::clicked, this, [this] { toggleAll(); });
    bannerRow->addWidget(selectAll_);
    listColumn->addWidget(new ContentBox(kContentWidth, bannerBox_, listPage_));
    search_ = new SearchField(texts.searchCharacters(), QMargins(16, 12, 16, 8), listPage_);
    search_->setObjectName(u"character-selection-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    search_->setOnClear([this] { setQuery(QString()); });
    listColumn->addWidget(new ContentBox(kContentWidth, search_, listPage_));
    body_ = new QStackedWidget(listPage_);
    scroll_ = new QScrollArea(body_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    auto* inner = new QWidget;
    rowsColumn_ = new QVBoxLayout(inner);
    rowsColumn_->setContentsMargins(0, 0, 0, 96);
    rowsColumn_->setSpacing(0);
    rowsColumn_->addStretch(1);
    scroll_->setWidget(new ContentBox(kContentWidth, inner));
    body_->addWidget(scroll_);
    noResults_ = new QWidget(body_);
    auto* noColumn = new QVBoxLayout(noResults_);
    noColumn->addStretch(1);
    noColumn->addWidget(new GlyphIcon(Glyph::searchOff, 56, withAlpha(tokens.colors.ink, 0.3), noResults_), 0,
                        Qt::AlignCenter);
    noColumn->addWidget(
        centred(noResults_, texts.noCharactersFound(), 15, QFont::Normal, tokens.colors.inkMuted));
    noColumn->addStretch(2);
    body_->addWidget(noResults_);
    listColumn->addWidget(body_, 1);
    pages_->addWidget(listPage_);

    if (!fixed_) {
        fab_ = new QPushButton(glyphIcon(Glyph::add, tokens.colors.onPrimary, 20), texts.createNewCharacter(),
                               this);
        fab_->setObjectName(u"character_selection_fab"_s);
        fab_->setMinimumHeight(48);
        fab_->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 0 20px; "
            "font-weight: 600; }"_s.arg(tokens.colors.primary.name(), tokens.colors.onPrimary.name()));
        connect(fab_, &QPushButton::clicked, this,
                [this] { async::detach(createAndSelect(), u"CreateAndSelect"_s); });
    }
}

void CharacterSelectionScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!fab_) {
        return;
    }
    const QSize hint = fab_->sizeHint().expandedTo(QSize(180, 48));
    double left = width() - hint.width() - 16;
    if (isLargeLayout(this)) {
        left = ContentFabLocation{kContentWidth}.leftFor(width(), hint.width(), 16,
                                                         layoutDirection() == Qt::RightToLeft);
    }
    fab_->setGeometry(int(left), height() - hint.height() - 16, hint.width(), hint.height());
    fab_->raise();
}

void CharacterSelectionScreen::show() {
    if (!pages_) {
        return;
    }
    const QList<Character> all = characters();
    const CharacterState* state = sources_.characters && !fixed_ ? &sources_.characters->state() : nullptr;
    if (state && state->status == CharacterStatus::loading && all.isEmpty()) {
        pages_->setCurrentWidget(loading_);
    } else if (state && state->status == CharacterStatus::failure) {
        failureText_->setText(state->error.value_or(texts().failedToLoadCharacters()));
        pages_->setCurrentWidget(failure_);
    } else if (all.isEmpty()) {
        pages_->setCurrentWidget(empty_);
    } else {
        pages_->setCurrentWidget(listPage_);
    }
    rebuildRows();
}

QString CharacterSelectionScreen::shownPage() const {
    QWidget* page = pages_->currentWidget();
    if (page == loading_) {
        return u"loading"_s;
    }
    if (page == failure_) {
        return u"failure"_s;
    }
    if (page == empty_) {
        return u"empty"_s;
    }
    return body_->currentWidget() == noResults_ ? u"no-results"_s : u"list"_s;
}

QList<Character> CharacterSelectionScreen::shown() const {
    return filterAndSortCharacters(characters(), query_, CharacterSortBy::name);
}

int CharacterSelectionScreen::selectedCount() const {
    int count = 0;
    for (const Character& c : characters()) {
        count += selected_.contains(c.id) ? 1 : 0;
    }
    return count;
}

void CharacterSelectionScreen::rebuildRows() {
    for (QWidget* row : std::as_const(rows_)) {
        row->deleteLater();
        row->hide();
    }
    rows_.clear();
    shownRows_ = shown();
    body_->setCurrentWidget(shownRows_.isEmpty() ? noResults_ : scroll_);
    int at = 0;
    for (const Character& c : std::as_const(shownRows_)) {
        const QString id = c.id;
        auto* row = new SelectRow(
            c, selected_.contains(id), sources_.media, [this, id] { toggle(id); },
            rowsColumn_->parentWidget());
        rowsColumn_->insertWidget(at++, row);
        rows_.insert(id, row);
    }
    refreshLabels();
    if (pendingRevealId_ && rows_.contains(*pendingRevealId_)) {
        async::detach(revealSoon(), u"SelectionReveal"_s);
    }
}

void CharacterSelectionScreen::refreshLabels() {
    const AppLocalizations& texts = this->texts();
    const ZtTokens tokens = zt(from_ ? from_.data() : this);
    const int count = selectedCount();
    done_->setText(count > 0 ? texts.doneWithCount(count) : texts.done());
    banner_->setText(count > 0 ? texts.charactersSelected(count) : texts.tapToSelect());
    QFont f = banner_->font();
    f.setPixelSize(14);
    f.setWeight(count > 0 ? QFont::DemiBold : QFont::Normal);
    banner_->setFont(f);
    QPalette bp = banner_->palette();
    bp.setColor(QPalette::WindowText, count > 0 ? tokens.colors.ink : tokens.colors.inkMuted);
    banner_->setPalette(bp);
    QPalette box = bannerBox_->palette();
    box.setColor(QPalette::Window,
                 count > 0 ? withAlpha(tokens.colors.primary, 0.12) : QColor(Qt::transparent));
    bannerBox_->setPalette(box);
    const bool anyShownSelected =
        std::any_of(shownRows_.cbegin(), shownRows_.cend(),
                    [this](const Character& c) { return selected_.contains(c.id); });
    selectAll_->setText(anyShownSelected ? texts.unselectAll() : texts.selectAll());
    selectAll_->setEnabled(!shownRows_.isEmpty());
    selectAll_->setMaximumWidth(std::max(80, int(width() * 0.6)));
}

void CharacterSelectionScreen::toggle(const QString& id) {
    const bool was = selected_.removeOne(id);
    if (!was) {
        selected_.append(id);
    }
    if (auto* row = static_cast<SelectRow*>(rows_.value(id))) {
        row->setSelected(!was);
    }
    refreshLabels();
}

void CharacterSelectionScreen::toggleAll() {
    const bool anyShownSelected =
        std::any_of(shownRows_.cbegin(), shownRows_.cend(),
                    [this](const Character& c) { return selected_.contains(c.id); });
    for (const Character& c : std::as_const(shownRows_)) {
        if (anyShownSelected) {
            selected_.removeOne(c.id);
        } else if (!selected_.contains(c.id)) {
            selected_.append(c.id);
        }
        if (auto* row = static_cast<SelectRow*>(rows_.value(c.id))) {
            row->setSelected(!anyShownSelected);
        }
    }
    refreshLabels();
}

void CharacterSelectionScreen::setQuery(const QString& query) {
    if (search_->text() != query) {
        search_->setText(query);
    }
    if (query_ == query) {
        return;
    }
    query_ = query;
    rebuildRows();
}

void CharacterSelectionScreen::done() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop(selected_);
    }
}

QCoro::Task<> CharacterSelectionScreen::createAndSelect() {
    const QPointer<CharacterSelectionScreen> self(this);
    CharacterBloc* bloc = sources_.characters;
    if (!bloc) {
        co_return;
    }
    const QPointer<CharacterBloc> holder(bloc);
    const std::optional<Character> before = bloc->state().createdCharacter;
    if (openForm()) {
        QCoro::Task<void> opened = openForm()(this);
        co_await std::move(opened);
    } else {
        QCoro::Task<std::optional<QString>> opened = openCharacterForm(this, sources_, std::nullopt);
        co_await std::move(opened);
    }
    if (!self || !holder) {
        co_return;
    }
    const std::optional<Character> made = holder->state().createdCharacter;
    if (made && made != before) {
        search_->setText(QString());
        query_.clear();
        if (!selected_.contains(made->id)) {
            selected_.append(made->id);
        }
        pendingRevealId_ = made->id;
        rebuildRows();
    }
    holder->add(CharacterRefreshRequested{});
}

QCoro::Task<> CharacterSelectionScreen::revealSoon() {
    if (revealScheduled_) {
        co_return;
    }
    revealScheduled_ = true;
    const QPointer<CharacterSelectionScreen> self(this);
    // After the frame that placed the rows.
    co_await async::sleep(async::defaultClock(), 0);
    if (!self) {
        co_return;
    }
    layout()->activate();
    QWidget* row = pendingRevealId_ ? rows_.value(*pendingRevealId_) : nullptr;
    if (row && scroll_->verticalScrollBar()) {
        QScrollBar* bar = scroll_->verticalScrollBar();
        const QPoint inContent = row->mapTo(scroll_->widget(), QPoint(0, 0));
        const int target = std::clamp(inContent.y() + row->height() / 2 - scroll_->viewport()->height() / 2,
                                      bar->minimum(), bar->maximum());
        auto* move = new QPropertyAnimation(bar, "value", this);
        move->setDuration(300);
        move->setEasingCurve(QEasingCurve::OutCubic);
        move->setEndValue(target);
        move->start(QAbstractAnimation::DeleteWhenStopped);
    }
    pendingRevealId_.reset();
    revealScheduled_ = false;
}

QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, CharacterFormSources sources,
                                                               QStringList selected,
                                                               ConnectivityService* connectivity) {
    const QPointer<QWidget> from(context);
    const QPointer<ConnectivityService> online(connectivity);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"character_selection"_s, [sources, selected, from, online] {
            return new CharacterSelectionScreen(sources, selected, from.data(), online.data());
        });
    const QVariant answer = co_await shown;
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

QCoro::Task<std::optional<QStringList>> showCharacterSelection(QWidget* context, QList<Character> characters,
                                                               QStringList selected) {
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"character_selection"_s, [characters, selected, from] {
            return new CharacterSelectionScreen(characters, selected, from.data());
        });
    const QVariant answer = co_await shown;
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

}  // namespace zt
