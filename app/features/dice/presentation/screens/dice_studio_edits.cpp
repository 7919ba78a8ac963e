// The studio's operations on one theme (its sheet, restyling, the number colour, renaming,
// repainting, hiding and deleting), adding dice (from words or a picture) and the ready-made sets.
// Each step after a wait first checks that the page is still there and stops silently when not.

#include "core/images/picked_images.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/services/dice_service.h"
#include "core/utils/picked_file.h"
#include "core/utils/top_snackbar.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/dice/presentation/painting/dice_texture.h"
#include "features/dice/presentation/screens/dice_studio_sheets.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Runs one theme's sheet from opening to closing. Choosing, restyling and recolouring act directly
// from the callbacks, while renaming, repainting, hiding and deleting first close the sheet and
// then run as separate detached tasks. The theme is taken by value, so this coroutine and each
// callback hold their own copy across the waits.
QCoro::Task<> DiceThemeStudioScreen::openDie(DiceThemeSpec theme) {
    QPointer<DiceThemeStudioScreen> self(this);
    DieSheetInputs inputs;
    inputs.theme = theme;
    inputs.inUse = theme.id == effectiveSelectedId();
    inputs.repaintCost = catalog_.regenerateCostCredits;
    inputs.painting = isPainting(theme.id);
    // With no aiOn function supplied, painting counts as switched on; repaint and openAdd use the
    // same default.
    inputs.aiOn = services_.aiOn ? services_.aiOn() : true;
    // Every callback is bound to the theme as it was when the sheet opened.
    auto closeSheet = [](QWidget* anyChild) {
        // Pops only while the sheet's route is the current one. Without that test a late call
        // could take away whatever lies on top instead.
        if (Route* route = Route::of(anyChild)) {
            if (route->navigator() && route->isCurrent()) {
                route->navigator()->pop();
            }
        }
    };
    // The callbacks are made before the sheet exists, so they share this holder, which is filled
    // further down once the sheet has been pushed. The QPointer inside turns null when the sheet's
    // widget is destroyed, and closing is then skipped.
    auto sheetOf = std::make_shared<QPointer<QWidget>>();
    inputs.onUse = [self, theme, sheetOf, closeSheet] {
        if (self) {
            self->select(theme.id);
        }
        if (*sheetOf) {
            closeSheet(*sheetOf);
        }
    };
    // The sheet stays open here, so several looks can be tried in a row. The callback cannot wait
    // for a coroutine, so the task is detached, with a label for its log entry.
    inputs.onRestyle = [self, theme](std::optional<DiceFinish> finish, std::optional<DiceGlyph> glyph) {
        if (self) {
            async::detach(self->restyle(theme, finish, glyph), u"[DiceStudio] restyle"_s);
        }
    };
    inputs.onRecolor = [self, theme](std::optional<QRgb> colour) {
        if (self) {
            async::detach(self->recolor(theme, colour), u"[DiceStudio] recolor"_s);
        }
    };
    // Wraps an edit so that the sheet is popped first and the edit's own dialog opens over the
    // page rather than over the sheet. The wrapped functions are plain lambdas returning the task
    // of a member coroutine, which copies the theme into its own frame, so nothing depends on the
    // lambda outliving the call.
    auto thenRun = [self, sheetOf, closeSheet](std::function<QCoro::Task<>(DiceThemeStudioScreen*)> run) {
        return [self, sheetOf, closeSheet, run] {
            if (*sheetOf) {
                closeSheet(*sheetOf);
            }
            if (self) {
                async::detach(run(self.data()), u"[DiceStudio] edit"_s);
            }
        };
    };
    inputs.onRename = thenRun([theme](DiceThemeStudioScreen* s) { return s->rename(theme); });
    inputs.onRepaint = thenRun([theme](DiceThemeStudioScreen* s) { return s->repaint(theme); });
    inputs.onDelete = thenRun([theme](DiceThemeStudioScreen* s) { return s->remove(theme); });
    inputs.onHide = thenRun([theme](DiceThemeStudioScreen* s) { return s->hide(theme); });
    // A QCoro task starts running when it is called, so the sheet is already pushed when this
    // returns. Awaiting it in the same statement would leave no moment to fill sheetOf while the
    // sheet is open.
    QCoro::Task<> sheet = showDiceDieSheet(this, std::move(inputs), services_.atlases);
    // The sheet is built when it is pushed, inside the call above.
    if (Navigator* navigator = Navigator::of(this)) {
        // The route's name is checked because the top route is the page itself, or something else,
        // if the sheet was not pushed. sheetOf then stays null and the callbacks close nothing.
        if (navigator->top() && navigator->top()->name() == u"dice-die"_s) {
            *sheetOf = navigator->top()->content();
        }
    }
    co_await std::move(sheet);
    // The page may have been destroyed while the sheet was open, so the guarded pointer is tested
    // before any member is used.
    if (self && !self->gone()) {
        self->presentPendingOutcome();
    }
}

// Shows the new number colour at once and then sends it. A colour sets pip and turns autoInk off;
// an empty optional leaves pip unset and turns autoInk on. The last flag given to copyWith is the
// reverse of autoInk: true with a colour, false without.
QCoro::Task<> DiceThemeStudioScreen::recolor(DiceThemeSpec theme, std::optional<QRgb> colour) {
    const DiceThemeSpec optimistic = colour ? theme.copyWith(*colour, std::nullopt, std::nullopt, true)
                                            : theme.copyWith(std::nullopt, std::nullopt, std::nullopt, false);
    // withTheme returns a changed catalogue, which has to be assigned back before the rebuild for
    // the new colour to show.
    catalog_ = catalog_.withTheme(optimistic);
    rebuild();
    DiceThemeUpdate update;
    update.pip = colour;
    update.autoInk = !colour.has_value();
    QCoro::Task<> applying = applyUpdate(theme, update);
    // Nothing of the page is touched after this wait, so no check of the page is needed here;
    // applyUpdate does its own.
    co_await std::move(applying);
}

// Works like recolor, for the finish and the glyph. Either may be empty, and an empty one is
// passed on unset, both to copyWith and in the update.
QCoro::Task<> DiceThemeStudioScreen::restyle(DiceThemeSpec theme, std::optional<DiceFinish> finish,
                                             std::optional<DiceGlyph> glyph) {
    catalog_ = catalog_.withTheme(theme.copyWith(std::nullopt, finish, glyph));
    rebuild();
    // Evicts with the theme as it was, not the restyled copy, since it is the old look's textures
    // that are to go. recolor leaves the cache alone.
    DiceTextureCache::instance().evict(theme);
    DiceThemeUpdate update;
    update.finish = finish;
    update.glyph = glyph;
    QCoro::Task<> applying = applyUpdate(theme, update);
    co_await std::move(applying);
}

// Sends a change that the caller has already put in the catalogue, then settles it: the service's
// answer replaces the shown theme, and a DiceException puts asOpened back. Callers must therefore
// pass the theme from before their change, or there is nothing to go back to.
QCoro::Task<> DiceThemeStudioScreen::applyUpdate(DiceThemeSpec asOpened, DiceThemeUpdate update) {
    QPointer<DiceThemeStudioScreen> self(this);
    DiceService* dice = services_.dice;
    if (!dice) {
        co_return;
    }
    std::optional<DiceThemeSpec> answered;
    // The failure is kept rather than handled in the catch block, so that one check of the page
    // after the try serves both outcomes. Exceptions of other types pass on to the caller.
    std::optional<DiceException> failure;
    try {
        QCoro::Task<DiceThemeSpec> updating = dice->updateTheme(asOpened.id, update);
        answered = co_await std::move(updating);
    } catch (const DiceException& e) {
        failure = e;
    }
    if (!self || self->gone()) {
        co_return;
    }
    // The answer is used whole instead of the local guess, so whatever the service adjusted is
    // shown too.
    if (answered) {
        self->catalog_ = self->catalog_.withTheme(*answered);
        self->rebuild();
        co_return;
    }
    // Back to the theme as it was when its sheet opened.
    self->catalog_ = self->catalog_.withTheme(asOpened);
    self->rebuild();
    // Here answered is empty, so the catch block ran and failure holds a value. The service's own
    // message is preferred, and the general text stands in when it is empty.
    const QString message = failure->message();
    showTopErrorSnackBar(self.data(),
                         message.isEmpty() ? AppLocalizations::of(self.data()).diceSaveFailed() : message);
}

// Asks for a name and saves it. Unlike recolor and restyle it shows no change in advance: the
// catalogue keeps the old name until the service answers, and busy_ marks the time between.
QCoro::Task<> DiceThemeStudioScreen::rename(DiceThemeSpec theme) {
    QPointer<DiceThemeStudioScreen> self(this);
    QCoro::Task<std::optional<QString>> dialog = showDiceRenameDialog(this, theme.name);
    const std::optional<QString> answer = co_await std::move(dialog);
    if (!self || self->gone()) {
        co_return;
    }
    self->presentPendingOutcome();
    // A cancelled dialog becomes an empty string here, so cancelling, a blank name and an
    // unchanged name end in the same way without a request. For a theme called Ruby, the answer "
    // Ruby " is trimmed to "Ruby" and nothing is sent.
    const QString name = answer.value_or(QString()).trimmed();
    if (name.isEmpty() || name == theme.name || !self->services_.dice) {
        co_return;
    }
    self->busy_ = true;
    self->rebuild();
    DiceService* dice = self->services_.dice;
    std::optional<DiceThemeSpec> answered;
    std::optional<DiceException> failure;
    try {
        DiceThemeUpdate update;
        update.name = name;
        QCoro::Task<DiceThemeSpec> updating = dice->updateTheme(theme.id, update);
        answered = co_await std::move(updating);
    } catch (const DiceException& e) {
        failure = e;
    }
    if (!self || self->gone()) {
        co_return;
    }
    // The texts are looked up after the waits, from a page known to be there, rather than carried
    // across them as a reference.
    const AppLocalizations& texts = AppLocalizations::of(self.data());
    self->busy_ = false;
    if (answered) {
        self->catalog_ = self->catalog_.withTheme(*answered);
        self->rebuild();
        showTopSuccessSnackBar(self.data(), texts.diceSaved());
        co_return;
    }
    self->rebuild();
    showTopErrorSnackBar(self.data(),
                         failure->message().isEmpty() ? texts.diceSaveFailed() : failure->message());
}

// Checks that nothing else is being painted, that painting is on and that the credits suffice,
// then hands the theme to the purchase controller. This coroutine ends there and does not wait for
// the new picture.
QCoro::Task<> DiceThemeStudioScreen::repaint(DiceThemeSpec theme) {
    QPointer<DiceThemeStudioScreen> self(this);
    const bool aiOn = services_.aiOn ? services_.aiOn() : true;
    if (generating() || !aiOn || !services_.purchases) {
        co_return;
    }
    QCoro::Task<bool> check = ensureCredits(catalog_.regenerateCostCredits);
    const bool paid = co_await std::move(check);
    // paid is a local of the coroutine, so it can be read before the page is checked; the members
    // below cannot.
    if (!paid || !self || self->gone()) {
        co_return;
    }
    self->retrying_ = false;
    self->services_.purchases->regenerate(theme);
}

// Asks first, then leaves the work to removeTheme. Themes that belong to a set get their own
// wording in the question; the request that follows is the same.
QCoro::Task<> DiceThemeStudioScreen::hide(DiceThemeSpec theme) {
    QPointer<DiceThemeStudioScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QCoro::Task<bool> dialog =
        showDiceConfirm(this, texts.diceHideTitle(theme.name),
                        isDiceSetThemeId(theme.id) ? texts.diceSetHideConfirm() : texts.diceHideConfirm(),
                        texts.diceHide(), false);
    const bool yes = co_await std::move(dialog);
    if (!self || self->gone()) {
        co_return;
    }
    self->presentPendingOutcome();
    if (yes) {
        const AppLocalizations& l10n = AppLocalizations::of(self.data());
        QCoro::Task<> removing = self->removeTheme(theme, l10n.diceHidden(), l10n.diceThemeDeleteFailed());
        co_await std::move(removing);
    }
}

// The counterpart of hide with the wording for deleting. Both meet in removeTheme, so a change to
// how a theme leaves the catalogue belongs there.
QCoro::Task<> DiceThemeStudioScreen::remove(DiceThemeSpec theme) {
    QPointer<DiceThemeStudioScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QCoro::Task<bool> dialog = showDiceConfirm(this, texts.diceThemeDeleteTitle(theme.name),
                                               texts.diceThemeDeleteConfirm(), texts.delete_(), true);
    const bool yes = co_await std::move(dialog);
    if (!self || self->gone()) {
        co_return;
    }
    self->presentPendingOutcome();
    if (yes) {
        const AppLocalizations& l10n = AppLocalizations::of(self.data());
        QCoro::Task<> removing =
            self->removeTheme(theme, l10n.diceThemeDeleted(), l10n.diceThemeDeleteFailed());
        co_await std::move(removing);
    }
}

// Takes the theme out of the catalogue once the service has agreed; until then it stays visible
// under busy_. The two texts are taken by value because they are used after the wait.
QCoro::Task<> DiceThemeStudioScreen::removeTheme(DiceThemeSpec theme, QString doneText, QString failedText) {
    QPointer<DiceThemeStudioScreen> self(this);
    DiceService* dice = services_.dice;
    if (!dice) {
        co_return;
    }
    busy_ = true;
    rebuild();
    std::optional<DiceException> failure;
    try {
        // Hiding and deleting send the same request, whatever the kind of theme.
        QCoro::Task<void> deleting = dice->deleteTheme(theme.id);
        co_await std::move(deleting);
    } catch (const DiceException& e) {
        failure = e;
    }
    if (!self || self->gone()) {
        co_return;
    }
    self->busy_ = false;
    if (failure) {
        self->rebuild();
        showTopErrorSnackBar(self.data(), failure->message().isEmpty() ? failedText : failure->message());
        co_return;
    }
    self->catalog_ = self->catalog_.withoutTheme(theme.id);
    // selectedId_ must not go on naming a theme that has left the catalogue, so it is cleared when
    // it was this one. Removing another theme leaves the choice as it is.
    if (self->selectedId_ == theme.id) {
        self->selectedId_.clear();
    }
    self->rebuild();
    showTopSuccessSnackBar(self.data(), doneText);
    // The textures go last, after the page has been rebuilt without the theme.
    DiceTextureCache::instance().evict(theme);
}

// Tells the user about a full collection before any sheet opens, so nobody writes a prompt or
// picks a picture in vain. Closing the sheet without a choice ends here.
QCoro::Task<> DiceThemeStudioScreen::openAdd() {
    QPointer<DiceThemeStudioScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (catalog_.isAtLimit()) {
        showTopErrorSnackBar(this, texts.diceThemeLimitReached(catalog_.maxCustom));
        co_return;
    }
    const bool aiOn = services_.aiOn ? services_.aiOn() : true;
    QCoro::Task<std::optional<DiceAddChoice>> sheet =
        showDiceAddSheet(this, catalog_.costCredits, catalog_.uploadCostCredits, aiOn);
    const std::optional<DiceAddChoice> choice = co_await std::move(sheet);
    if (!self || self->gone() || !choice) {
        co_return;
    }
    if (*choice == DiceAddChoice::upload) {
        QCoro::Task<> upload = self->pickAndUpload();
        co_await std::move(upload);
    } else {
        QCoro::Task<> describe = self->openGenerate();
        co_await std::move(describe);
    }
}

QCoro::Task<> DiceThemeStudioScreen::openGenerate() {
    QPointer<DiceThemeStudioScreen> self(this);
    QCoro::Task<std::optional<QString>> sheet = showDiceGenerateSheet(this, catalog_.costCredits);
    const std::optional<QString> prompt = co_await std::move(sheet);
    if (!self || self->gone()) {
        co_return;
    }
    // A closed sheet and a prompt of blanks both come out empty, and neither starts a painting.
    const QString trimmed = prompt.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        QCoro::Task<> painting = self->generate(trimmed);
        co_await std::move(painting);
    }
}

// Starts a painting from words. A first attempt passes two gates in order, consent and then
// credits; a retry skips both and goes straight to the controller.
QCoro::Task<> DiceThemeStudioScreen::generate(QString prompt, bool isRetry) {
    QPointer<DiceThemeStudioScreen> self(this);
    if (generating() || !services_.purchases) {
        co_return;
    }
    if (!isRetry) {
        // Without an aiConsent function, consent is taken as given.
        bool consent = true;
        if (services_.aiConsent) {
            QCoro::Task<bool> asking = services_.aiConsent(this);
            consent = co_await std::move(asking);
        }
        if (!consent) {
            co_return;
        }
    }
    if (!self || self->gone()) {
        co_return;
    }
    if (!isRetry) {
        QCoro::Task<bool> check = self->ensureCredits(self->catalog_.costCredits);
        const bool paid = co_await std::move(check);
        if (!paid) {
            co_return;
        }
    }
    // generating() is asked a second time because another painting may have begun while the
    // consent or credits question was open.
    if (!self || self->gone() || self->generating()) {
        co_return;
    }
    // Set just before the start, when no early exit is left, so an abandoned attempt does not
    // change the flag.
    self->retrying_ = isRetry;
    self->services_.purchases->start(prompt);
}

// Leads a picture through picking, cropping, squaring, a preview that asks for the name, and the
// credits check. Giving up at any of these steps ends the run before anything is uploaded.
QCoro::Task<> DiceThemeStudioScreen::pickAndUpload() {
    QPointer<DiceThemeStudioScreen> self(this);
    if (!services_.pickImage) {
        co_return;
    }
    QCoro::Task<std::optional<QByteArray>> picking = services_.pickImage(this);
    const std::optional<QByteArray> picked = co_await std::move(picking);
    if (!picked || !self || self->gone()) {
        co_return;
    }
    // No cropper on this platform: the file comes back as it went in.
    QCoro::Task<PickedFile> cropping = cropIfSupported(PickedFile::fromBytes(*picked, u"dice.jpg"_s));
    const PickedFile cropped = co_await std::move(cropping);
    if (!self || self->gone()) {
        co_return;
    }
    QByteArray bytes;
    try {
        // Squaring is done even after cropping, as the cropped file may be the unchanged original.
        // A picture that cannot be read or squared ends the upload without a message.
        bytes = squareFromCentre(cropped.readAsBytes());
    } catch (...) {
        co_return;
    }
    // Copied once, so the price shown in the preview is the one checked afterwards, even if the
    // catalogue is replaced meanwhile.
    const int cost = self->catalog_.uploadCostCredits;
    QCoro::Task<std::optional<QString>> preview =
        showDiceUploadPreviewSheet(self.data(), bytes, cost, self->services_.atlases);
    const std::optional<QString> name = co_await std::move(preview);
    // An empty optional means the preview was dismissed. An empty name is a valid answer and goes
    // on to the upload.
    if (!name || !self || self->gone() || self->generating()) {
        co_return;
    }
    QCoro::Task<bool> check = self->ensureCredits(cost);
    const bool paid = co_await std::move(check);
    if (!paid || !self || self->gone() || self->generating() || !self->services_.purchases) {
        co_return;
    }
    self->retrying_ = false;
    self->services_.purchases->upload(bytes, name->trimmed());
}

// Shows a ready-made set and lets the user take it from the sheet. The sheet is awaited separately
// from its creation for the same reason as in openDie.
QCoro::Task<> DiceThemeStudioScreen::openSet(DiceSet set) {
    QPointer<DiceThemeStudioScreen> self(this);
    SetSheetInputs inputs;
    inputs.set = set;
    inputs.inUse = ownsTheme(set.theme.id) && effectiveSelectedId() == set.theme.id;
    auto sheetOf = std::make_shared<QPointer<QWidget>>();
    // This lambda is itself a coroutine: its captures live in the closure, not in the coroutine's
    // frame, so the closure has to exist until the wait below is over.
    inputs.onTake = [self, set, sheetOf]() -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        QCoro::Task<bool> taking = self->takeSet(set);
        const bool taken = co_await std::move(taking);
        // The sheet closes only after a success; after a failure it stays open for another try.
        // The user may have closed it during the wait, hence the tests for the widget and for the
        // current route.
        if (taken && *sheetOf) {
            if (Route* route = Route::of(sheetOf->data());
                route && route->isCurrent() && route->navigator()) {
                route->navigator()->pop();
            }
        }
        co_return taken;
    };
    QCoro::Task<> sheet = showDiceSetSheet(this, std::move(inputs), services_.atlases);
    if (Navigator* navigator = Navigator::of(this)) {
        if (navigator->top() && navigator->top()->name() == u"dice-set"_s) {
            *sheetOf = navigator->top()->content();
        }
    }
    co_await std::move(sheet);
    if (self && !self->gone()) {
        self->presentPendingOutcome();
    }
}

// Returns true when the set was obtained or the user had it already, and false when nothing came
// of it. An owned set whose theme is present is merely selected. An owned set whose theme is
// missing is requested again without a credits check. A set not owned needs the credits first.
QCoro::Task<bool> DiceThemeStudioScreen::takeSet(DiceSet set) {
    QPointer<DiceThemeStudioScreen> self(this);
    if (buyingSetId_ || !services_.dice) {
        co_return false;
    }
    const bool hasTheme = ownsTheme(set.theme.id);
    if (set.owned && hasTheme) {
        select(set.theme.id);
        co_return true;
    }
    if (!set.owned) {
        QCoro::Task<bool> check = ensureCredits(set.costCredits);
        const bool paid = co_await std::move(check);
        if (!paid) {
            co_return false;
        }
    }
    // Another set may have been started during the credits check, so the one-purchase-at-a-time
    // rule is tested again before it is claimed below.
    if (!self || self->gone() || self->buyingSetId_) {
        co_return false;
    }
    // From here on, each way out that finds the page still there has to reset this id; while it is
    // set, takeSet refuses every further call.
    self->buyingSetId_ = set.id;
    self->rebuild();
    DiceService* dice = self->services_.dice;
    std::optional<DiceException> failure;
    try {
        QCoro::Task<DiceSetPurchase> buying = dice->buySet(set.id);
        const DiceSetPurchase bought = co_await std::move(buying);
        if (!self || self->gone()) {
            co_return false;
        }
        if (bought.theme) {
            // A set that cost nothing leaves the balance alone. If credits were spent but no new
            // balance came back, the balance is set to unknown instead of being worked out here.
            if (bought.creditsSpent >= 1 && self->services_.credits) {
                if (bought.newBalance) {
                    self->services_.credits->applyBalance(*bought.newBalance);
                } else {
                    self->services_.credits->setBalance(std::nullopt);
                }
            }
            self->catalog_ = self->catalog_.withTheme(*bought.theme);
            self->selectedId_ = bought.theme->id;
            self->rebuild();
            if (self->services_.purchases) {
                // The purchase controller is given its own catalogue, so it has to be told of the
                // new theme too.
                self->services_.purchases->setCatalog(self->catalog_);
            }
            showTopSuccessSnackBar(self.data(), AppLocalizations::of(self.data()).diceSetBought(set.name));
        } else {
            // The service says the set is the user's already: show what it holds now.
            QCoro::Task<DiceThemeCatalog> reloading = dice->getThemes();
            const DiceThemeCatalog fresh = co_await std::move(reloading);
            if (!self || self->gone()) {
                co_return false;
            }
            if (self->services_.purchases) {
                self->services_.purchases->setCatalog(fresh);
            }
            self->catalog_ = fresh;
            // Asked after catalog_ has been replaced, so the theme is selected only if the fresh
            // catalogue really brings it.
            if (self->ownsTheme(set.theme.id)) {
                self->selectedId_ = set.theme.id;
            }
        }
        self->buyingSetId_.reset();
        self->rebuild();
        co_return true;
    } catch (const DiceException& e) {
        failure = e;
    } catch (...) {
        // An unexpected exception is passed on, but the id is released first, as otherwise no set
        // could be taken for as long as the page lives.
        if (self) {
            self->buyingSetId_.reset();
            self->rebuild();
        }
        throw;
    }
    // Failures are handled out here because C++ does not allow co_await inside a catch block, and
    // the credits dialog below is awaited.
    if (!self || self->gone()) {
        co_return false;
    }
    const AppLocalizations& texts = AppLocalizations::of(self.data());
    if (failure->kind() == DiceErrorKind::insufficientCredits) {
        if (self->services_.insufficientCredits) {
            QCoro::Task<bool> dialog = self->services_.insufficientCredits(self.data(), set.costCredits);
            co_await std::move(dialog);
        }
    } else if (failure->kind() == DiceErrorKind::offline) {
        showTopErrorSnackBar(self.data(), texts.noInternetConnectionPleaseCheck());
    } else {
        showTopErrorSnackBar(self.data(), texts.diceSetBuyFailed());
    }
    // The id is held until the dialog has closed, so no second purchase can begin beneath it. The
    // page is tested again because that dialog was one more wait.
    if (self) {
        self->buyingSetId_.reset();
        self->rebuild();
    }
    co_return false;
}

}  // namespace zt
