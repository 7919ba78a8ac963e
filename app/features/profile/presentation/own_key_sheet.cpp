/*
 * Runs the form for adding a model key or changing the model of the saved one, and the searchable
 * list from which a model id can be picked. show opens the form in a bottom sheet and waits; the
 * form talks to ModelSettingsService, emits saved and closes its route, and show returns what that
 * signal delivered. The chosen provider and the saving, listing and key visibility flags are the
 * form's state, and refresh copies them to the widgets, so it must follow each change. Requests
 * are coroutines that can outlast the sheet, so they look at a QPointer before touching members
 * again.
 */
#include "features/profile/presentation/own_key_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_features/ai_services.h"
#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/services/ai_exceptions.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* label(const QString& text, const QColor& colour, int pixelSize, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    setLabelFace(l, pixelSize, bold ? QFont::Bold : QFont::Normal, colour);
    return l;
}

void plainInput(QLineEdit* field) {
    // No corrections or suggestions: keys and model ids are typed exactly.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
}

}  // namespace

// Picks the starting provider and model before building. Changing the model starts from the saved
// key; adding one, or changing with no key saved, starts from the first provider and its default
// model.
OwnKeySheet::OwnKeySheet(ModelSettingsService& service, bool changeModel, QWidget* parent)
    : QWidget(parent), service_(service), changeModel_(changeModel) {
    setObjectName(u"own-key-sheet"_s);
    const ModelSettings& s = service_.settings().value();
    QString model;
    if (changeModel_ && s.key) {
        provider_ = s.key->provider;
        model = s.key->model;
    } else if (!s.providers.isEmpty()) {
        provider_ = s.providers.first().id;
        model = s.providers.first().defaultModel;
    }
    build();
    // The model text waits until build has made the field. With no providers there is no field,
    // and the sheet shows only its title and an error.
    if (model_) {
        model_->setText(model);
    }
    refresh();
}

// Child widgets are deleted after this body has run, so the key field can still be reached here.
OwnKeySheet::~OwnKeySheet() {
    wipeKey();
}

void OwnKeySheet::wipeKey() {
    // The key field exists only when a key is being added, so changing the model, or a form
    // without providers, has nothing to wipe.
    if (key_) {
        // Overwrite what the field holds before letting it go, and keep no undo copy of it.
        key_->setText(QString(key_->text().size(), u' '));
        key_->clear();
        key_->setModified(false);
    }
}

void OwnKeySheet::build() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ModelSettings& s = service_.settings().value();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    column->addWidget(label(changeModel_ ? texts.ownKeyChangeModel() : texts.ownKeyAdd(), tokens.colors.ink,
                            20, true, this));
    // This early return leaves the form's widget pointers unset. refresh, setProblem, problem and
    // save test for that, so a new method that touches the form must do the same.
    if (s.providers.isEmpty()) {
        QLabel* wrong =
            followMadeText(label(texts.somethingWentWrong(), tokens.colors.inkMuted, 14, false, this),
                           &AppLocalizations::somethingWentWrong);
        wrong->setObjectName(u"own-key-unavailable"_s);
        wrong->setWordWrap(true);
        column->addWidget(wrong);
        return;
    }
    // Changing the model keeps the stored key and its provider, so the provider box, the keys page
    // hint and the key row are left out.
    if (!changeModel_) {
        auto* provider =
            followMadeText(new FloatingLabelField(texts.ownKeyProvider(), FloatingLabelField::dropDown, this),
                           &AppLocalizations::ownKeyProvider);
        providerBox_ = provider->comboBox();
        providerBox_->setObjectName(u"own-key-provider"_s);
        followAccessibleName(providerBox_, &AppLocalizations::ownKeyProvider);
        followToolTip(providerBox_, &AppLocalizations::ownKeyProvider);
        for (const ModelProvider& p : s.providers) {
            // The provider id travels as item data and the name is only for display, with the id
            // shown when the name is empty. Lookups therefore don't depend on the row or the
            // label.
            providerBox_->addItem(p.name.isEmpty() ? p.id : p.name, p.id);
        }
        // activated fires for a choice by the user, not for setCurrentIndex. refresh can therefore
        // set the index without coming back into onProvider.
        connect(providerBox_, &QComboBox::activated, this,
                [this](int index) { onProvider(providerBox_->itemData(index).toString()); });
        column->addWidget(provider);

        keysPage_ = label(QString(), tokens.colors.inkMuted, 12, false, this);
        keysPage_->setObjectName(u"own-key-keys-page"_s);
        keysPage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The page address comes from the settings, so it is shown as it stands and not tested for
        // rich text.
        keysPage_->setTextFormat(Qt::PlainText);
        keysPage_->setWordWrap(true);
        column->addWidget(keysPage_);

        auto* keyRow = new QHBoxLayout;
        key_ = new QLineEdit(this);
        key_->setObjectName(u"own-key-key"_s);
        followPlaceholder(key_, &AppLocalizations::ownKeyField);
        followAccessibleName(key_, &AppLocalizations::ownKeyField);
        key_->setEchoMode(QLineEdit::Password);
        plainInput(key_);
        // setInputMethodHints replaces the whole set, so the hints from plainInput are read back
        // and joined with the new ones.
        key_->setInputMethodHints(key_->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData);
        key_->setMinimumHeight(40);
        // Typing in the key field removes the last problem, which was about the earlier text.
        connect(key_, &QLineEdit::textEdited, this, [this] { setProblem(std::nullopt); });
        keyRow->addWidget(key_, 1);
        eye_ = new QToolButton(this);
        eye_->setObjectName(u"own-key-eye"_s);
        eye_->setAutoRaise(true);
        eye_->setFixedSize(40, 40);
        eye_->setIconSize(QSize(22, 22));
        connect(eye_, &QToolButton::clicked, this, [this] {
            showKey_ = !showKey_;
            refresh();
        });
        keyRow->addWidget(eye_);
        column->addLayout(keyRow);
    }

    model_ = new QLineEdit(this);
    model_->setObjectName(u"own-key-model"_s);
    followPlaceholder(model_, &AppLocalizations::ownKeyModel);
    followAccessibleName(model_, &AppLocalizations::ownKeyModel);
    model_->setMinimumHeight(40);
    plainInput(model_);
    column->addWidget(followMadeText(label(texts.ownKeyModel(), tokens.colors.inkMuted, 12, false, this),
                                     &AppLocalizations::ownKeyModel));
    column->addWidget(model_);

    auto* listRow = new QHBoxLayout;
    showModels_ = new QPushButton(this);
    followText(showModels_, &AppLocalizations::ownKeyShowModels);
    showModels_->setObjectName(u"own-key-show-models"_s);
    showModels_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    setThemedIcon(showModels_, Glyph::filterList, &ThemeColors::primary, 18);
    // A click handler cannot wait for a coroutine, so the task is handed to detach. Failures of
    // the request are caught inside listModels and shown in the form.
    connect(showModels_, &QPushButton::clicked, this, [this] { async::detach(listModels(), u"OwnKey"_s); });
    listRow->addWidget(showModels_);
    listingSpinner_ = new ProgressSpinner(18, 2, tokens.colors.primary, this);
    listRow->addWidget(listingSpinner_);
    listRow->addStretch();
    column->addLayout(listRow);

    problem_ = label(QString(), tokens.colors.danger, 13, false, this);
    problem_->setObjectName(u"own-key-problem"_s);
    problem_->setWordWrap(true);
    // An explicit hide keeps the empty label hidden when the sheet itself is shown, and problem
    // relies on it to report that there is none.
    problem_->hide();
    column->addWidget(problem_);

    save_ = new QPushButton(this);
    followText(save_, &AppLocalizations::ownKeySave);
    save_->setObjectName(u"own-key-save"_s);
    save_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    save_->setMinimumHeight(44);
    connect(save_, &QPushButton::clicked, this, [this] { async::detach(save(), u"OwnKey"_s); });
    // The spinner lives inside the button, centred by a stretch on each side. refresh blanks the
    // button's text while saving so that the two don't overlap.
    savingSpinner_ = new ProgressSpinner(18, 2, tokens.colors.onPrimary, save_);
    auto* saveFace = new QHBoxLayout(save_);
    saveFace->addStretch();
    saveFace->addWidget(savingSpinner_);
    saveFace->addStretch();
    column->addWidget(save_);
}

// Sets every state-dependent widget from the current fields, so calling it twice does no harm. The
// constructor needs it too: until then both spinners and the eye icon have no proper state.
void OwnKeySheet::refresh() {
    if (!model_) {
        return;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool isBusy = busy();
    if (providerBox_) {
        providerBox_->setEnabled(!isBusy);
        // findData returns -1 for an id that is not in the list, the same as for no provider, and
        // the box then shows no selection.
        const int index = provider_ ? providerBox_->findData(*provider_) : -1;
        providerBox_->setCurrentIndex(index);
        showKeysPage();
    }
    // The eye button is made together with the key field, so this one test covers both.
    if (key_) {
        key_->setEnabled(!isBusy);
        key_->setEchoMode(showKey_ ? QLineEdit::Normal : QLineEdit::Password);
        eye_->setToolTip(showKey_ ? texts.ownKeyHideKey() : texts.ownKeyShowKey());
        eye_->setAccessibleName(eye_->toolTip());
        // Both states use the same glyph. The colour tells them apart, together with the tooltip
        // and accessible name set above.
        eye_->setIcon(
            glyphIcon(Glyph::visibilityOff, showKey_ ? tokens.colors.primary : tokens.colors.inkMuted, 22));
    }
    model_->setEnabled(!isBusy);
    showModels_->setEnabled(!isBusy);
    showModels_->setVisible(!listing_);
    listingSpinner_->setVisible(listing_);
    save_->setEnabled(!isBusy);
    save_->setText(saving_ ? QString() : texts.ownKeySave());
    savingSpinner_->setVisible(saving_);
}

// Called only when the provider box exists, and the hint label is made along with it, so it needs
// no test. An unknown provider or one without a page hides the hint.
void OwnKeySheet::showKeysPage() {
    const std::optional<ModelProvider> p =
        provider_ ? service_.settings().value().provider(*provider_) : std::nullopt;
    const QString page = p ? p->keysPage : QString();
    keysPage_->setVisible(!page.isEmpty());
    keysPage_->setText(page.isEmpty() ? QString() : AppLocalizations::of(this).ownKeyGetOne(page));
}

std::optional<QString> OwnKeySheet::problem() const {
    // isHidden reflects the label's own setting, whereas isVisible would also be false while the
    // sheet is not yet on screen.
    if (!problem_ || problem_->isHidden()) {
        return std::nullopt;
    }
    return problem_->text();
}

void OwnKeySheet::setProblem(std::optional<QString> text) {
    if (!problem_) {
        return;
    }
    problem_->setText(text.value_or(QString()));
    problem_->setVisible(text.has_value());
}

void OwnKeySheet::onProvider(const QString& id) {
    // Choosing the current provider again also fires activated. Returning here leaves the model
    // and any shown problem untouched.
    if (id.isEmpty() || provider_ == std::optional<QString>(id)) {
        return;
    }
    const ModelSettings& s = service_.settings().value();
    const QString typed = model_ ? model_->text().trimmed() : QString();
    // The old provider's default must be read before provider_ is overwritten below, since it
    // decides whether the model field was edited.
    const std::optional<ModelProvider> before = provider_ ? s.provider(*provider_) : std::nullopt;
    const QString previousDefault = before ? before->defaultModel : QString();
    // A default follows the provider, but an id typed by the user stays. If the old default is
    // "a-1" and the new one "b-1", a field with "a-1" or nothing becomes "b-1", while "custom" is
    // kept.
    if (model_ && (typed.isEmpty() || typed == previousDefault)) {
        const std::optional<ModelProvider> next = s.provider(id);
        model_->setText(next ? next->defaultModel : QString());
    }
    provider_ = id;
    setProblem(std::nullopt);
    refresh();
}

// Rethrows the stored exception to sort it by type: a refused key gets its specific text,
// everything else the general one. The pointer must not be null, so both callers get here only
// after a failure.
QString OwnKeySheet::problemFor(const std::exception_ptr& failure) const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    try {
        std::rethrow_exception(failure);
    } catch (const ModelKeyException& refused) {
        return ownKeyProblemText(texts, refused.ownKey());
    } catch (...) {
        return texts.somethingWentWrong();
    }
}

QCoro::Task<void> OwnKeySheet::save() {
    // Calls without a provider or a form, or made while a request is running, end here before any
    // state changes.
    if (!provider_ || !model_ || busy()) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString key = key_ ? key_->text().trimmed() : QString();
    const QString model = model_->text().trimmed();
    if (!changeModel_ && key.isEmpty()) {
        setProblem(texts.ownKeyErrorBadKey());
        co_return;
    }
    if (model.isEmpty()) {
        setProblem(texts.ownKeyErrorBadModel());
        co_return;
    }
    saving_ = true;
    setProblem(std::nullopt);
    refresh();
    // The provider is copied because it is still needed after the wait, when the sheet and its
    // members may be gone.
    const QString provider = *provider_;
    QPointer<OwnKeySheet> self(this);
    std::exception_ptr failure;
    std::optional<SavedModelKey> savedKey;
    // Only the request is inside the try. The failure is kept and dealt with below, so an
    // exception from the success path isn't mistaken for a refused save.
    try {
        QCoro::Task<ModelSettings> saving =
            service_.saveKey(changeModel_ ? std::nullopt : std::optional<QString>(key), model, provider);
        const ModelSettings answer = co_await std::move(saving);
        savedKey = answer.key;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Counts new keys only, not model changes, and does so even if the sheet was closed while
        // the request ran.
        if (!changeModel_) {
            Analytics::ownModelKeySaved(provider);
        }
        if (self && savedKey) {
            // The signal has to come before closing: show reads its result once the route has
            // ended, and in the other order it could find it still empty.
            Q_EMIT self->saved(*savedKey);
            closeRoute(self, true);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // After a failure the form opens up again with the fields as typed, so the user can correct
    // them and retry.
    saving_ = false;
    setProblem(problemFor(failure));
    refresh();
}

QCoro::Task<void> OwnKeySheet::listModels() {
    if (!provider_ || busy()) {
        co_return;
    }
    listing_ = true;
    setProblem(std::nullopt);
    refresh();
    const QString key = key_ ? key_->text().trimmed() : QString();
    // A key that is empty after trimming is sent as none, and so is the key when only the model
    // changes. Which key the request then uses is left to the service.
    std::optional<QString> sent =
        (changeModel_ || key.isEmpty()) ? std::nullopt : std::optional<QString>(key);
    QPointer<OwnKeySheet> self(this);
    std::exception_ptr failure;
    QStringList models;
    try {
        QCoro::Task<QStringList> asking = service_.listModels(sent, *provider_);
        models = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Listing ends before the picker opens, so the spinner isn't left running while the user
    // chooses.
    listing_ = false;
    refresh();
    if (failure) {
        setProblem(problemFor(failure));
        co_return;
    }
    // An empty answer becomes a message in the form instead of a picker with no rows.
    if (models.isEmpty()) {
        setProblem(AppLocalizations::of(this).ownKeyNoModels());
        co_return;
    }
    // pick_, when set, takes the place of the picker sheet; both give the chosen id or nothing.
    QCoro::Task<std::optional<QString>> picking =
        pick_ ? pick_(this, models) : ModelPicker::pick(this, models);
    const std::optional<QString> chosen = co_await std::move(picking);
    // The sheet may have gone during this second wait too, so it is checked again. Closing the
    // picker without a choice leaves the model field as it was.
    if (self && chosen && model_) {
        model_->setText(*chosen);
    }
}

QCoro::Task<std::optional<SavedModelKey>> OwnKeySheet::show(QWidget* context, bool changeModel) {
    QCoro::Task<std::optional<SavedModelKey>> showing =
        show(context, locator::locator().get<ModelSettingsService>(), changeModel);
    const std::optional<SavedModelKey> answer = co_await std::move(showing);
    co_return answer;
}

QCoro::Task<std::optional<SavedModelKey>> OwnKeySheet::show(QWidget* context, ModelSettingsService& service,
                                                            bool changeModel) {
    // Under any restriction no sheet opens, and the caller gets the same empty answer as when the
    // user dismisses it.
    if (service.settings().value().restriction != ModelRestriction::none) {
        co_return std::nullopt;
    }
    // Shared by this coroutine, the sheet builder and the signal handler, so the slot stays valid
    // whichever of them ends last.
    auto result = std::make_shared<std::optional<SavedModelKey>>();
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [from, &service, changeModel, result] {
            auto* sheet = new OwnKeySheet(service, changeModel, from.data());
            QObject::connect(sheet, &OwnKeySheet::saved, sheet,
                             [result](const SavedModelKey& key) { *result = key; });
            return sheet;
        },
        BottomSheetOptions{.heightFactor = std::nullopt, .scrollControlled = true, .showDragHandle = false},
        u"own_key"_s);
    // The route's own value is ignored. A sheet closed without saving leaves the slot empty, which
    // is the answer for a cancel.
    co_await shown;
    co_return *result;
}

ModelPicker::ModelPicker(QStringList models, QWidget* parent) : QWidget(parent), models_(std::move(models)) {
    setObjectName(u"model-picker"_s);
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // The field's label stays above it, as the sheet's own model field has it, while a query is typed.
    QLabel* caption = followMadeText(
        label(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).ownKeyModel(),
              tokens.colors.inkMuted, 12, false, this),
        &AppLocalizations::ownKeyModel);
    caption->setObjectName(u"model-picker-label"_s);
    column->addWidget(caption);
    search_ = new QLineEdit(this);
    search_->setObjectName(u"model-picker-search"_s);
    followPlaceholder(search_, &AppLocalizations::ownKeyModel);
    followAccessibleName(search_, &AppLocalizations::ownKeyModel);
    search_->addAction(glyphIcon(Glyph::search, tokens.colors.inkMuted, 18), QLineEdit::LeadingPosition);
    search_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    search_->setMinimumHeight(40);
    column->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setObjectName(u"model-picker-list"_s);
    list_->setFrameShape(QFrame::NoFrame);
    // Rows of a list on the sheet's own surface, each a comfortable tap high.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    setThemedStyleSheet(list_, [](const ZtTokens& t) {
        return u"QListWidget { background: transparent; color: %1; font-size: 15px; }"
               " QListWidget::item { min-height: 48px; padding: 0 16px; border-radius: 8px; }"
               " QListWidget::item:hover { background: %2; }"_s.arg(t.colors.ink.name(QColor::HexArgb),
                                                                   t.colors.surfaceMuted.name(QColor::HexArgb));
    });
    list_->setCursor(Qt::PointingHandCursor);
    column->addWidget(list_, 1);
    // textChanged also fires when code sets the text, so the rows follow the field however it was
    // changed.
    connect(search_, &QLineEdit::textChanged, this, &ModelPicker::filter);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { closeRoute(this, item->text()); });
    // Fills the list for the first time, since an empty query lets every id through.
    filter(QString());
    search_->setFocus();
}

// Rebuilds the rows from the full list for each query, so deleting characters brings ids back, in
// the order in which they were given.
void ModelPicker::filter(const QString& query) {
    list_->clear();
    for (const QString& id : models_) {
        if (query.isEmpty() || matchesSearch(id, query)) {
            list_->addItem(id);
        }
    }
}

// Reads the rows themselves, so the answer is what the current query left over and not the full
// list.
QStringList ModelPicker::shown() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) {
        out.append(list_->item(i)->text());
    }
    return out;
}

QCoro::Task<std::optional<QString>> ModelPicker::pick(QWidget* context, QStringList models) {
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [from, models] {
            auto* picker = new ModelPicker(models, from.data());
            // Asks for focus once more through the event queue, after the builder has returned and
            // the sheet has had the chance to take the picker in.
            QMetaObject::invokeMethod(picker->searchField(), qOverload<>(&QWidget::setFocus),
                                      Qt::QueuedConnection);
            return picker;
        },
        BottomSheetOptions{.heightFactor = 0.7, .scrollControlled = true, .showDragHandle = false},
        u"model_picker"_s);
    const QVariant answer = co_await shown;
    // Only a tapped row closes the route with a string. Without this test a dismissed sheet would
    // turn into an empty string, and the caller would blank its model field.
    if (answer.typeId() != QMetaType::QString) {
        co_return std::nullopt;
    }
    co_return answer.toString();
}

}  // namespace zt
