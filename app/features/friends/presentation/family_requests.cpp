/*
 * Turns a family-link failure into user text and runs the sheet that accepts a family request. The
 * sheet opens with the request's own label, keeps the label and notes within their character
 * limits while the user types, and hands both to the family service when the button is pressed.
 * Success closes the route with true, a request that can no longer be accepted closes it with
 * false, and other failures leave it open for another try. The awaiting caller receives that
 * answer as an optional bool. Since the sheet can be destroyed while the service call is pending,
 * the code after the wait checks for that before touching it.
 */
#include "features/friends/presentation/family_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ai_draft/draft_fields.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/flow_box.h"
#include "core/widgets/progress_spinner.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/domain/profile_section.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// Rethrows the stored exception to recover its type, so `failure` must hold one. The general text
// serves both FamilyLinkFailure::failed, which breaks out of the switch, and exceptions of other
// types. Only the no-room text uses `name`.
QString familyFailureMessage(const AppLocalizations& texts, const std::exception_ptr& failure,
                             const QString& name) {
    try {
        std::rethrow_exception(failure);
    } catch (const FamilyLinkException& e) {
        switch (e.failure()) {
            case FamilyLinkFailure::notFriends:
                return texts.familyRequestNotFriends();
            case FamilyLinkFailure::gone:
                return texts.familyRequestGone();
            case FamilyLinkFailure::full:
                return texts.familyRequestNoRoom(name);
            case FamilyLinkFailure::offline:
                return texts.noInternetConnectionPleaseCheck();
            case FamilyLinkFailure::failed:
                break;
        }
    } catch (...) {
    }
    return texts.somethingWentWrong();
}

FamilyAddBackSheet::FamilyAddBackSheet(FamilyRequest request, FamilyLinksService* family,
                                       PeopleServices services, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), family_(family), services_(std::move(services)) {
    setObjectName(u"family-add-back-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(this);
    // The names are captured by value, so the title can be made again in another language without
    // reaching back into the request.
    followText(title, [a1 = request_.fromCharacterName, a2 = request_.toCharacterName](
                          const AppLocalizations& t) { return t.familyAddBackTitle(a1, a2); });
    // Character names are free text; as plain text, a name such as "<b>Ana</b>" shows its signs
    // instead of being read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    column->addWidget(title);

    // Labelled fields: the label stays in sight above a suggested relationship.
    auto* labelField = followMadeText(new FloatingLabelField(texts.profileEntryRelationship(), this),
                                      &AppLocalizations::profileEntryRelationship);
    label_ = labelField->lineEdit();
    label_->setText(request_.label.value_or(QString()));
    label_->setObjectName(u"family-add-back-label"_s);
    // The limits count characters as a person does (an emoji is one); an edit that would go past
    // one is refused whole, so nothing already written is cut away.
    connect(label_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Exactly 60 characters pass; pasting two more after 59 makes 61, and the whole paste is
        // undone. The blocker keeps the restoring setText from entering this handler again and
        // from disturbing the remembered cursor.
        if (TextRules::count(text) > kLabelMax) {
            const QSignalBlocker blocker(label_);
            label_->setText(acceptedLabel_);
            label_->setCursorPosition(int(std::min(acceptedLabelCursor_, acceptedLabel_.size())));
            return;
        }
        acceptedLabel_ = text;
    });
    connect(label_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        // A cursor move counts only while the field holds the accepted text. A position inside an
        // over-long text is thus never remembered, and a refused edit puts the cursor back where
        // it stood before.
        acceptedLabelCursor_ = label_->text() == acceptedLabel_ ? now : acceptedLabelCursor_;
    });
    // The request's label was set before the handlers were connected, so its length is still
    // unchecked. It is clipped here because refusing it would leave nothing to go back to, and it
    // becomes the first accepted text, with the cursor at its end.
    acceptedLabel_ = clipCharacters(label_->text(), kLabelMax);
    label_->setText(acceptedLabel_);
    acceptedLabelCursor_ = acceptedLabel_.size();
    column->addWidget(labelField);
    // The chips wrap on a narrow window rather than widen the sheet past it.
    auto* chips = new FlowBox(8, 8, this);
    chips->setObjectName(u"family-add-back-relations"_s);
    for (const QString& relation :
         {texts.profileRelationParent(), texts.profileRelationSibling(), texts.profileRelationPartner(),
          texts.profileRelationChild(), texts.profileRelationFriend()}) {
        auto* chip = new QPushButton(relation, this);
        chip->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
        // A chip replaces the whole label, and the change passes through the same limit check as
        // typing.
        connect(chip, &QPushButton::clicked, this, [this, relation] { label_->setText(relation); });
        chips->add(chip);
    }
    column->addWidget(chips);

    auto* notesField = followMadeText(new FloatingLabelField(texts.profileKindText(), 1, 4, this),
                                      &AppLocalizations::profileKindText);
    notes_ = notesField->textEdit();
    notes_->setObjectName(u"family-add-back-notes"_s);
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = notes_->toPlainText();
        if (TextRules::count(text) > kNotesMax) {
            // setPlainText moves the cursor to the start, so the remembered position is set again
            // afterwards, held within the restored text because QTextCursor refuses a position
            // past the end.
            const int caret = int(std::min<qsizetype>(acceptedNotesCursor_, acceptedNotes_.size()));
            const QSignalBlocker blocker(notes_);
            notes_->setPlainText(acceptedNotes_);
            QTextCursor cursor = notes_->textCursor();
            cursor.setPosition(caret);
            notes_->setTextCursor(cursor);
            return;
        }
        acceptedNotes_ = text;
        acceptedNotesCursor_ = notes_->textCursor().position();
    });
    connect(notes_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (notes_->toPlainText() == acceptedNotes_) {
            acceptedNotesCursor_ = notes_->textCursor().position();
        }
    });
    column->addWidget(notesField);

    save_ = new QPushButton(this);
    followText(save_, &AppLocalizations::add);
    save_->setObjectName(u"family-add-back-save"_s);
    save_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    save_->setMinimumHeight(48);
    connect(save_, &QPushButton::clicked, this, [this] { async::detach(add(), u"Family"_s); });
    // A child of the button, centred by the button's own layout, so it turns where the caption
    // was.
    spinner_ = new ProgressSpinner(18, 2, zt(this).colors.onPrimary, save_);
    spinner_->setObjectName(u"family-add-back-spinner"_s);
    spinner_->hide();
    auto* face = new QHBoxLayout(save_);
    face->addStretch();
    face->addWidget(spinner_);
    face->addStretch();
    column->addWidget(save_);
}

// Disabling the button stops further clicks, while `busy_` also stops direct calls to add(). The
// caption is read afresh on return, in the language then in use.
void FamilyAddBackSheet::setBusy(bool busy) {
    busy_ = busy;
    save_->setEnabled(!busy);
    save_->setText(busy ? QString() : AppLocalizations::of(this).add());
    spinner_->setVisible(busy);
}

QCoro::Task<void> FamilyAddBackSheet::add() {
    if (busy_ || !family_) {
        co_return;
    }
    QPointer<FamilyAddBackSheet> self(this);
    setBusy(true);
    // Text of spaces alone trims to empty and is sent as no value, not as an empty string.
    const QString labelText = label_->text().trimmed();
    const QString notesText = notes_->toPlainText().trimmed();
    const std::optional<QString> label =
        labelText.isEmpty() ? std::nullopt : std::optional<QString>(labelText);
    const std::optional<QString> notes =
        notesText.isEmpty() ? std::nullopt : std::optional<QString>(notesText);
    const QString section = AppLocalizations::of(this).profilePresetFamily();
    // Copied into the coroutine so that the character refreshes still run after an accepted
    // request even if the sheet is destroyed during the wait.
    PeopleServices services = services_;
    try {
        const Character character = co_await family_->accept(request_, label, notes, section);
        if (services.characters) {
            // Detached, so closing the sheet does not wait for this load. The lambda captures
            // nothing and takes parameters instead: those are copied into the coroutine's frame,
            // while captures would die with the temporary lambda.
            async::detach(
                [](CharacterRepository* repository, QString id) -> QCoro::Task<void> {
                    co_await repository->getCharacterCached(id, true);
                }(services.characters, character.id),
                u"Family"_s);
        }
        if (services.refreshCharacters) {
            services.refreshCharacters();
        }
        if (self) {
            closeRoute(self, true);
        }
    } catch (...) {
        // Kept because it is needed twice: for the message, and for deciding below whether the
        // sheet closes.
        const std::exception_ptr failure = std::current_exception();
        if (!self) {
            co_return;
        }
        // The button comes back before the message shows, so a sheet that stays open can be tried
        // again at once.
        self->setBusy(false);
        showTopErrorSnackBar(
            self, familyFailureMessage(AppLocalizations::of(self), failure, self->request_.toCharacterName));
        try {
            std::rethrow_exception(failure);
        } catch (const FamilyLinkException& e) {
            // Trying again cannot help in these two cases, so the sheet gives up. A full family or
            // a lost connection may change, so those keep it open.
            if (e.failure() == FamilyLinkFailure::gone || e.failure() == FamilyLinkFailure::notFriends) {
                closeRoute(self, false);
            }
        } catch (...) {
        }
    }
}

QCoro::Task<std::optional<bool>> showFamilyAddBackSheet(QWidget* context, FamilyRequest request,
                                                        FamilyLinksService* family, PeopleServices services) {
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    // If the asking widget is gone when the sheet is built, this reads as null and the sheet is
    // made without a parent instead of with a dangling one.
    QPointer<QWidget> host(context);
    // Made under the asking widget for its texts; the route takes it over.
    const async::SharedResult<QVariant> answer = showAppBottomSheet(
        context,
        [host, request, family, services] { return new FamilyAddBackSheet(request, family, services, host); },
        options);
    const QVariant result = co_await answer;
    // An invalid variant means the route ended without an answer, which must stay distinct from
    // false: toBool() alone would turn a dismissal into "gave up".
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return result.toBool();
}

}  // namespace zt
