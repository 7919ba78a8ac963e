/*
 * Shows the dialogs for creating a channel, renaming it and choosing who can join, and hands the
 * answers to coroutines. An ask function opens its dialog with a callback that fills a shared
 * answer, waits until the dialog has closed and returns that answer. The dialogs keep edits in
 * their own members and call back only on confirming, so cancelling leaves the answer empty. The
 * callback must run before the route is closed, because the waiting coroutine reads the answer
 * after that.
 */
#include "features/chat/presentation/channels/channel_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <memory>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// Counted in UTF-16 units, as QString does, so a character outside the basic plane takes two.
// Spaces at the ends count while typing, though they are trimmed on submit.
constexpr int kNameLimit = 40;

// Plain text format keeps Qt from reading markup in a text: "<b>" appears as typed. A weight of 0
// or less leaves the font alone, and without a colour the label keeps its normal palette.
QLabel* plainLabel(const QString& text, QWidget* parent, int weight = -1, std::optional<QColor> colour = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (weight > 0) {
        QFont f = label->font();
        f.setWeight(QFont::Weight(weight));
        label->setFont(f);
    }
    if (colour) {
        followRole(label, QPalette::WindowText, *colour);
    }
    return label;
}

// A longer starting text is cut to the limit. That text is set before the caller connects
// textChanged, so the caller must work out its button's first state itself. The field is also the
// timer's context object, so no focus call runs if it is destroyed first.
QLineEdit* makeNameField(const QString& key, const QString& text, const AppLocalizations& /*texts*/,
                         QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setMaxLength(kNameLimit);
    followPlaceholder(edit, &AppLocalizations::channelNameLabel);
    followAccessibleName(edit, &AppLocalizations::channelNameLabel);
    edit->setText(text.left(kNameLimit));
    // Focused once the dialog is on screen.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    return edit;
}

// Falls back to the normal ink when the theme's muted colour is not valid.
QColor secondaryInk(const QWidget* context) {
    const ZtTokens tokens = zt(context);
    return tokens.colors.inkMuted.isValid() ? tokens.colors.inkMuted : tokens.colors.ink;
}

}  // namespace

// The copy keeps the request id, name and choices, so sending it again at another price is still
// the same request; the draft itself stays unchanged.
ChannelDraft ChannelDraft::at(int price) const {
    ChannelDraft copy = *this;
    copy.cost = price;
    return copy;
}

// Builds one clickable row per choice. A choice can arrive through the radio's own signal or
// through the event filter on the row around it; both end in choose(), which keeps the two radios
// in step.
WhoCanJoinRadios::WhoCanJoinRadios(ChannelAccess selected, std::function<void(ChannelAccess)> onChosen,
                                   const QWidget* context, QWidget* parent)
    : QWidget(parent), selected_(selected), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("channel-access"));
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QColor muted = secondaryInk(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    struct Choice {
        ChannelAccess access;
        QString title;
        QString hint;
        Glyph mark;
        int size;
    };
    const Choice choices[] = {
        {ChannelAccess::open, texts.channelAccessOpen(), texts.channelAccessOpenHint(), Glyph::tag, 20},
        {ChannelAccess::ask, texts.channelAccessAsk(), texts.channelAccessAskHint(), Glyph::lock, 18}};
    for (const Choice& c : choices) {
        const QString name = channelAccessName(c.access);
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("channel-access-") + name);
        row->setCursor(Qt::PointingHandCursor);
        // eventFilter() reads this name back to learn which row was clicked, so
        // channelAccessFromWire() has to understand what channelAccessName() gives.
        row->setProperty("access", name);
        row->installEventFilter(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* radio = new QRadioButton(row);
        radio->setObjectName(QStringLiteral("channel-access-radio-") + name);
        radio->setChecked(c.access == selected_);
        // Qt's auto-exclusion links only buttons with the same parent, and these sit in separate
        // rows. With it off, clicking the checked radio unchecks it for a moment, and choose()
        // then checks it again.
        radio->setAutoExclusive(false);
        // `clicked` comes only from the user's action, not from setChecked(), so choose() can set
        // both radios without calling itself.
        connect(radio, &QRadioButton::clicked, this, [this, access = c.access] { choose(access); });
        (c.access == ChannelAccess::open ? open_ : ask_) = radio;
        line->addWidget(radio, 0, Qt::AlignTop);
        auto* mark = new GlyphIcon(c.mark, c.size, muted, row);
        mark->setObjectName(QStringLiteral("channel-access-mark-") + name);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts2 = new QVBoxLayout;
        texts2->setSpacing(0);
        texts2->addWidget(plainLabel(c.title, row, 600));
        texts2->addWidget(plainLabel(c.hint, row, -1, muted));
        line->addLayout(texts2, 1);
        column->addWidget(row);
    }
}

// Both radios are set before the callback runs, so it sees the final state. The callback also runs
// when the current choice is picked again.
void WhoCanJoinRadios::choose(ChannelAccess access) {
    selected_ = access;
    open_->setChecked(access == ChannelAccess::open);
    ask_->setChecked(access == ChannelAccess::ask);
    if (onChosen_) {
        onChosen_(access);
    }
}

// Qt hands a mouse release that a child ignores on to its parent, so a click on a row's texts
// arrives here as well as one on its empty space.
bool WhoCanJoinRadios::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString name = watched->property("access").toString();
        // Only the rows carry the property; anything else goes on to the base class. Returning
        // true stops the row from handling the release itself.
        if (!name.isEmpty()) {
            choose(channelAccessFromWire(name));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A given draft restores the name, access, mature choice and request id, so asking again after a
// refusal continues the same request. Without one the dialog starts with open access, mature off
// and a new id. The price always comes from the parameter, not from the draft's cost.
NewChannelDialog::NewChannelDialog(int price, bool mainMature, std::optional<ChannelDraft> draft,
                                   bool priceChanged, std::function<void(ChannelDraft)> onSubmit,
                                   QWidget* context)
    : AppAlertDialog(context),
      price_(price),
      access_(draft ? draft->access : ChannelAccess::open),
      mature_(draft && draft->mature),
      requestId_(draft ? draft->requestId : QUuid::createUuid().toString(QUuid::WithoutBraces)),
      onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("channel-new"));
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    setTitle(texts.newChannel());
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    name_ =
        makeNameField(QStringLiteral("channel-new-name"), draft ? draft->name : QString(), texts, content);
    // Enter gets here even while the Create button is disabled, which is why submit() checks the
    // name again.
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(name_);
    column->addWidget(followMadeText(plainLabel(texts.channelWhoCanJoin(), content, 600),
                                     &AppLocalizations::channelWhoCanJoin));
    // The choice is only stored in `access_`; nothing leaves the dialog until submit() reads it.
    radios_ = new WhoCanJoinRadios(
        access_, [this](ChannelAccess a) { access_ = a; }, context, content);
    column->addWidget(radios_);
    // A mature main chat shows the switch on and locked; the draft keeps the dialog's own value.
    nsfw_ = new ChannelNsfwSwitch(
        mature_, mainMature, [this](bool on) { mature_ = on; }, false, {}, content);
    column->addWidget(nsfw_);
    if (priceChanged) {
        auto* note =
            followMadeText(plainLabel(texts.channelPriceChanged(price), content, 600, tokens.colors.warning),
                           [a = price](const AppLocalizations& t) { return t.channelPriceChanged(a); });
        note->setObjectName(QStringLiteral("channel-new-price-changed"));
        column->addWidget(note);
    }
    // A free channel gets no cost row; the price-changed note above depends on its own flag, not
    // on the price.
    if (price > 0) {
        auto* cost = new QWidget(content);
        cost->setObjectName(QStringLiteral("channel-new-cost"));
        auto* line = new QHBoxLayout(cost);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new GlyphIcon(Glyph::diamond, 18, tokens.colors.primary, cost));
        QLabel* text = followMadeText(plainLabel(texts.channelCost(price), cost, 600, tokens.colors.primary),
                                      [a = price](const AppLocalizations& t) { return t.channelCost(a); });
        text->setObjectName(QStringLiteral("channel-new-cost-text"));
        line->addWidget(text, 1);
        column->addWidget(cost);
    }
    setContent(content);
    addAction(texts.cancel(), Action::text, [this] { closeRoute(this); });
    create_ = addAction(texts.channelCreate(), Action::filled, [this] { submit(); });
    create_->setObjectName(QStringLiteral("channel-new-create"));
    // Set up last because it needs `create_`. The direct call below gives the first state:
    // disabled for an empty name, enabled when a draft brought one.
    auto refresh = [this] { create_->setEnabled(canCreate()); };
    connect(name_, &QLineEdit::textChanged, this, refresh);
    refresh();
}

// A name of spaces alone counts as empty. The access and mature choices always hold a value, so
// the name is the only thing to check.
bool NewChannelDialog::canCreate() const {
    return !name_->text().trimmed().isEmpty();
}

void NewChannelDialog::submit() {
    if (!canCreate()) {
        return;
    }
    // The draft's cost is the price this dialog showed, so the request carries the amount the user
    // agreed to.
    const ChannelDraft draft{name_->text().trimmed(), access_, mature_, price_, requestId_};
    if (onSubmit_) {
        onSubmit_(draft);
    }
    closeRoute(this);
}

// Picking a radio changes only the dialog's own copy. Save reports that copy even if it equals the
// starting access, so the caller must expect an unchanged value.
WhoCanJoinDialog::WhoCanJoinDialog(ChannelAccess access, std::function<void(ChannelAccess)> onSave,
                                   QWidget* context)
    : AppAlertDialog(context), access_(access) {
    setObjectName(QStringLiteral("channel-access-dialog"));
    const AppLocalizations& texts = AppLocalizations::of(context);
    setTitle(texts.channelWhoCanJoin());
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    radios_ = new WhoCanJoinRadios(
        access_, [this](ChannelAccess a) { access_ = a; }, context, content);
    column->addWidget(radios_);
    setContent(content);
    addAction(texts.cancel(), Action::text, [this] { closeRoute(this); });
    // The callback is moved into the button's handler because the constructor's parameter is gone
    // by the time Save is pressed.
    QPushButton* save = addAction(texts.save(), Action::filled, [this, onSave = std::move(onSave)] {
        if (onSave) {
            onSave(access_);
        }
        closeRoute(this);
    });
    save->setObjectName(QStringLiteral("channel-access-save"));
}

// Serves any title the caller passes. The given name is filled in, so Save is enabled from the
// start unless that name is blank, and an unchanged name can be submitted.
ChannelNameDialog::ChannelNameDialog(const QString& title, const QString& name,
                                     std::function<void(QString)> onSubmit, QWidget* context)
    : AppAlertDialog(context), onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("channel-rename"));
    const AppLocalizations& texts = AppLocalizations::of(context);
    setTitle(title);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    name_ = makeNameField(QStringLiteral("channel-rename-field"), name, texts, content);
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(name_);
    setContent(content);
    addAction(texts.cancel(), Action::text, [this] { closeRoute(this); });
    save_ = addAction(texts.save(), Action::filled, [this] { submit(); });
    save_->setObjectName(QStringLiteral("channel-rename-save"));
    auto refresh = [this] { save_->setEnabled(!name_->text().trimmed().isEmpty()); };
    connect(name_, &QLineEdit::textChanged, this, refresh);
    refresh();
}

// Save and Enter both end here. The blank check is needed for Enter, which the disabled button
// does not stop; the dialog then stays open.
void ChannelNameDialog::submit() {
    const QString trimmed = name_->text().trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    if (onSubmit_) {
        onSubmit_(trimmed);
    }
    closeRoute(this);
}

// Gives the submitted draft, or none when the dialog closes without Create. The parameters are
// taken by value, so they live in the coroutine for the whole wait.
QCoro::Task<std::optional<ChannelDraft>> askNewChannel(QWidget* context, int price, bool mainMature,
                                                       std::optional<ChannelDraft> draft, bool priceChanged) {
    // Shared by this coroutine and the dialog's callback, so the storage lasts as long as either
    // still needs it.
    auto answer = std::make_shared<std::optional<ChannelDraft>>();
    // If the context widget is destroyed before the dialog is built, the builder gets null instead
    // of a dangling pointer.
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            return new NewChannelDialog(
                price, mainMature, draft, priceChanged, [answer](ChannelDraft d) { *answer = std::move(d); },
                guard.data());
        },
        true, QStringLiteral("channel_new"));
    // The route's own result is ignored; the answer comes only through the callback.
    co_await closed;
    const std::optional<ChannelDraft> result = *answer;
    co_return result;
}

// Works like askNewChannel(). None means the dialog was left without saving, while a value may
// equal the `access` passed in.
QCoro::Task<std::optional<ChannelAccess>> askWhoCanJoin(QWidget* context, ChannelAccess access) {
    auto answer = std::make_shared<std::optional<ChannelAccess>>();
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            return new WhoCanJoinDialog(
                access, [answer](ChannelAccess a) { *answer = a; }, guard.data());
        },
        true, QStringLiteral("channel_access"));
    co_await closed;
    const std::optional<ChannelAccess> result = *answer;
    co_return result;
}

// A returned name is trimmed and never empty, since ChannelNameDialog::submit() refuses a blank
// one; " News " comes back as "News". None means the user did not save, so the caller can tell
// that apart from a name left unchanged.
QCoro::Task<std::optional<QString>> askChannelName(QWidget* context, QString title, QString name) {
    auto answer = std::make_shared<std::optional<QString>>();
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            return new ChannelNameDialog(
                title, name, [answer](QString n) { *answer = std::move(n); }, guard.data());
        },
        true, QStringLiteral("channel_rename"));
    co_await closed;
    const std::optional<QString> result = *answer;
    co_return result;
}

}  // namespace zt
