/*
 * Runs the page on which a user or one character is given a new look. choices_ holds the saved
 * appearance beside the edited one; pick(), setBio() and setBannerShown() change the edited side,
 * and save() sends it after unowned items have been unlocked. Banner actions and the bubble switch
 * skip save() and go to the server at once. The services come in as pointers and callbacks,
 * several of which may be unset. Work that waits runs in coroutines, which look at a QPointer
 * after a co_await before they touch the page again, since it may have closed meanwhile.
 */
#include "features/cosmetics/presentation/customize_screen.h"

#include <QKeyEvent>
#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/app_lock/app_lock.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/errors/picture_exceptions.h"
#include "core/images/picture_picker.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/media_service.h"
#include "core/utils/animated_picture.h"
#include "core/utils/picked_file.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/picture_not_allowed_dialog.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/cosmetics/presentation/banner_framing_screen.h"
#include "features/profile/presentation/edit_profile_sheet.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// The generic case breaks out to the general message after the switch. With no default label, the
// compiler can warn when a new failure value has no case here.
QString failureText(const AppLocalizations& texts, AppearanceFailure failure) {
    switch (failure) {
        case AppearanceFailure::notOwned:
            return texts.cosmeticUnlockBeforeSaving();
        case AppearanceFailure::bioTooLong:
            return texts.bioTooLong(int(CustomizeScreen::kBioLimit));
        case AppearanceFailure::bioNotAllowed:
            return texts.bioNotAllowed();
        case AppearanceFailure::offline:
            return texts.networkErrorPleaseCheckYour();
        case AppearanceFailure::generic:
            break;
    }
    return texts.styleSaveFailed();
}

}  // namespace

// ---- Services ----

std::shared_ptr<CustomizeServices>& CustomizeServices::installed() {
    // Handed out by reference so that start-up code can assign it. Until that happens the pointer
    // is null and openCustomizeScreen() returns without showing a page.
    static std::shared_ptr<CustomizeServices> services;
    return services;
}

// The callbacks keep raw pointers to both blocs, so the blocs have to outlive the returned object
// and its copies. confirmUnlock, unlock and openShop stay unset here; the screen's constructor
// supplies defaults for the first two.
CustomizeServices CustomizeServices::forApp(locator::Locator& registry, AuthBloc& auth,
                                            CharacterBloc& characters) {
    CustomizeServices s;
    s.catalog = registry.find<CosmeticsCatalog>();
    s.shop = registry.find<CosmeticsShopService>();
    s.appearance = registry.find<AppearanceService>();
    s.characters = registry.find<CharacterRepository>();
    s.credits = registry.find<CreditsService>();
    s.media = registry.find<MediaService>();
    AuthBloc* bloc = &auth;
    s.user = [bloc] { return bloc->state().user; };
    // Passing context as the receiver ties the connection to its lifetime, and returning the
    // connection lets the screen cut it earlier.
    s.onUserChanged = [bloc](QObject* context, std::function<void()> changed) {
        return QObject::connect(bloc, &bloc::BlocBase::stateChanged, context, std::move(changed));
    };
    CharacterBloc* list = &characters;
    s.refreshCharacters = [list] { list->add(CharacterRefreshRequested{}); };
    s.pickPicture = [](QWidget* context) {
        return AppLock::trip([context] { return zt::pickPicture(context); });
    };
    // Without a discovery service visitNewItems stays empty, which the constructor tests before it
    // calls it.
    if (FeatureDiscoveryService* discovery = registry.find<FeatureDiscoveryService>()) {
        s.visitNewItems = [discovery] {
            return discovery->visitNewItems(FeatureDiscoveryService::customizePage());
        };
    }
    s.editProfile = [](QWidget* context) { return showEditProfileSheet(context); };
    s.pictureNotAllowed = [](QWidget* context) { return showPictureNotAllowedDialog(context); };
    s.insufficientCredits = [](QWidget* context, qint64 cost) {
        return showInsufficientCreditsDialog(context, cost);
    };
    return s;
}

// ---- Screen state ----

CustomizeScreen::CustomizeScreen(CustomizeServices services, std::optional<Character> character,
                                 std::optional<CosmeticKind> initialKind, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      character_(std::move(character)),
      choices_(character_.has_value()) {
    setObjectName(QStringLiteral("customize-screen"));
    // Defaults go in only where the caller left a callback empty, so a caller can put its own
    // dialogs in their place. From here on save() and unlockAll() call both without testing them.
    if (!services_.confirmUnlock) {
        services_.confirmUnlock = [](QWidget* context, QList<CosmeticItem> items, CosmeticPreview preview) {
            return confirmUnlockToSave(context, std::move(items), std::move(preview));
        };
    }
    if (!services_.unlock) {
        services_.unlock = [](QWidget* context, QList<CosmeticItem> items) {
            return unlockCosmetics(context, std::move(items));
        };
    }
    if (services_.visitNewItems) {
        newDots_ = services_.visitNewItems();
    }
    // Category 0 is kept away from the dereference below, as the table holds optionals. Opening
    // directly on another category counts as a visit to its kind.
    category_ = customizeCategoryOf(initialKind);
    if (category_ != 0) {
        visited_.insert(*kCustomizeCategories[size_t(category_)]);
    }
    // The page starts with what is at hand: the character's own style, or the user's appearance
    // already held by the service, or a default one. For a user with an id, loadMine() then
    // fetches the current state.
    ProfileAppearance saved;
    std::optional<QString> userId;
    if (character_) {
        saved = CustomizeChoices::fromCharacter(*character_);
    } else {
        if (services_.appearance != nullptr && services_.appearance->mine()) {
            saved = *services_.appearance->mine();
        }
        if (services_.user) {
            if (const std::optional<User> user = services_.user(); user && !user->id.isEmpty()) {
                userId = user->id;
            }
        }
    }
    adopt(saved);
    build();
    // Both signals are connected before refresh() starts, so a change it reports straight away
    // still reaches rebuild().
    if (services_.shop != nullptr) {
        connections_.append(
            connect(services_.shop, &CosmeticsShopService::ownedChanged, this, [this] { rebuild(); }));
        connections_.append(
            connect(services_.shop, &CosmeticsShopService::shopChanged, this, [this] { rebuild(); }));
        async::detach(services_.shop->refresh(), QStringLiteral("Customize"));
    }
    if (services_.onUserChanged) {
        connections_.append(services_.onUserChanged(this, [this] { rebuild(); }));
    }
    if (userId && services_.appearance != nullptr) {
        async::detach(loadMine(*userId), QStringLiteral("Customize"));
    }
}

// The connections are cut by hand because their lambdas capture this. QObject would drop them only
// in its own destructor, after the members of this class are gone, and a signal in between would
// call rebuild() on a half-destroyed page.
CustomizeScreen::~CustomizeScreen() {
    for (const QMetaObject::Connection& c : connections_) {
        disconnect(c);
    }
}

// Replaces the start appearance with the one read from the service. A failed read is not reported;
// the page goes on with what it has.
QCoro::Task<void> CustomizeScreen::loadMine(QString userId) {
    QPointer<CustomizeScreen> self(this);
    AppearanceService* appearance = services_.appearance;
    std::optional<ProfileAppearance> mine;
    // The count catches a save that dirty() can't show. If saves_ is 0 here and the user saves
    // while the read is under way, the choices are clean again but saves_ is 1, so the older
    // answer is dropped.
    const int savesBefore = saves_;
    try {
        mine = co_await appearance->loadMine(userId);
    } catch (...) {
        co_return;  // the start appearance stays
    }
    // A choice the user already changed is never overwritten, nor one saved since the read began.
    if (self && mine && !self->choices_.dirty() && self->saves_ == savesBefore) {
        self->adopt(*mine);
        self->stateChanged();
    }
}

// Replaces the edited side of choices_ as well as the saved one, which is how confirmLeave()
// discards changes. Where unsaved edits must survive, the code calls choices_.setSaved() instead.
// A missing catalogue is stood in for by an empty one.
void CustomizeScreen::adopt(const ProfileAppearance& appearance) {
    if (services_.catalog != nullptr) {
        choices_.adopt(appearance, *services_.catalog);
    } else {
        choices_.adopt(appearance, CosmeticsCatalog(QList<CosmeticItem>{}));
    }
}

// For a user, an empty or missing name gives way to the username, and the result is trimmed: name
// "" with username "kim " gives "kim". If nothing is left the answer is "?", so the preview has a
// text to show.
QString CustomizeScreen::name() const {
    if (character_) {
        return character_->name;
    }
    std::optional<QString> raw;
    if (services_.user) {
        if (const std::optional<User> user = services_.user()) {
            raw = user->name && !user->name->isEmpty() ? user->name : user->username;
        }
    }
    const QString clean = raw.value_or(QString()).trimmed();
    return clean.isEmpty() ? QStringLiteral("?") : clean;
}

QList<CosmeticItem> CustomizeScreen::itemsOf(CosmeticKind kind) const {
    if (services_.catalog == nullptr) {
        return {};
    }
    // With no shop service the view stays at its defaults. Otherwise it is filled anew on each
    // call, so the list follows the current offers and ownership without a cache to invalidate.
    CustomizeShopView view;
    if (services_.shop != nullptr) {
        CosmeticsShopService* shop = services_.shop;
        view.shop = shop->shop().shop;
        view.owned = shop->owned();
        view.offered = shop->offeredIds();
        view.priceOf = [shop](const QString& id) { return shop->priceOf(id); };
    }
    return customizeItemsOf(kind, *services_.catalog, view, choices_.chosen(kind), choices_.savedOf(kind));
}

// An index out of range or equal to the current one changes nothing and causes no rebuild.
// Categories that carry a kind are noted in visited_; one without a kind is shown but not noted.
void CustomizeScreen::setCategory(int index) {
    if (index < 0 || index >= int(kCustomizeCategories.size()) || index == category_) {
        return;
    }
    category_ = index;
    if (const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(index)]) {
        visited_.insert(*kind);
    }
    stateChanged();
}

// Applies a choice to the edited side only; nothing is bought or sent here. A null item stands for
// wearing nothing of that kind.
void CustomizeScreen::pick(CosmeticKind kind, std::optional<CosmeticItem> item) {
    // Read before choose() overwrites it. Picking the item already worn leaves before equal to the
    // new choice, so the earlier Pick and its time stay as they were.
    const std::optional<QString> before = choices_.chosen(kind);
    choices_.choose(kind, item ? std::optional<QString>(item->id) : std::nullopt);
    if (choices_.chosen(kind) != before) {
        picks_[int(kind)] = Pick{before, async::defaultClock().monotonicMs()};
    }
    // Only a real item that is not owned ends up in toBuy_; an owned item or a null one clears it.
    // Without a shop service ownership can't be shown, so an item counts as not owned.
    const bool owned = item && services_.shop != nullptr && services_.shop->isOwned(item->id);
    toBuy_ = item && !owned ? item : std::nullopt;
    stateChanged();
}

// Refused while a save runs, because the save ends by adopting the server's answer and would wipe
// out a switch made in the meantime. Refused during a banner action for the same field's sake.
void CustomizeScreen::setBannerShown(bool shown) {
    if (bannerBusy_ || saving_) {
        return;
    }
    choices_.setBannerHidden(!shown);
    stateChanged();
}

// Refreshes just the preview and the bars instead of going through stateChanged() as pick() does.
// The length is not cut here; a bio that is too long comes back from save() as a failure with its
// own text.
void CustomizeScreen::setBio(const QString& bio) {
    choices_.setBio(bio);
    Q_EMIT changed();
    rebuildPreview();
    rebuildBars();
}

// Serves both the single purchase and save(). The answer is true only if the unlock callback
// reported success; an exception counts as false, and so does a call made while another unlock is
// under way.
QCoro::Task<bool> CustomizeScreen::unlockAll(QList<CosmeticItem> items) {
    if (buying_) {
        co_return false;
    }
    QPointer<CustomizeScreen> self(this);
    buying_ = true;
    rebuildBars();
    bool ok = false;
    try {
        auto unlocking = services_.unlock(this, items);
        ok = co_await unlocking;
    } catch (...) {
        ok = false;
    }
    // The caller still gets the true result when the page has closed, but no member may be touched
    // any more.
    if (!self) {
        co_return ok;
    }
    if (ok) {
        toBuy_.reset();
    }
    buying_ = false;
    stateChanged();
    co_return ok;
}

// Uses unlockAll() with a list of one, so the buying_ guard covers single purchases as well.
QCoro::Task<bool> CustomizeScreen::buy(CosmeticItem item) {
    QList<CosmeticItem> items{item};
    auto unlocking = unlockAll(items);
    const bool ok = co_await unlocking;
    co_return ok;
}

// Runs in a fixed order: find worn items that are not owned, ask, unlock, then send. Declining or
// a failed unlock ends it before anything is sent, and the edits stay as they are.
QCoro::Task<void> CustomizeScreen::save() {
    if (saving_ || !choices_.dirty()) {
        co_return;
    }
    QPointer<CustomizeScreen> self(this);
    QList<CosmeticItem> unowned;
    // An id the catalogue doesn't know can't be offered for unlocking, so it is passed over. With
    // worn ids a, b and c, where a is owned and c is unknown, only b goes to the dialog.
    for (const QString& id : choices_.wornIds()) {
        if (services_.shop != nullptr && services_.shop->isOwned(id)) {
            continue;
        }
        if (services_.catalog != nullptr) {
            if (const std::optional<CosmeticItem> item = services_.catalog->byId(id)) {
                unowned.append(*item);
            }
        }
    }
    if (!unowned.isEmpty()) {
        auto confirming = services_.confirmUnlock(
            this, unowned,
            [self](const CosmeticItem& item) -> QWidget* { return self ? self->thumbnail(item) : nullptr; });
        const bool confirmed = co_await confirming;
        if (!self || !confirmed) {
            co_return;
        }
        auto unlocking = self->unlockAll(unowned);
        const bool unlocked = co_await unlocking;
        if (!self || !unlocked) {
            co_return;
        }
    }
    saving_ = true;
    // Counted before the request goes out, so a loadMine() already waiting drops its answer even
    // if it arrives before this save is done.
    ++saves_;
    stateChanged();
    const AppLocalizations& texts = AppLocalizations::of(this);
    try {
        // Both branches end with the server's answer as the new saved state, which leaves nothing
        // unsaved. A character goes through characterChanged() so that the character list is
        // refreshed too.
        if (character_) {
            auto updating =
                services_.characters->updateCharacterStyle(character_->id, choices_.characterChanges());
            const Character answer = co_await updating;
            if (self) {
                self->characterChanged(answer);
            }
        } else {
            auto updating = services_.appearance->updateMine(choices_.changes());
            const ProfileAppearance answer = co_await updating;
            if (self) {
                self->adopt(answer);
            }
        }
        if (self) {
            showTopSnackBar(self, texts.styleSaved());
        }
    } catch (const AppearanceException& e) {
        if (self) {
            showTopErrorSnackBar(self, failureText(texts, e.failure()));
        }
    } catch (...) {
        // The flag is cleared here as well because the rethrow skips the common ending below.
        // Without this the page would stay in its saving state and refuse further saves.
        if (self) {
            self->saving_ = false;
            self->stateChanged();
        }
        throw;  // the app's error handler
    }
    if (self) {
        self->saving_ = false;
        self->stateChanged();
    }
}

// Common ending for requests that return a character. character_ is replaced first, so later
// requests and name() work from the new data; then the list is told to refresh and the style is
// adopted.
void CustomizeScreen::characterChanged(const Character& character) {
    character_ = character;
    if (services_.refreshCharacters) {
        services_.refreshCharacters();
    }
    adopt(CustomizeChoices::fromCharacter(character));
}

// Applies to the user's own appearance, so it does nothing on a character's page. The switch is
// sent at once in an update with this one field set; other unsaved choices are not sent with it.
QCoro::Task<void> CustomizeScreen::setBubbleOnCharacters(bool value) {
    if (character_ || bubbleBusy_ || services_.appearance == nullptr) {
        co_return;
    }
    QPointer<CustomizeScreen> self(this);
    bubbleBusy_ = true;
    stateChanged();
    try {
        AppearanceUpdate update;
        update.bubbleOnCharacters = value;
        auto updating = services_.appearance->updateMine(update);
        const ProfileAppearance answer = co_await updating;
        if (self) {
            // Takes over the banner and the switch from the answer and leaves the other saved
            // fields alone. Calling adopt() here would throw away choices the user has not saved
            // yet. After a failure nothing is taken over, so the page falls back to the old value.
            ProfileAppearance saved = self->choices_.withBanner(answer);
            saved.bubbleOnCharacters = answer.bubbleOnCharacters;
            self->choices_.setSaved(saved);
        }
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
    if (self) {
        self->bubbleBusy_ = false;
        self->stateChanged();
    }
}

// ---- Banner actions ----

QCoro::Task<bool> CustomizeScreen::bannerAction(std::function<QCoro::Task<void>()> action,
                                                std::function<void()> refused) {
    // Common frame for uploading, moving and removing a banner: marks the page busy, runs the
    // action and turns exceptions into messages. It does not test bannerBusy_ itself;
    // changeBanner(), repositionBanner() and removeBanner() do so before they start.
    QPointer<CustomizeScreen> self(this);
    bannerBusy_ = true;
    stateChanged();
    bool ok = false;
    enum class Failure { none, refused, credits, other } failure = Failure::none;
    try {
        // action is a by-value parameter and lives in this coroutine's frame. Its captures
        // therefore last until the awaited task ends, which they must, as the task is itself a
        // lambda coroutine that reads them after its own waits.
        auto running = action();
        co_await running;
        ok = true;
    } catch (const PictureNotAllowedException&) {
        failure = Failure::refused;
    } catch (const AnimatedPictureCreditsException&) {
        failure = Failure::credits;
    } catch (...) {
        failure = Failure::other;
    }
    if (!self) {
        co_return ok;  // results after the page closed are dropped without messages
    }
    // The catch blocks merely note the failure so that the busy state is cleared before a dialog
    // or snack bar appears.
    self->bannerBusy_ = false;
    self->stateChanged();
    switch (failure) {
        case Failure::refused:
            // A caller that passes refused takes over the message. frameNewBanner() does so to
            // hold the dialog back until its framing page has closed.
            if (refused) {
                refused();
            } else if (self->services_.pictureNotAllowed) {
                async::detach(self->services_.pictureNotAllowed(self), QStringLiteral("Customize"));
            }
            break;
        case Failure::credits:
            if (self->services_.insufficientCredits && self->services_.catalog != nullptr) {
                // The page and the cost are passed as parameters, not captured. The lambda object
                // is a temporary that dies with this statement while the coroutine may still be
                // waiting; parameters are kept in the coroutine's own frame, captures are not.
                async::detach(
                    [](QPointer<CustomizeScreen> s, qint64 cost) -> QCoro::Task<void> {
                        if (s) {
                            co_await s->services_.insufficientCredits(s, cost);
                        }
                    }(self, self->services_.catalog->animatedPictureCredits()),
                    QStringLiteral("Customize"));
            }
            break;
        case Failure::other:
            showTopErrorSnackBar(self, AppLocalizations::of(self).bannerUploadFailed());
            break;
        case Failure::none:
            break;
    }
    co_return ok;
}

QCoro::Task<bool> CustomizeScreen::uploadBanner(PickedFile file, std::optional<BannerFraming> framing,
                                                std::function<void()> refused) {
    // Shows the picked picture in the preview while it is being sent, then replaces it with the
    // saved banner. The result is that of bannerAction(): true only if the upload went through.
    QPointer<CustomizeScreen> self(this);
    QImage local;
    try {
        // A picture that can't be read or decoded here leaves a null image. That affects the local
        // preview only; the file is still uploaded.
        local = QImage::fromData(file.readAsBytes());
    } catch (...) {
    }
    pendingBanner_ = Pending{framing, local};
    rebuildPreview();
    std::function<QCoro::Task<void>()> upload = [self, file, framing, local]() -> QCoro::Task<void> {
        if (!self) {
            co_return;
        }
        if (self->character_) {
            auto uploading =
                self->services_.characters->uploadCharacterBanner(self->character_->id, file, framing);
            const Character answer = co_await uploading;
            if (self) {
                self->characterChanged(answer);
            }
        } else {
            auto uploading = self->services_.appearance->uploadBanner(file, framing);
            const ProfileAppearance answer = co_await uploading;
            if (self) {
                // Just the banner becomes part of the saved state, so the user's other unsaved
                // choices survive the upload.
                self->choices_.setSaved(self->choices_.withBanner(answer));
            }
        }
        // Reached only when the upload did not throw. The decoded picture is stored together with
        // the address it has now received, so the two can be matched later.
        if (self && self->choices_.saved().bannerUrl) {
            self->uploadedBanner_ = Uploaded{local, *self->choices_.saved().bannerUrl};
        }
    };
    auto acting = bannerAction(std::move(upload), std::move(refused));
    const bool ok = co_await acting;
    if (self) {
        // Dropped after success and failure alike; after a failure the preview goes back to the
        // saved banner.
        self->pendingBanner_.reset();
        self->stateChanged();
    }
    co_return ok;
}

// A still picture is uploaded at once without a framing. An animated one goes through the framing
// page first, because it costs credits and the user has to confirm the price.
QCoro::Task<void> CustomizeScreen::changeBanner() {
    if (bannerBusy_ || !services_.pickPicture) {
        co_return;
    }
    QPointer<CustomizeScreen> self(this);
    auto picking = services_.pickPicture(this);
    std::optional<PickedFile> file = co_await picking;
    if (!self || !file) {
        co_return;
    }
    const InspectedPicture inspected = co_await inspectPicture(*file);
    if (!self) {
        co_return;
    }
    // The type found by inspection wins over the one the file claims. If neither is known, a still
    // picture is sent as image/jpeg, while an animated one keeps an unknown type.
    std::optional<QString> type = inspected.mimeType ? inspected.mimeType : file->mimeType();
    if (!type && !inspected.animated) {
        type = QStringLiteral("image/jpeg");
    }
    PickedFile typed = file->withMimeType(type);
    if (inspected.animated) {
        co_await self->frameNewBanner(typed);
    } else {
        auto uploading = self->uploadBanner(typed, std::nullopt, std::function<void()>());
        co_await uploading;
    }
}

// Opens the framing page for an animated picture and waits until it is finished. The upload itself
// happens inside onConfirm, while that page is still showing.
QCoro::Task<void> CustomizeScreen::frameNewBanner(PickedFile file) {
    QPointer<CustomizeScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int cost = services_.catalog != nullptr ? services_.catalog->animatedPictureCredits()
                                                  : CosmeticsCatalog::kDefaultAnimatedPictureCredits;
    // Shared because two parties use it: the callback sets it during the upload, and this
    // coroutine reads it once the framing page is done. A plain local captured by reference would
    // dangle if one of them ended first.
    auto wasRefused = std::make_shared<bool>(false);
    BannerFramingScreen::Options options;
    try {
        options.image = QImage::fromData(file.readAsBytes());
    } catch (...) {
    }
    // The framing page can outlive this one; then the bare banner is handed back without a card
    // around it.
    options.cardBuilder = [self](QWidget* banner) -> QWidget* {
        return self ? self->card(banner, false) : banner;
    };
    options.confirmLabel = texts.animatedPictureUse(cost);
    options.note = texts.animatedBannerCost(cost);
    options.busyNote = texts.bannerUploading();
    options.onConfirm = [self, file, cost, wasRefused](BannerFraming framing) -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        CreditsService* credits = self->services_.credits;
        // Asks for credits before the upload when the balance is known to be too low: a balance of
        // 30 against a cost of 50 opens the dialog. An unknown balance goes straight on, and a
        // refusal by the server is then handled in bannerAction().
        if (credits != nullptr && credits->balance() && *credits->balance() < cost) {
            bool bought = false;
            if (self->services_.insufficientCredits) {
                auto asking = self->services_.insufficientCredits(self, cost);
                bought = co_await asking;
            }
            if (!self || !bought) {
                co_return false;  // nothing uploaded; the framing screen stays open
            }
        }
        std::function<void()> refused = [wasRefused] { *wasRefused = true; };
        auto uploading = self->uploadBanner(file, framing, std::move(refused));
        const bool ok = co_await uploading;
        // A refused picture also answers true, since trying the same file again would not help and
        // the page should close. Other failures answer false, so the page stays open for another
        // try.
        co_return ok || *wasRefused;
    };
    auto framing = BannerFramingScreen::open(this, std::move(options));
    co_await framing;
    if (self && *wasRefused && self->services_.pictureNotAllowed) {
        co_await self->services_.pictureNotAllowed(self);
    }
}

// Moves the banner that is already saved, so it needs a saved address. No file is sent and no cost
// is asked for.
QCoro::Task<void> CustomizeScreen::repositionBanner() {
    if (bannerBusy_ || !choices_.saved().bannerUrl) {
        co_return;
    }
    QPointer<CustomizeScreen> self(this);
    BannerFramingScreen::Options options;
    options.url = choices_.saved().bannerUrl;
    // Fetched wide enough to frame it sharply at any zoom the page starts at.
    options.fetchWidth = 680;
    options.cardBuilder = [self](QWidget* banner) -> QWidget* {
        return self ? self->card(banner, false) : banner;
    };
    options.confirmLabel = AppLocalizations::of(this).save();
    // Starts from the saved framing, or from a default one if the banner was saved without any.
    options.initial = choices_.saved().bannerFraming.value_or(BannerFraming{});
    options.onConfirm = [self](BannerFraming framing) -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        std::function<QCoro::Task<void>()> move = [self, framing]() -> QCoro::Task<void> {
            if (!self) {
                co_return;
            }
            if (self->character_) {
                // The update carries the framing alone, in both branches, so unsaved choices are
                // not sent by moving the banner.
                CharacterStyleChange change;
                change.bannerFraming = framing;
                auto updating =
                    self->services_.characters->updateCharacterStyle(self->character_->id, change);
                const Character answer = co_await updating;
                if (self) {
                    self->characterChanged(answer);
                }
            } else {
                AppearanceUpdate update;
                update.bannerFraming = framing;
                auto updating = self->services_.appearance->updateMine(update);
                const ProfileAppearance answer = co_await updating;
                if (self) {
                    self->choices_.setSaved(self->choices_.withBanner(answer));
                }
            }
        };
        auto acting = self->bannerAction(std::move(move), std::function<void()>());
        const bool ok = co_await acting;
        co_return ok;
    };
    auto framing = BannerFramingScreen::open(this, std::move(options));
    co_await framing;
}

// Removes the saved banner at once, without waiting for save().
QCoro::Task<void> CustomizeScreen::removeBanner() {
    if (bannerBusy_) {
        co_return;
    }
    QPointer<CustomizeScreen> self(this);
    std::function<QCoro::Task<void>()> clear = [self]() -> QCoro::Task<void> {
        if (!self) {
            co_return;
        }
        if (self->character_) {
            auto clearing = self->services_.characters->clearCharacterBanner(self->character_->id);
            const Character answer = co_await clearing;
            if (self) {
                self->characterChanged(answer);
            }
        } else {
            auto clearing = self->services_.appearance->clearBanner();
            co_await clearing;
            if (self) {
                // Unlike the other requests, the result of clearBanner() is not used, so the two
                // banner fields are emptied here by hand. setSaved() leaves the unsaved choices in
                // place.
                ProfileAppearance saved = self->choices_.saved();
                saved.bannerUrl.reset();
                saved.bannerFraming.reset();
                self->choices_.setSaved(saved);
            }
        }
    };
    auto acting = bannerAction(std::move(clear), std::function<void()>());
    co_await acting;
}

// ---- Leaving and the shop ----

QCoro::Task<bool> CustomizeScreen::confirmLeave() {
    // True means the page may close. With nothing unsaved that is answered without a dialog.
    if (!choices_.dirty()) {
        co_return true;
    }
    QPointer<CustomizeScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The texts are copied into strings that the dialog builder captures by value, so it does not
    // depend on this coroutine's locals.
    const QString title = texts.unsavedChangesTitle();
    const QString keep = texts.keepEditing();
    const QString discardLabel = texts.discardChanges();
    async::SharedResult<QVariant> asked = showAppDialog(this, [title, keep, discardLabel] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("customize-discard-dialog"));
        dialog->setTitle(title);
        dialog->addAction(keep, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
        dialog->addAction(discardLabel, AppAlertDialog::Action::filled,
                          [dialog] { closeRoute(dialog, true); });
        return dialog;
    });
    const QVariant answer = co_await asked;
    // Dismissing the dialog counts as keeping on.
    const bool discard = answer.isValid() && answer.toBool();
    if (!self || !discard) {
        co_return false;
    }
    // Puts the saved appearance back as the edited one, so the discarded changes are gone even if
    // the page stays up.
    self->adopt(self->choices_.saved());
    self->stateChanged();
    co_return true;
}

void CustomizeScreen::openShop(CosmeticKind kind) {
    Analytics::shopOpened(QStringLiteral("customize"));
    // Where the shop leads is up to whoever supplied the callback; forApp() leaves it unset.
    if (services_.openShop) {
        services_.openShop(this, kind);
    }
}

// Escape is taken here only when there are unsaved changes. Accepting the event keeps it from
// travelling on to parent widgets, which could close the page before the question is answered.
// Other keys, and Escape on a clean page, go to the base class.
void CustomizeScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && choices_.dirty()) {
        event->accept();
        QPointer<CustomizeScreen> self(this);
        // The page is a parameter for the same reason as in bannerAction(): the lambda is gone
        // after this statement, but the coroutine waits for the dialog.
        async::detach(
            [](QPointer<CustomizeScreen> s) -> QCoro::Task<void> {
                if (!s) {
                    co_return;
                }
                const bool leave = co_await s->confirmLeave();
                // The page may have closed while the question was open, so it is tested again
                // before its navigator is looked up.
                if (s && leave) {
                    if (Navigator* navigator = Navigator::of(s)) {
                        navigator->pop();
                    }
                }
            }(self),
            QStringLiteral("Customize"));
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> openCustomizeScreen(QWidget* context, std::optional<Character> character,
                                      std::optional<CosmeticKind> initialKind) {
    std::shared_ptr<CustomizeServices> services = CustomizeServices::installed();
    if (!services) {
        co_return;
    }
    // The page is built in a callback, by which time the asking widget may be gone; the QPointer
    // then gives a null parent instead of a dangling one. Capturing the shared pointer keeps the
    // services alive until the page has copied them.
    QPointer<QWidget> from(context);
    async::SharedResult<QVariant> shown = NavigatorUtils::pushPage(
        context, CustomizeScreen::kRouteName, [services, from, character, initialKind] {
            // Made under the asking widget for its texts; the route takes it over.
            return new CustomizeScreen(*services, character, initialKind, from.data());
        });
    co_await shown;
}

}  // namespace zt
