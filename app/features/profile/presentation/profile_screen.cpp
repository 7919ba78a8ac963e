/*
 * Builds the profile tab, a card about the user next to or above a column of credits, settings and
 * account buttons, and keeps it in step with the services passed in. Content is made once a
 * localization scope is in reach; after that the update methods write changes into standing
 * widgets, rebuildSettings refills the settings card, and rebuildPage replaces everything but the
 * title bar and the card when language or palette changes. arrange moves the card and the rest
 * between one and two columns. Coroutines that touch the screen after a wait first check alive_,
 * which the destructor sets to false.
 */
#include "features/profile/presentation/profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/app_icon/app_icon_service.h"
#include "core/auth/email_rules.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/images/protected_media.h"
#include "core/layout/content_box.h"
#include "core/layout/refreshable_column.h"
#include "core/layout/window_class.h"
#include "core/locale/locale_cubit.h"
#include "core/services/auth/auth_service.h"
#include "core/services/credits_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/chat/voice/voice_input_devices.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/profile/data/profile_service.h"
#include "features/profile/presentation/account_dialogs.h"
#include "features/profile/presentation/more_settings_screen.h"
#include "features/profile/presentation/my_profile_card.h"
#include "features/profile/presentation/profile_destinations.h"
#include "features/profile/presentation/settings_tiles.h"
#include "features/themes/presentation/theme_preview_card.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/locale_codes.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

constexpr int kInset = 16;

// The credits card's leading mark: a diamond on a rounded square of the primary container colour.
class DiamondMark : public QWidget {
public:
    explicit DiamondMark(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Colours and corner radius are looked up at each paint, so after a theme change a repaint
        // is enough. The glyph is centred in the 44-pixel square: 10 + 24 + 10.
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.primaryContainer);
        const qreal r = tokens.borderRadius(12);
        painter.drawRoundedRect(QRectF(rect()), r, r);
        paintGlyph(painter, Glyph::diamond, QRectF(10, 10, 24, 24), tokens.colors.onPrimaryContainer);
    }
};

// Plain text format keeps markup in a string from being interpreted. With pixels at 0 the label
// keeps the font size it already has, whereas the weight is set either way.
QLabel* plainLabel(const QString& text, QWidget* parent, const QColor& colour, int pixels = 0,
                   bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    followRole(label, QPalette::WindowText, colour);
    QFont f = label->font();
    if (pixels > 0) {
        f.setPixelSize(pixels);
    }
    f.setBold(bold);
    label->setFont(f);
    return label;
}

}  // namespace

// The result holds raw pointers, and its callbacks keep the address of auth. The bloc and the
// services found here therefore have to outlive the struct and its copies.
ProfileScreenServices ProfileScreenServices::fromLocator(AuthBloc& auth, LocaleCubit* locale) {
    ProfileScreenServices s;
    s.auth = &auth;
    s.credits = locator::find<CreditsService>();
    s.appearances = locator::find<AppearanceService>();
    s.shop = locator::find<CosmeticsShopService>();
    s.catalog = locator::find<CosmeticsCatalog>();
    s.theme = locator::find<ThemeCubit>();
    s.locale = locale;
    s.discovery = locator::find<FeatureDiscoveryService>();
    s.contentFilter = locator::find<ContentFilterService>();
    s.appIcon = locator::find<AppIconService>();
    AuthBloc* holder = &auth;
    s.refreshUser = [holder] { holder->add(AuthUserRefreshRequested{}); };
    s.signOut = [holder](QWidget* context) { showSignOutDialog(context, *holder); };
    s.deleteAccount = [holder](QWidget* context) { showDeleteAccountDialog(context, *holder); };
    // With no ProfileService registered, setPassword stays an empty function, and so does
    // markPasswordSet below without an AuthService.
    if (auto* profile = locator::find<ProfileService>()) {
        s.setPassword = [profile](QString password) { return profile->setPassword(std::move(password)); };
    }
    if (auto* accounts = locator::find<AuthService>()) {
        // This lambda is itself a coroutine, and its capture lives in the closure, not in the
        // coroutine's frame. The pointer is read before the first suspension; a use added after
        // the wait would need the closure to be still alive.
        s.markPasswordSet = [accounts]() -> QCoro::Task<void> {
            // Only a social sign-in keeps its own record of whether a password exists.
            if (accounts->isSocialSignInUser()) {
                co_await accounts->updateSocialUserPasswordSet();
            }
        };
    }
    // Falls back to an empty string, which openCommunity treats as having no link.
    s.communityInviteUrl = dotenv::env().get(QStringLiteral("COMMUNITY_INVITE_URL"), QString());
    return s;
}

const CosmeticsShop& ProfileScreen::noShop() {
    // Static, so the reference that shopState() passes on stays valid after the call.
    static const CosmeticsShop shop{};
    return shop;
}

QString ProfileScreen::languageName(const QString& code) {
    // Languages are named in their own tongue, so these names do not go through the catalogue. The
    // match is exact and an unlisted code comes back as it is: "de" gives "Deutsch", "nl" gives
    // "nl". Callers with a regional code have to reduce it first, as updateLanguage does.
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
    };
    for (const auto& [known, name] : names) {
        if (known == code) {
            return name;
        }
    }
    return code;
}

ProfileScreen::ProfileScreen(ProfileScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("profile-screen"));
    // Without a scope of its own the card's border stepped on a ticker of its own at the display's
    // rate, twice the pace of the same border anywhere else, each step drawn ahead and repainted.
    clockScope_ = new CosmeticClockScope(this);
    // Defaults fill in just the functions the caller left empty. This one captures the two service
    // pointers and not the screen, so a copy of it does not depend on the screen. Because it is
    // set here, go() and goThenReloadBalance() can call it unchecked.
    if (!services_.open) {
        LocaleCubit* locale = services_.locale;
        AppIconService* icons = services_.appIcon;
        services_.open = [locale, icons](QWidget* context, ProfileDestination where) {
            return openProfileDestination(context, where, locale, icons);
        };
    }
    if (!services_.showOwnProfile) {
        services_.showOwnProfile = [](QWidget* context, QString name, std::optional<QString> picture,
                                      QString id) {
            return showUserProfile(context, std::move(name), std::move(picture), std::move(id));
        };
    }
    if (!services_.launcher) {
        services_.launcher = externalBrowserLauncher();
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("profile-app-bar"));
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(16, 12, 16, 12);
    title_ = new QLabel(bar_);
    title_->setObjectName(QStringLiteral("profile-title"));
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    barRow->addWidget(title_, 1);
    outer->addWidget(bar_);

    // The listener brings later changes, while the present user is read straight from the state.
    // Assigning user_ directly is enough at this point, as no content exists yet that setUser
    // would have to update.
    if (services_.auth) {
        services_.auth->listen(this, [this](const AuthState& state) { setUser(state.user); });
        user_ = services_.auth->state().user;
    }
    if (services_.appearances) {
        connect(services_.appearances, &AppearanceService::mineChanged, this, &ProfileScreen::updateCard);
    }
    if (services_.shop) {
        connect(services_.shop, &CosmeticsShopService::shopChanged, this, &ProfileScreen::updateCard);
    }
    if (services_.theme) {
        services_.theme->listen(this, [this](const ThemeState&) { updateTheme(); });
    }
    if (services_.discovery) {
        connect(services_.discovery, &FeatureDiscoveryService::changed, this, &ProfileScreen::updateTheme);
    }
    if (services_.locale) {
        services_.locale->listen(this, [this](const LocaleState&) { updateLanguage(); });
    }
    if (services_.contentFilter) {
        connect(services_.contentFilter, &ContentFilterService::changed, this, &ProfileScreen::updateFilter);
    }
    // Whether the icon row exists at all depends on the service's state, so a change there refills
    // the settings card instead of altering one row.
    if (services_.appIcon) {
        connect(services_.appIcon, &AppIconService::changed, this, &ProfileScreen::rebuildSettings);
    }
    connect(aiFeaturesListenable(), &AiFeaturesChanges::changed, this, &ProfileScreen::updateCredits);
    if (services_.credits) {
        connect(&services_.credits->balanceNotifier(), &BalanceNotifier::valueChanged, this,
                &ProfileScreen::onBalanceChanged);
    }
    // Comes last, since building reads user_ and services_. If no localization scope is in reach
    // yet, this does nothing, and followLanguage tries again on a parent change or on show.
    ensureBuilt();
}

void ProfileScreen::ensureBuilt() {
    // The texts come from the window's catalogue: a screen made before it stands in a window (the
    // tab screens are) builds its content once it does.
    if (built_ || !LocalizationScope::nearest(this)) {
        return;
    }
    // Set before the content is made: updateCard, rebuildSettings and updateCredits return at once
    // while it is false, and the page would stay empty.
    built_ = true;
    builtLanguage_ = AppLocalizations::of(this).localeName();
    title_->setText(AppLocalizations::of(this).profile());
    paintTitle();
    card_ = new MyProfileCard(services_.catalog, this);
    // Creates settings_ and the credit labels, so it has to run before rebuildSettings and
    // updateCredits, which write into them. arrange() ends the sequence because it needs both
    // card_ and rest_.
    buildRest();
    updateCard();
    rebuildSettings();
    updateCredits();
    arrange();
}

// Waiting coroutines hold their own shared pointer to this flag. One that resumes after the screen
// is gone can still read it, finds false, and leaves the members alone.
ProfileScreen::~ProfileScreen() {
    *alive_ = false;
}

void ProfileScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        // A new parent can bring a different localization scope, or the first one, within reach.
        followLanguage();
    } else if (event->type() == QEvent::PaletteChange && built_) {
        // A new theme (picked from this very tab, most often): the page's texts and buttons were
        // coloured when they were made, so they are made again in the theme's colours.
        paintTitle();
        rebuildPage();
    }
}

void ProfileScreen::paintTitle() {
    followRole(title_, QPalette::WindowText, zt(this).colors.ink);
}

void ProfileScreen::followLanguage() {
    // Runs on each show and each parent change. The unique connection keeps retranslate from being
    // called several times for one language change, and it relies on the slot being a member
    // function, not a lambda.
    if (LocalizationScope* scope = LocalizationScope::nearest(this)) {
        connect(scope, &LocalizationScope::changed, this, &ProfileScreen::retranslate, Qt::UniqueConnection);
    }
    if (!built_) {
        // Catches a language that changed while the screen was not connected to the scope, for
        // instance before it was moved under its present window. When the language is the same,
        // nothing is rebuilt.
        ensureBuilt();
    } else if (AppLocalizations::of(this).localeName() != builtLanguage_) {
        retranslate();
    }
}

void ProfileScreen::retranslate() {
    if (!built_) {
        ensureBuilt();
        return;
    }
    builtLanguage_ = AppLocalizations::of(this).localeName();
    title_->setText(AppLocalizations::of(this).profile());
    // Every text of the page is built from the catalogue: build the page again in the new language.
    rebuildPage();
}

// Replaces rest_ and everything in it. The card is kept and just receives new inputs. buildRest
// points rest_, settings_ and the credit labels at new widgets, which is why the old page is held
// in a local for its removal.
void ProfileScreen::rebuildPage() {
    QWidget* old = rest_;
    // Out of the arrangement first: the arrangement goes with what it alone owns.
    old->hide();
    old->setParent(this);
    buildRest();
    rebuildSettings();
    updateCredits();
    updateCard();
    // The width class has not changed, so arrange() would return early; clearing the flag makes it
    // build a new body around the new rest_.
    arranged_ = false;
    arrange();
    // Deferred, because a signal from a widget inside the old page may still be on the call stack.
    old->deleteLater();
}

void ProfileScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followLanguage();
    // The balance and the icon state are loaded on the first show alone. Later shows stop here,
    // after the language check.
    if (started_) {
        return;
    }
    started_ = true;
    async::detach(loadCreditBalance(), QStringLiteral("Profile"));
    if (services_.appIcon) {
        async::detach(services_.appIcon->load(), QStringLiteral("Profile"));
    }
}

void ProfileScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Work is done just when the width crosses the border between the two arrangements; resizing
    // within one of them is left to the layouts.
    if (built_ && isLargeLayout(this) != large_) {
        arrange();
    }
}

// Builds the body for the current width class, or returns if it already stands. Wide: the card
// scrolls in a column of fixed width beside the refreshable rest. Narrow: both share one
// refreshable column.
void ProfileScreen::arrange() {
    const bool large = isLargeLayout(this);
    if (arranged_ && large == large_) {
        return;
    }
    arranged_ = true;
    large_ = large;
    // The card and the rest move into the new arrangement; the old one goes with what it alone owned.
    card_->setParent(this);
    // Reparenting also takes both widgets out of the old body's layouts. Left inside, they would
    // be deleted together with body_ a few lines below.
    rest_->setParent(this);
    if (body_) {
        layout()->removeWidget(body_);
        delete body_;
        body_ = nullptr;
    }
    // The scroll area was part of the deleted body. It stays null in the narrow arrangement, where
    // the card scrolls with the rest; refresh_ gets a new value in both branches.
    cardScroll_ = nullptr;
    // A plain lambda that hands on the task of refresh(), not a coroutine, so the running refresh
    // does not depend on this closure staying alive.
    const auto onRefresh = [this]() -> QCoro::Task<> { return refresh(); };
    if (large_) {
        auto* row = new QWidget;
        auto* columns = new QHBoxLayout(row);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(8);
        cardScroll_ = new QScrollArea(row);
        cardScroll_->setObjectName(QStringLiteral("profile-card-scroll"));
        cardScroll_->setFrameShape(QFrame::NoFrame);
        cardScroll_->setWidgetResizable(true);
        cardScroll_->setFixedWidth(int(kCardColumn));
        cardScroll_->viewport()->setAutoFillBackground(false);
        auto* cardPage = new QWidget;
        cardPage->setAutoFillBackground(false);
        auto* cardColumn = new QVBoxLayout(cardPage);
        // No margin on the right: the 8 pixels of spacing between the two columns already separate
        // the card from the rest.
        cardColumn->setContentsMargins(kInset, kInset, 0, kInset);
        cardColumn->addWidget(card_);
        cardColumn->addStretch(1);
        cardScroll_->setWidget(cardPage);
        columns->addWidget(cardScroll_);
        refresh_ = new RefreshableColumn(onRefresh, row);
        refresh_->setObjectName(QStringLiteral("profile-refresh"));
        refresh_->addWidget(rest_);
        columns->addWidget(refresh_, 1);
        body_ = new ContentBox(kLargeCap, row, this);
    } else {
        refresh_ = new RefreshableColumn(onRefresh);
        refresh_->setObjectName(QStringLiteral("profile-refresh"));
        // The column ends in its own stretch: the gap goes before it, so a tall window's spare height
        // gathers under the rest instead of splitting between the card and the credits.
        refresh_->addWidget(card_);
        refresh_->column()->insertSpacing(refresh_->column()->count() - 1, 24);
        refresh_->addWidget(rest_);
        body_ = new ContentBox(kCompactCap, refresh_, this);
    }
    // Qt hides a widget when setParent is called on it, so both have to be shown again after the
    // move.
    card_->show();
    rest_->show();
    // The constructor installed a QVBoxLayout on this widget, which makes the cast valid;
    // addWidget with a stretch factor is not available on plain QLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
    // The scroll area and the refresh column are new objects after each rearrangement, so they
    // have to be handed to the clock scope again.
    clockScope_->track(cardScroll_);
    clockScope_->track(refresh_);
}

QWidget* ProfileScreen::buildCreditsCard() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    auto* card = new SettingsCard(rest_);
    card->setObjectName(QStringLiteral("profile-credits-card"));
    auto* row = new QWidget(card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kInset, 12, kInset, 12);
    line->setSpacing(14);
    line->addWidget(new DiamondMark(row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(followMadeText(plainLabel(l10n.creditsTitle(), row, tokens.colors.ink, 16, true),
                                    &AppLocalizations::creditsTitle));
    // Made empty here, like the balance below. updateCredits writes both texts, so whoever calls
    // buildRest has to call it afterwards.
    creditsSubtitle_ = plainLabel(QString(), row, tokens.colors.inkMuted, 12);
    creditsSubtitle_->setWordWrap(true);
    texts->addWidget(creditsSubtitle_);
    line->addLayout(texts, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(4);
    // The spinner and the number share this place. updateCredits shows one and hides the other
    // according to loading_.
    balanceSpinner_ = new ProgressSpinner(20, 2, std::nullopt, row);
    balanceSpinner_->setObjectName(QStringLiteral("profile-balance-spinner"));
    end->addWidget(balanceSpinner_, 0, Qt::AlignHCenter);
    balance_ = plainLabel(QString(), row, tokens.colors.primary, 22, true);
    balance_->setObjectName(QStringLiteral("profile-balance"));
    balance_->setAlignment(Qt::AlignCenter);
    end->addWidget(balance_, 0, Qt::AlignHCenter);
    auto* buy = new QPushButton(row);
    followText(buy, &AppLocalizations::buy);
    buy->setObjectName(QStringLiteral("profile-buy"));
    buy->setProperty(ZtStyle::kButtonKind, QStringLiteral("tonal"));
    buy->setCursor(Qt::PointingHandCursor);
    connect(buy, &QPushButton::clicked, this, [this] {
        async::detach(goThenReloadBalance(ProfileDestination::purchaseCredits), QStringLiteral("Profile"));
    });
    end->addWidget(buy, 0, Qt::AlignHCenter);
    line->addLayout(end);
    card->addRow(row);
    return card;
}

void ProfileScreen::buildRest() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    // Assigned before anything else, because buildCreditsCard and the buttons below take rest_ as
    // their parent.
    rest_ = new QWidget(this);
    rest_->setObjectName(QStringLiteral("profile-rest"));
    auto* column = new QVBoxLayout(rest_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildCreditsCard());
    // The rewarded-ad button stands here only where rewarded ads run; this build has none.
    column->addSpacing(12);
    auto* earn =
        new QPushButton(glyphIcon(Glyph::gift, tokens.colors.primary, 18), l10n.earnFreeCredits(), rest_);
    setThemedIcon(earn, Glyph::gift, &ThemeColors::primary, 18);
    earn->setObjectName(QStringLiteral("profile-earn-credits"));
    earn->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    earn->setMinimumHeight(44);
    earn->setCursor(Qt::PointingHandCursor);
    connect(earn, &QPushButton::clicked, this, [this] {
        async::detach(goThenReloadBalance(ProfileDestination::earnCredits), QStringLiteral("Profile"));
    });
    column->addWidget(earn);
    column->addSpacing(16);
    // Stays empty until rebuildSettings fills it. The rows are made separately so that they can be
    // replaced without touching the buttons around them.
    settings_ = new SettingsCard(rest_);
    settings_->setObjectName(QStringLiteral("profile-settings-card"));
    column->addWidget(settings_);
    column->addSpacing(24);

    auto* signOut =
        new QPushButton(glyphIcon(Glyph::logout, tokens.colors.onDanger, 18), l10n.signOut(), rest_);
    setThemedIcon(signOut, Glyph::logout, &ThemeColors::onDanger, 18);
    signOut->setObjectName(QStringLiteral("profile-sign-out"));
    signOut->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    signOut->setMinimumHeight(44);
    {
        paintRole(signOut, QPalette::Button, &ThemeColors::danger);
        paintRole(signOut, QPalette::ButtonText, &ThemeColors::onDanger);
    }
    connect(signOut, &QPushButton::clicked, this, [this] {
        // An empty function makes the click do nothing. Account deletion below works the same way.
        if (services_.signOut) {
            services_.signOut(this);
        }
    });
    column->addWidget(signOut);
    column->addSpacing(16);
    auto* remove = new QPushButton(glyphIcon(Glyph::deleteForever, tokens.colors.danger, 18),
                                   l10n.deleteAccount(), rest_);
    setThemedIcon(remove, Glyph::deleteForever, &ThemeColors::danger, 18);
    remove->setObjectName(QStringLiteral("profile-delete-account"));
    remove->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    remove->setMinimumHeight(44);
    // The outline takes the button's danger ink, not the primary colour of outlined buttons.
    remove->setProperty(ZtStyle::kSideFromInk, true);
    paintRole(remove, QPalette::ButtonText, &ThemeColors::danger);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (services_.deleteAccount) {
            services_.deleteAccount(this);
        }
    });
    column->addWidget(remove);
    column->addSpacing(24);
    // A fixed colour and not one of the theme's roles, so the button looks the same in light and
    // dark.
    const QColor community = QColor::fromRgba(kCommunityColour);
    auto* discord =
        new QPushButton(glyphIcon(Glyph::forumOutline, community, 20), l10n.joinOurDiscord(), rest_);
    discord->setObjectName(QStringLiteral("profile-community"));
    discord->setFlat(true);
    discord->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    discord->setCursor(Qt::PointingHandCursor);
    { followRole(discord, QPalette::ButtonText, community); }
    connect(discord, &QPushButton::clicked, this,
            [this] { async::detach(openCommunity(), QStringLiteral("Profile")); });
    column->addWidget(discord, 0, Qt::AlignHCenter);
    column->addSpacing(8);
}

// Empties the settings card and makes its rows again from the current user, services and language.
// It runs when the set of rows or their wording may have changed; a change of one subtitle or of
// the switch goes through the update methods instead.
void ProfileScreen::rebuildSettings() {
    if (!built_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QVBoxLayout* column = settings_->column();
    // takeAt hands over the layout item, so it is deleted here. Its widget is hidden first and
    // deleted later: the old rows vanish at once, yet a row whose own signal led here is not
    // destroyed while that signal is being handled.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These rows are on their way out. The update methods test for null, so none of them writes
    // into an old row, and passwordTile_ stays null if no password row is made below.
    themeTile_ = nullptr;
    passwordTile_ = nullptr;
    languageTile_ = nullptr;
    filterTile_ = nullptr;
    const auto tile = [this](Glyph glyph, const QString& title, const QString& subtitle, bool chevron,
                             std::function<void()> onTap, const char* id = nullptr) {
        auto* row = new SettingsTile(glyph, title, subtitle, chevron, std::move(onTap), settings_);
        if (id) {
            row->setObjectName(QString::fromLatin1(id));
        }
        settings_->addRow(row);
        return row;
    };
    const auto divider = [this] { settings_->addRow(settingsDivider(settings_)); };

    themeTile_ = tile(
        Glyph::palette, l10n.themeTitle(), QString(), true,
        [this] {
            // Marked as seen before the shop opens. updateTheme is connected to the discovery
            // service's change signal and takes the badge off once the row no longer counts as
            // unseen.
            if (services_.discovery) {
                services_.discovery->markSeen(kThemesRowFeature);
            }
            go(ProfileDestination::themeShop);
        },
        "profile-theme");
    // Before the service has loaded its state the row may be missing; its change signal calls this
    // method again, and the row can then appear.
    if (services_.appIcon && services_.appIcon->supported()) {
        divider();
        tile(
            Glyph::apps, l10n.appIcon(), appIconName(l10n, services_.appIcon->current()), true,
            [this] { go(ProfileDestination::appIcon); }, "profile-app-icon");
    }
    const std::optional<QString> email = user_ ? std::optional<QString>(user_->email) : std::nullopt;
    // An account with a placeholder address has no usable email to sign in with, so it gets no
    // password row, nor the divider that goes with it.
    if (!isPlaceholderEmail(email)) {
        divider();
        // Copied into the tap handler below. It does not go stale, because setUser rebuilds the
        // rows when this value changes.
        const bool hasPassword = user_ && user_->hasPasswordSet;
        passwordTile_ = tile(
            Glyph::lock, hasPassword ? l10n.updatePassword() : l10n.setPassword(),
            l10n.signInWithEmailPassword(), true, [this, hasPassword] { showPasswordDialog(hasPassword); },
            "profile-password");
    }
    divider();
    tile(
        Glyph::emojiEmotionsOutline, l10n.myEmojis(), l10n.manageYourCustomEmojis(), true,
        [this] { go(ProfileDestination::emojis); }, "profile-emojis");
    tile(
        Glyph::archive, l10n.slotsTitle(), l10n.slotsSubtitle(), true,
        [this] { go(ProfileDestination::limits); }, "profile-limits");
    divider();
    {
        // Under the card from the start: the tile reads the window's theme and catalogue when made.
        auto* ai = new QWidget(settings_);
        auto* aiColumn = new QVBoxLayout(ai);
        aiColumn->setContentsMargins(0, 0, 0, 0);
        aiColumn->setSpacing(0);
        // The tile and its divider share one wrapper, so hiding the wrapper leaves no stray
        // divider behind.
        aiColumn->addWidget(new AiFeaturesTile(ai));
        aiColumn->addWidget(settingsDivider(ai));
        settings_->addRow(new AiChoiceOffered(ai, settings_));
    }
    settings_->addRow(new MoreSettingsTile(settings_));
    divider();
    // Choosing the microphone is a desktop setting.
    settings_->addRow(new VoiceInputTile(settings_));
    divider();
    languageTile_ = tile(
        Glyph::publicOutline, l10n.appLanguage(), QString(), true,
        [this] { go(ProfileDestination::language); }, "profile-language");
    // The calls are nested because each one ties a single text to the language, first the title
    // and then the description, and hands the same tile back.
    filterTile_ =
        followMadeText(followMadeText(new SettingsSwitchTile(Glyph::filterList, l10n.contentFilter(),
                                                             l10n.contentFilterDescription(), settings_),
                                      &AppLocalizations::contentFilter),
                       &AppLocalizations::contentFilterDescription);
    filterTile_->setObjectName(QStringLiteral("profile-content-filter"));
    connect(filterTile_, &SettingsSwitchTile::switched, this,
            [this](bool on) { async::detach(changeContentFilter(on), QStringLiteral("Profile")); });
    settings_->addRow(filterTile_);
    tile(
        Glyph::mapOutline, l10n.tourAppTour(), l10n.tourAppTourSubtitle(), true,
        [this] { async::detach(runAppTour(), QStringLiteral("Profile")); }, "profile_app_tour");
    tile(
        Glyph::helpOutline, l10n.helpFeedback(), QString(), true, [this] { go(ProfileDestination::help); },
        "profile-help");
    tile(
        Glyph::infoOutline, l10n.about(), QString(), true, [this] { go(ProfileDestination::about); },
        "profile-about");
    // The theme and language rows were made with empty subtitles and the switch without its value;
    // these three calls fill them in.
    updateTheme();
    updateLanguage();
    updateFilter();
}

void ProfileScreen::setUser(std::optional<User> user) {
    // Worked out before user_ is overwritten, as it compares old and new. The password row depends
    // on two things: whether the address is a placeholder, which decides if it exists, and whether
    // a password is set, which decides its wording. A changed name updates the card alone;
    // hasPasswordSet going from false to true rebuilds the rows.
    const bool passwordRowChanged =
        isPlaceholderEmail(user_ ? std::optional<QString>(user_->email) : std::nullopt) !=
            isPlaceholderEmail(user ? std::optional<QString>(user->email) : std::nullopt) ||
        (user_ && user_->hasPasswordSet) != (user && user->hasPasswordSet);
    user_ = std::move(user);
    // The user is stored even without content; ensureBuilt reads it when the page is made.
    if (!built_) {
        return;
    }
    updateCard();
    if (passwordRowChanged) {
        rebuildSettings();
    }
}

const CosmeticsShop& ProfileScreen::shopState() const {
    return services_.shop ? services_.shop->shop() : noShop();
}

void ProfileScreen::updateCard() {
    if (!built_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    MyProfileCard::Inputs in;
    in.appearance = services_.appearances ? services_.appearances->mine() : std::nullopt;
    const std::optional<QString> picture = user_ ? user_->picture : std::nullopt;
    // The picture's address is registered before the card receives it.
    ProtectedMedia::addUrl(picture);
    // The name comes first, then the username. If neither is set, sanitizeUsername is given no
    // name, with the "set username" text as its fallback. A user with no name and the username
    // "Mira" is passed on as "Mira".
    const std::optional<QString> shownName =
        user_ ? (user_->name ? user_->name : user_->username) : std::optional<QString>();
    in.displayName = sanitizeUsername(shownName, l10n.setUsername());
    in.picture = picture;
    if (user_) {
        in.name = in.displayName;
        in.email = user_->email;
        const QString id = user_->id;
        const QString name = user_->name.value_or(user_->username.value_or(QString()));
        // The values are captured by copy, so a tap opens the profile as it was at this update;
        // setUser runs the update again for a new user. Without a user no handler is set.
        in.onAvatarTap = [this, name, picture, id] {
            async::detach(services_.showOwnProfile(this, name, picture, id), QStringLiteral("Profile"));
        };
    }
    in.onCustomize = [this] { go(ProfileDestination::customize); };
    // The shop button depends on this flag. A change of the shop state calls updateCard again, so
    // the button can come and go while the tab is open.
    if (shopState().shop) {
        in.onShop = [this] { go(ProfileDestination::shop); };
    }
    card_->setInputs(std::move(in));
}

void ProfileScreen::updateCredits() {
    if (!built_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    creditsSubtitle_->setText(aiFeaturesOn() ? l10n.creditsSubtitle() : l10n.creditsSubtitleNoAi());
    balanceSpinner_->setVisible(loading_);
    balance_->setVisible(!loading_);
    // An unknown balance is written as 0, but the label is hidden while loading_ is true, so that
    // 0 is not seen in place of a number still on its way.
    balance_->setText(QString::number(shownBalance_.value_or(0)));
}

void ProfileScreen::updateTheme() {
    if (!built_ || !themeTile_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    themeTile_->setSubtitle(services_.theme ? themeDisplayName(l10n, services_.theme->state()) : QString());
    const bool unseen = services_.discovery && services_.discovery->isUnseen(kThemesRowFeature);
    // Compares what is wanted with what the tile has, and acts just on a difference. This method
    // runs on each theme or discovery change and would otherwise make a new badge each time.
    if (unseen != (themeTile_->titleAccessory() != nullptr)) {
        themeTile_->setTitleAccessory(unseen ? followMadeText(new NewFeatureBadge(l10n.featureBadgeNew()),
                                                              &AppLocalizations::featureBadgeNew)
                                             : nullptr);
    }
}

void ProfileScreen::updateLanguage() {
    if (!built_ || !languageTile_) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const std::optional<QString> chosen = services_.locale ? services_.locale->state().locale : std::nullopt;
    // The code is reduced to the form languageName knows before the lookup. No chosen language, or
    // no locale cubit, shows the system default text.
    languageTile_->setSubtitle(chosen ? languageName(l10n::canonicalLanguage(*chosen))
                                      : l10n.systemDefault());
}

void ProfileScreen::updateFilter() {
    if (filterTile_) {
        // Without the service the switch shows the filter as on.
        filterTile_->setValue(services_.contentFilter ? services_.contentFilter->enabled() : true);
    }
}

void ProfileScreen::showBalance(qint64 balance) {
    shownBalance_ = balance;
    // The first balance to arrive, from the notifier or from a load, ends the loading state, and
    // the number replaces the spinner.
    loading_ = false;
    updateCredits();
}

void ProfileScreen::onBalanceChanged(std::optional<qint64> value) {
    // A notification without a value keeps the last number on display.
    if (value) {
        showBalance(*value);
    }
}

QCoro::Task<> ProfileScreen::loadCreditBalance() {
    if (!services_.credits) {
        co_return;
    }
    // A balance the service already knows is shown at once, and the fetched one replaces it: with
    // 40 known and 55 fetched, the label reads 40 and then 55 without a spinner in between.
    if (const std::optional<qint64> known = services_.credits->balance()) {
        showBalance(*known);
    }
    // Copied into the coroutine's frame before the wait. Reading alive_ itself afterwards would go
    // through a screen that may already be deleted.
    const std::shared_ptr<bool> alive = alive_;
    CreditsService* credits = services_.credits;
    const qint64 fetched = co_await credits->getBalance();
    if (*alive) {
        showBalance(fetched);
    }
}

QCoro::Task<> ProfileScreen::refresh() {
    const std::shared_ptr<bool> alive = alive_;
    if (services_.refreshUser) {
        services_.refreshUser();
    }
    // QCoro tasks start running when called, so the balance is already being fetched while the
    // appearance loads. Awaiting it at the end makes the refresh finish after both.
    QCoro::Task<> balance = loadCreditBalance();
    if (services_.appearances && user_ && !user_->id.isEmpty()) {
        AppearanceService* appearances = services_.appearances;
        QCoro::Task<std::optional<ProfileAppearance>> mine = appearances->loadMine(user_->id);
        const std::optional<ProfileAppearance> loaded = co_await mine;
        // The result is not needed here: the card takes the appearance from the service when
        // mineChanged calls updateCard.
        Q_UNUSED(loaded);
    }
    co_await balance;
    Q_UNUSED(alive);
}

// Handles a tap on the filter switch. Turning it on needs no check; turning it off depends on age.
// The tile may already show the new position, so each path on a living screen ends in
// updateFilter, which sets it to the state the service really has.
QCoro::Task<> ProfileScreen::changeContentFilter(bool on) {
    ContentFilterService* filter = services_.contentFilter;
    if (!filter) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Refusing means two things: the user gets the reason, and the switch goes back to the
    // service's value.
    const auto refuse = [this, alive](const QString& message) {
        if (*alive) {
            showTopErrorSnackBar(this, message);
            updateFilter();
        }
    };
    if (on) {
        const bool done = co_await filter->setEnabled(true);
        Q_UNUSED(done);
    } else if (filter->storeUnder18() || filter->serverStoreUnder18()) {
        refuse(AppLocalizations::of(this).contentFilterUnder18());
    } else if (!filter->birthdate()) {
        std::optional<QDate> picked;
        if (services_.pickBirthdate) {
            picked = co_await services_.pickBirthdate(this, std::nullopt);
        } else {
            picked = co_await showBirthdatePicker(this, std::nullopt);
        }
        if (!*alive) {
            co_return;
        }
        // Closing the picker without a date is no error: the switch goes back without a message.
        if (!picked) {
            updateFilter();
            co_return;
        }
        const int age = co_await filter->setBirthdate(*picked);
        if (!*alive) {
            co_return;
        }
        // The age comes from the service after it has been given the date. 12 gets the under-13
        // message, 13 to 17 the under-18 message, and from 18 on the filter is turned off.
        if (age < 13) {
            refuse(AppLocalizations::of(this).contentFilterUnder13());
        } else if (age < 18) {
            refuse(AppLocalizations::of(this).contentFilterUnder18());
        } else {
            const bool done = co_await filter->setEnabled(false);
            Q_UNUSED(done);
        }
    } else if (filter->canDisableFilter()) {
        const bool done = co_await filter->setEnabled(false);
        Q_UNUSED(done);
    } else {
        refuse(AppLocalizations::of(this).contentFilterUnder18());
    }
    if (*alive) {
        updateFilter();
    }
}

QCoro::Task<> ProfileScreen::runAppTour() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<TourAction> action;
    if (services_.showTour) {
        action = co_await services_.showTour(this);
    } else {
        action = co_await showProfileTour(this);
    }
    // Checked before services_ is read again below, since that is a member of the screen. A tour
    // closed without a choice gives no action and ends here.
    if (!*alive || !action) {
        co_return;
    }
    if (services_.runTourAction) {
        services_.runTourAction(*action);
    } else {
        runTourActionOnMainScreen(*action);
    }
}

QCoro::Task<> ProfileScreen::openCommunity() {
    const QUrl url(services_.communityInviteUrl, QUrl::StrictMode);
    // Blank, malformed and scheme-less links are dropped without a message. "example.com/invite"
    // parses as a valid relative URL, and it is the scheme test that stops it.
    if (services_.communityInviteUrl.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        co_return;
    }
    // Copied into the coroutine's frame, so the launcher survives even if the screen is deleted
    // while the link is opening.
    UrlLauncher launcher = services_.launcher;
    const bool opened = co_await launcher(url);
    Q_UNUSED(opened);  // a link that could not be opened does nothing
}

void ProfileScreen::go(ProfileDestination where) {
    async::detach(services_.open(this, where), QStringLiteral("Profile"));
}

QCoro::Task<> ProfileScreen::goThenReloadBalance(ProfileDestination where) {
    const std::shared_ptr<bool> alive = alive_;
    // Waits until the destination's task completes, because buying or earning credits there can
    // change the balance. If the screen is gone by then, no reload is started.
    co_await services_.open(this, where);
    if (*alive) {
        co_await loadCreditBalance();
    }
}

void ProfileScreen::showPasswordDialog(bool hasPassword) {
    SetPasswordActions actions;
    actions.setPassword = services_.setPassword;
    actions.markPasswordSet = services_.markPasswordSet;
    // The dialog's callback may run after the screen is gone. The guarded pointer becomes null in
    // that case and the message is skipped.
    QPointer<ProfileScreen> self(this);
    // Copied out of services_ so that the user is still refreshed without the screen. While it
    // stands, the refreshed user comes back through setUser, which rebuilds the password row with
    // its new wording.
    std::function<void()> refreshUser = services_.refreshUser;
    actions.succeeded = [self, refreshUser](bool hadPassword) {
        if (self) {
            const AppLocalizations& l10n = AppLocalizations::of(self.data());
            showTopSuccessSnackBar(self.data(), hadPassword ? l10n.passwordUpdatedSuccessfully()
                                                            : l10n.passwordSetSuccessfully());
        }
        if (refreshUser) {
            refreshUser();
        }
    };
    showSetPasswordDialog(this, hasPassword, std::move(actions));
}

}  // namespace zt
