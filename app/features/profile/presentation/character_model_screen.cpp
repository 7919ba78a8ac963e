/*
 * Puts the choice of character model into the profile: a settings row that names the current model
 * and opens a page of radio rows, plus a section for the user's own provider key. Both widgets
 * read their state from the model settings service and redraw on its changed signal. On the page a
 * click starts a detached coroutine, which marks the page busy, awaits the service and clears the
 * mark; the rows are then rebuilt from the service's settings, not from the click. The coroutines
 * can outlive the page, so they test a QPointer to it after awaiting and before touching members.
 */
#include "features/profile/presentation/character_model_screen.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_features/ai_services.h"
#include "core/analytics/analytics.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/settings_row_text.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/own_key_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain text keeps a model or provider name containing markup from being rendered as rich text.
// The weight comes in as an int and is cast, so callers can pass QFont's weight constants
// directly. The parent owns the label.
QLabel* text(const QString& value, const QColor& colour, int pixelSize, int weight, QWidget* parent) {
    auto* l = new QLabel(value, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    setLabelFace(l, pixelSize, QFont::Weight(weight), colour);
    return l;
}

// Falls back to the raw id both when the settings list no such provider and when the listed one
// has an empty name, so a key's row keeps a title as long as its provider id is not empty.
QString providerName(const ModelSettings& s, const QString& id) {
    const std::optional<ModelProvider> p = s.provider(id);
    return p && !p->name.isEmpty() ? p->name : id;
}

// A missing birthdate and an age under 18 count alike here; only the note at the top of the page
// tells them apart.
bool restricted(const ModelSettings& s) {
    return s.restriction != ModelRestriction::none;
}

}  // namespace

// ---- Tile -------------------------------------------------------------------------------------------

CharacterModelTile::CharacterModelTile(ModelSettingsService& service, QWidget* parent)
    : QWidget(parent), service_(service) {
    build();
}

CharacterModelTile::CharacterModelTile(QWidget* parent)
    : CharacterModelTile(locator::locator().get<ModelSettingsService>(), parent) {}

// A bare QWidget takes neither keyboard focus nor activation by itself: strong focus lets Tab
// reach the row, and the mouse and key handlers below make it act as a button.
void CharacterModelTile::build() {
    setObjectName(u"profile_character_model"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->addWidget(new GlyphIcon(Glyph::smartToyOutline, 24, tokens.colors.inkMuted, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The texts of the other rows of the list it stands in: the row font and the settings subtitle.
    title_ = followMadeText(new QLabel(texts.characterModelTitle(), this), &AppLocalizations::characterModelTitle);
    title_->setTextFormat(Qt::PlainText);
    paintRole(title_, QPalette::WindowText, &ThemeColors::ink);
    titles->addWidget(title_);
    subtitle_ = settingsSubtitleLabel(QString(), this);
    paintRole(subtitle_, QPalette::WindowText, &ThemeColors::inkMuted);
    subtitle_->setObjectName(u"profile_character_model_subtitle"_s);
    titles->addWidget(subtitle_);
    row->addLayout(titles, 1);
    row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this));
    followAccessibleName(this, &AppLocalizations::characterModelTitle);
    // The model's name, or the catalogue's words for the standard one, again in a new language.
    auto follow = [this] {
        // The lambda reads the settings when it runs instead of capturing a copy, so a later
        // language change words the model chosen by then.
        followText(subtitle_,
                   [this](const AppLocalizations&) { return subtitleFor(service_.settings().value(), this); });
    };
    connect(&service_.settings(), &ModelSettingsNotifier::changed, this, follow);
    // The signal reports later changes only, and the subtitle was made with an empty string, so
    // the first text has to be set by hand.
    follow();
}

QString CharacterModelTile::subtitle() const {
    return subtitle_->text();
}

// The order decides: an own key in use wins over a picked model, and the standard wording is left
// for when neither applies. A picked model with id "m1" and no name reads "m1". Dereferencing the
// key relies on usesOwnKey() being true only while a key is present.
QString CharacterModelTile::subtitleFor(const ModelSettings& s, QWidget* context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    if (s.usesOwnKey()) {
        return texts.characterModelOwnKeySubtitle(providerName(s, s.key->provider));
    }
    if (const std::optional<CharacterModelOption> picked = s.picked()) {
        return picked->name.isEmpty() ? picked->id : picked->name;
    }
    return texts.characterModelStandard();
}

void CharacterModelTile::open() {
    CharacterModelScreen::open(this);
}

// Acts on release, and only inside the row, so a press can be cancelled by dragging off before
// letting go.
void CharacterModelTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
    }
}

// Keys other than Return, Enter and Space go to the base class, which leaves them unaccepted so
// that a parent can still handle them.
void CharacterModelTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Marks hover and keyboard focus alike with a 6 % wash of the ink colour. Child widgets paint
// after their parent, so the texts and icons stay on top of it.
void CharacterModelTile::paintEvent(QPaintEvent*) {
    if (!underMouse() && !hasFocus()) {
        return;
    }
    QPainter painter(this);
    QColor hover = zt(this).colors.ink;
    hover.setAlphaF(0.06);
    painter.fillRect(rect(), hover);
}

// ---- Screen -----------------------------------------------------------------------------------------

CharacterModelScreen::CharacterModelScreen(ModelSettingsService& service, QWidget* parent)
    : QWidget(parent), service_(service) {
    // build() must come first: it creates the list and its body, which rebuild() fills.
    build();
    connect(&service_.settings(), &ModelSettingsNotifier::changed, this, &CharacterModelScreen::rebuild);
    rebuild();
}

CharacterModelScreen::CharacterModelScreen(QWidget* parent)
    : CharacterModelScreen(locator::locator().get<ModelSettingsService>(), parent) {}

CharacterModelScreen::~CharacterModelScreen() = default;

// The opener is held weakly because the builder may run after it is gone; the screen is then made
// without a parent. The refresh task starts running as soon as it is called, so the page is
// already busy when it is handed to the navigator, with the last known settings on show until the
// load ends.
void CharacterModelScreen::open(QWidget* context) {
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, u"character_model"_s, [from] {
        auto* screen = new CharacterModelScreen(from.data());
        async::detach(screen->refreshSettings(), u"CharacterModel"_s);
        return screen;
    });
}

// Makes the parts that last as long as the page: app bar, progress line and scroll area. rebuild()
// empties only list_, so anything that must survive a settings change belongs here.
void CharacterModelScreen::build() {
    setObjectName(u"character-model-screen"_s);
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"character-model-back"_s);
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    barRow->addWidget(back);
    barRow->addWidget(
        followMadeText(text(texts.characterModelTitle(), tokens.colors.ink, 20, QFont::Bold, bar),
                       &AppLocalizations::characterModelTitle),
        1);
    column->addWidget(new ContentAppBar(kMaxWidth, bar, std::nullopt, this));

    progress_ = new QProgressBar(this);
    progress_->setObjectName(u"character-model-progress"_s);
    // An equal minimum and maximum turns the bar into an indeterminate one; the service calls
    // report no progress that could fill it.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(2);
    progress_->hide();
    column->addWidget(progress_);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body_ = new QWidget(scroll);
    list_ = new QVBoxLayout(body_);
    list_->setContentsMargins(16, 16, 16, 24);
    list_->setSpacing(12);
    scroll->setWidget(new ContentBox(kMaxWidth, body_, scroll));
    column->addWidget(scroll, 1);
}

// Appends at the end of the list, so the order of calls in rebuild() is the order on the page. The
// key becomes the object name by which note() finds the label.
QLabel* CharacterModelScreen::addNote(const QString& value, const QString& key, bool emphasized, bool small) {
    const ZtTokens tokens = zt(this);
    QLabel* note = text(value, emphasized ? tokens.colors.primary : tokens.colors.inkMuted, small ? 12 : 14,
                        emphasized ? QFont::DemiBold : QFont::Normal, body_);
    note->setObjectName(key);
    list_->addWidget(note);
    return note;
}

// Null when the current settings show no such note. The next rebuild() discards the label, so the
// pointer must not be kept across a change of settings or busy state.
QLabel* CharacterModelScreen::note(const QString& key) const {
    return body_->findChild<QLabel*>(key);
}

// Builds the same object name as addRow in rebuild(): "m1" is looked up as "character_model_m1",
// an empty value as the standard row. The two spellings must change together.
QRadioButton* CharacterModelScreen::row(const QString& value) const {
    return body_->findChild<QRadioButton*>(value.isEmpty() ? u"character_model_standard"_s
                                                           : u"character_model_"_s + value);
}

// Also runs whenever the busy state flips, since the enabled states are worked out here and
// nowhere else. Widgets obtained earlier from row() or note() are stale afterwards.
void CharacterModelScreen::rebuild() {
    // Everything below the app bar follows the settings: built afresh on each change.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // out of the tree now, gone on the next turn
            // Deletion waits because this can run inside a click on one of these very buttons:
            // pick() calls setBusy(), which comes here before the click is fully handled. Taking
            // the widget out of the tree first keeps row() and note() from finding it instead of
            // its successor of the same name.
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget. The stretch at the end has no widget, so for it this is all there is to free.
        delete item;
    }
    // Only one of the two key branches below sets its pointers again; without the reset, the
    // others would point at widgets about to be deleted.
    addKey_ = changeModel_ = removeKey_ = nullptr;
    keyTitle_ = keySubtitle_ = nullptr;
    // The group is a child of the screen, not of the list's body, so emptying the list leaves it
    // behind. Its click connection goes with it and is made anew below.
    delete group_;
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);

    const ModelSettings& s = service_.settings().value();
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool isRestricted = restricted(s);
    const std::optional<CharacterModelOption> minor = s.minorOption();
    // Prefers the option's name, then its id; when no option describes the minor model, the bare
    // id from the settings is used in the note.
    const QString minorName = minor ? (minor->name.isEmpty() ? minor->id : minor->name) : s.minorModel;

    if (s.restriction == ModelRestriction::noBirthdate) {
        addNote(texts.characterModelNoBirthdateNote(minorName), u"character_model_restricted"_s, true, false);
    } else if (s.restriction == ModelRestriction::under18) {
        addNote(texts.characterModelUnder18Note(minorName), u"character_model_restricted"_s, true, false);
    }
    addNote(texts.characterModelIntro(), u"character_model_intro"_s, false, false);
    if (s.key && !isRestricted) {
        addNote(texts.characterModelOwnKeyInUse(), u"character_model_own_key_in_use"_s, true, false);
    }

    // While an own key is in use the rows stay visible but cannot be clicked, as they also do
    // during a running request.
    const bool listEnabled = !s.usesOwnKey() && !busy_;
    QList<CharacterModelOption> options = s.characterModels;
    // Under a restriction the minor model is the one row that can be enabled, so it is added if
    // the list lacks it. With models a and b and minor model m, the page shows the standard row, a
    // and b greyed out, and m after them.
    if (isRestricted && minor) {
        const bool listed = std::any_of(options.begin(), options.end(),
                                        [&](const CharacterModelOption& o) { return o.id == minor->id; });
        if (!listed) {
            options.append(*minor);
        }
    }
    const std::optional<CharacterModelOption> picked = s.picked();
    // No picked model gives an empty string, which equals the value of the standard row and so
    // checks that one.
    const QString selected = picked ? picked->id : QString();
    auto addRow = [&](const QString& value, const QString& title, const QString& subtitle, bool enabled) {
        auto* option = new QRadioButton(title + u"\n"_s + subtitle, body_);
        option->setObjectName(value.isEmpty() ? u"character_model_standard"_s
                                              : u"character_model_"_s + value);
        // The group's signal delivers only the button, so the model id travels on it as a
        // property; it is empty for the standard row.
        option->setProperty("value", value);
        option->setChecked(value == selected);
        option->setEnabled(enabled);
        group_->addButton(option);
        list_->addWidget(option);
    };
    const QString dot = u" · "_s;
    addRow(QString(), texts.characterModelStandard(),
           isRestricted
               ? texts.creditsPerReply(s.standardReplyCredits) + dot + texts.characterModelAdultsOnly()
               : texts.characterModelRecommended() + dot + texts.creditsPerReply(s.standardReplyCredits),
           listEnabled && !isRestricted);
    for (const CharacterModelOption& o : options) {
        const bool isMinor = minor && o.id == minor->id;
        QString subtitle = texts.creditsPerReply(o.replyCredits);
        if (isRestricted && !isMinor) {
            subtitle += dot + texts.characterModelAdultsOnly();
        }
        addRow(o.id, o.name.isEmpty() ? o.id : o.name, subtitle,
               isRestricted ? (isMinor && listEnabled) : listEnabled);
    }
    // buttonClicked reports clicks, not the setChecked() calls above, so building the rows never
    // starts a pick.
    connect(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        async::detach(pick(b->property("value").toString()), u"CharacterModel"_s);
    });
    addNote(texts.characterModelPriceNote(), u"character_model_price_note"_s, false, true);

    auto* divider = new QFrame(body_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    paintRole(divider, QPalette::WindowText, &ThemeColors::line);
    list_->addWidget(divider);

    list_->addWidget(followMadeText(text(texts.ownKeyTitle(), tokens.colors.ink, 16, QFont::DemiBold, body_),
                                    &AppLocalizations::ownKeyTitle));
    addNote(texts.ownKeyIntro(), u"own_key_intro"_s, false, false);
    if (!s.key) {
        addKey_ =
            new QPushButton(glyphIcon(Glyph::lock, tokens.colors.primary, 18), texts.ownKeyAdd(), body_);
        setThemedIcon(addKey_, Glyph::lock, &ThemeColors::primary, 18);
        addKey_->setObjectName(u"own_key_add"_s);
        addKey_->setProperty(ZtStyle::kButtonKind, u"tonal"_s);
        addKey_->setEnabled(!busy_ && !isRestricted);
        connect(addKey_, &QPushButton::clicked, this,
                [this] { async::detach(editKey(false), u"CharacterModel"_s); });
        list_->addWidget(addKey_, 0, Qt::AlignLeft);
    } else {
        auto* keyRow = new QWidget(body_);
        auto* kr = new QHBoxLayout(keyRow);
        kr->setContentsMargins(0, 0, 0, 0);
        kr->setSpacing(16);
        kr->addWidget(new GlyphIcon(Glyph::lock, 24, tokens.colors.inkMuted, keyRow));
        auto* kt = new QVBoxLayout;
        keyTitle_ = text(providerName(s, s.key->provider), tokens.colors.ink, 15, QFont::Normal, keyRow);
        keyTitle_->setObjectName(u"own_key_row_title"_s);
        keySubtitle_ = text(s.key->model + dot + texts.ownKeyHint(s.key->hint), tokens.colors.inkMuted, 13,
                            QFont::Normal, keyRow);
        keySubtitle_->setObjectName(u"own_key_row_subtitle"_s);
        kt->addWidget(keyTitle_);
        kt->addWidget(keySubtitle_);
        kr->addLayout(kt, 1);
        list_->addWidget(keyRow);
        auto* actions = new QHBoxLayout;
        changeModel_ = new QPushButton(body_);
        followText(changeModel_, &AppLocalizations::ownKeyChangeModel);
        changeModel_->setObjectName(u"own_key_change_model"_s);
        changeModel_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        changeModel_->setEnabled(!busy_ && !isRestricted);
        connect(changeModel_, &QPushButton::clicked, this,
                [this] { async::detach(editKey(true), u"CharacterModel"_s); });
        removeKey_ = new QPushButton(body_);
        followText(removeKey_, &AppLocalizations::ownKeyRemove);
        removeKey_->setObjectName(u"own_key_remove"_s);
        removeKey_->setProperty(ZtStyle::kButtonKind, u"text"_s);
        paintRole(removeKey_, QPalette::ButtonText, &ThemeColors::danger);
        // Unlike adding a key or changing its model, removal stays possible under a restriction,
        // so a stored key can still be taken off. removeKey() accordingly makes no restriction
        // check.
        removeKey_->setEnabled(!busy_);
        connect(removeKey_, &QPushButton::clicked, this,
                [this] { async::detach(removeKey(), u"CharacterModel"_s); });
        actions->addWidget(changeModel_);
        actions->addWidget(removeKey_);
        actions->addStretch();
        // The loop that empties the list discards only items that are widgets. Added as a bare
        // layout, these buttons would be left on the body after a rebuild; setLayout() makes them
        // children of the holder, so they go with it.
        auto* holder = new QWidget(body_);
        holder->setLayout(actions);
        actions->setContentsMargins(0, 0, 0, 0);
        list_->addWidget(holder);
    }
    if (isRestricted) {
        addNote(texts.ownKeyUnder18(), u"own_key_restricted"_s, true, false);
    }
    addNote(texts.ownKeyPrivacy(), u"own_key_privacy"_s, false, true);
    // Takes up the spare height, keeping the rows together at the top when they are shorter than
    // the viewport.
    list_->addStretch(1);
}

// A call without a change returns early and spares a rebuild. Otherwise the rows must be remade,
// because their enabled state is fixed when they are built.
void CharacterModelScreen::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    progress_->setVisible(busy_);
    rebuild();
}

// The loaded value is not used directly: clearing the busy state rebuilds the page from whatever
// the service then holds. A failed load is silent, unlike a failed pick or removal, which the user
// asked for.
QCoro::Task<void> CharacterModelScreen::refreshSettings() {
    QPointer<CharacterModelScreen> self(this);
    setBusy(true);
    try {
        QCoro::Task<ModelSettings> loading = service_.load();
        co_await std::move(loading);
    } catch (...) {
        // The last known settings stay on show.
    }
    if (self) {
        setBusy(false);
    }
}

// The value is taken by copy because the coroutine runs on after the caller's string is gone. When
// the choice is refused, the click has already moved the radio mark, so the rebuild puts it back
// on the model in the settings.
QCoro::Task<void> CharacterModelScreen::pick(QString value) {
    const ModelSettings s = service_.settings().value();
    if (busy_ || restricted(s)) {
        rebuild();
        co_return;
    }
    // The standard row's empty value becomes nullopt, the form the settings use for no chosen
    // model; "m1" stays "m1". Choosing the current model again thus ends here without a request.
    const std::optional<QString> model = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (model == s.characterModel) {
        co_return;
    }
    QPointer<CharacterModelScreen> self(this);
    setBusy(true);
    bool failed = false;
    try {
        QCoro::Task<ModelSettings> picking = service_.pickCharacterModel(model);
        co_await std::move(picking);
    } catch (...) {
        failed = true;
    }
    // Stands before the check on the page because the pick succeeded even if the user has left
    // meanwhile; nothing here touches the page.
    if (!failed) {
        Analytics::characterModelPicked(model);
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).somethingWentWrong());
    }
    // Its rebuild also undoes the radio mark after a failure, as the settings read there decide
    // which row is checked.
    setBusy(false);
}

// Checks the restriction itself, since the settings can differ from those the button was built
// with. The page is not marked busy while the sheet is open, and a sheet closed without a saved
// key ends quietly.
QCoro::Task<void> CharacterModelScreen::editKey(bool changeModel) {
    if (restricted(service_.settings().value())) {
        co_return;
    }
    QPointer<CharacterModelScreen> self(this);
    QCoro::Task<std::optional<SavedModelKey>> showing = OwnKeySheet::show(this, service_, changeModel);
    const std::optional<SavedModelKey> saved = co_await std::move(showing);
    if (saved && self) {
        showTopSuccessSnackBar(this, AppLocalizations::of(this).ownKeySaved(
                                         providerName(service_.settings().value(), saved->provider)));
    }
}

// Asks first, through confirm_ if one is set and the dialog otherwise. Leaving the page while the
// question is open cancels the removal; leaving once the request has started only drops the
// message about its outcome.
QCoro::Task<void> CharacterModelScreen::removeKey() {
    QPointer<CharacterModelScreen> self(this);
    bool yes = false;
    if (confirm_) {
        QCoro::Task<bool> asking = confirm_(this);
        yes = co_await std::move(asking);
    } else {
        const async::SharedResult<QVariant> asked = showAppDialog(
            this,
            [self] {
                const AppLocalizations& texts = AppLocalizations::of(self.data());
                auto* dialog = new AppAlertDialog;
                followTitle(dialog, &AppLocalizations::ownKeyRemove);
                dialog->setContent(followMadeText(dialogText(texts.ownKeyRemoveConfirm(), dialog),
                                                  &AppLocalizations::ownKeyRemoveConfirm));
                followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                                 [dialog] { closeRoute(dialog, false); }),
                               &AppLocalizations::cancel);
                followMadeText(dialog->addAction(texts.remove(), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); }),
                               &AppLocalizations::remove);
                return dialog;
            },
            true, u"own_key_remove"_s);
        const QVariant answer = co_await asked;
        // Only a real boolean true counts as consent. A dialog closed without an answer gives no
        // boolean and means no; the type test also rules out values that merely convert to true,
        // such as the text "x".
        yes = answer.typeId() == QMetaType::Bool && answer.toBool();
    }
    if (!yes || !self) {
        co_return;
    }
    setBusy(true);
    bool failed = false;
    try {
        QCoro::Task<ModelSettings> removing = service_.removeKey();
        co_await std::move(removing);
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // Looked up after the wait, so the message comes in the language in use now rather than the
    // one in use when the removal began.
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (failed) {
        showTopErrorSnackBar(this, texts.somethingWentWrong());
    } else {
        showTopSuccessSnackBar(this, texts.ownKeyRemoved());
    }
    setBusy(false);
}

}  // namespace zt
