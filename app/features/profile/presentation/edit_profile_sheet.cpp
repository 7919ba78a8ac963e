/*
 * Builds the bottom sheet that edits the signed-in user's picture and username, and runs its two
 * coroutines. Picking a picture fills picked_ and goes no further; runSave later settles the
 * name's style, uploads the picture and then sends the name. Both flows share saving_ and
 * checking_, which updateControls turns into enabled or disabled controls, and alive_, a shared
 * flag through which a resumed coroutine learns that the sheet is gone. Uploads, dialogs and the
 * user's data come in through EditProfileServices, so installed() has to be filled before
 * showEditProfileSheet can open anything.
 */
#include "features/profile/presentation/edit_profile_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/errors/app_exception.h"
#include "core/errors/picture_exceptions.h"
#include "core/images/picked_images.h"
#include "core/images/picture_picker.h"
#include "core/images/protected_media.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/picture_not_allowed_dialog.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/cosmetics/presentation/name_font_picker.h"
#include "features/profile/data/profile_service.h"
#include "features/profile/data/profile_update_exception.h"
#include "features/profile/presentation/username_texts.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

constexpr int kInset = 24;
constexpr int kPickedRadius = 50;

// The sheet's own surface: the overlay colour with the top corners rounded.
class SheetSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.overlay());
        const qreal r = tokens.borderRadius(20);
        QPainterPath path;
        // The path runs r pixels past the bottom edge, so the lower curves fall outside the widget
        // and get cut off. With r at 20, a sheet 400 high gets a path 420 high whose lower curves
        // lie between 400 and 420, which leaves a straight bottom edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        painter.drawPath(path);
    }
};

// The picked picture, cover-fitted in a circle (the first frame of an animated one).
class PickedCircle : public QWidget {
public:
    // Reads and decodes the file once, here, so repaints work from image_ alone. Bytes that do not
    // decode leave image_ null, which paintEvent handles.
    PickedCircle(const PickedFile& file, int radius, QWidget* parent) : QWidget(parent) {
        setFixedSize(2 * radius, 2 * radius);
        image_.loadFromData(file.readAsBytes());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // The clip is set before anything is painted, so the plain fill for an undecodable picture
        // comes out round as well.
        painter.setClipPath(circle);
        if (image_.isNull()) {
            painter.fillRect(rect(), zt(this).colors.surfaceMuted);
            return;
        }
        const QSizeF box = size();
        // Expanding fills the box on both axes and lets the longer side overflow. In a box of
        // 100x100 a picture of 400x200 becomes 200x100 and is drawn at x = (100 - 200) / 2 = -50,
        // so 50 pixels are lost on the left and on the right.
        const QSizeF fitted = QSizeF(image_.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted),
            image_);
    }

private:
    QImage image_;
};

// What a name would fail on, for the name font button.
std::optional<NameProblem> nameProblem(const QString& name) {
    const std::optional<UsernameProblem> problem = UsernameRules::problemWith(name);
    if (!problem) {
        return std::nullopt;
    }
    return *problem == UsernameProblem::tooLong ? NameProblem::tooLong : NameProblem::other;
}

}  // namespace

// Returned by reference so that the shell can assign through it. The pointer is null until then,
// and showEditProfileSheet returns without opening while it is.
std::shared_ptr<EditProfileServices>& EditProfileServices::installed() {
    static std::shared_ptr<EditProfileServices> services;
    return services;
}

// The lambdas keep plain pointers to the bloc, the profile service and the catalogue, so those
// objects must outlive each copy of the returned struct, including the copies held by open sheets.
EditProfileServices EditProfileServices::forApp(locator::Locator& registry, AuthBloc& auth) {
    EditProfileServices s;
    AuthBloc* bloc = &auth;
    s.user = [bloc] { return bloc->state().user; };
    s.onUserChanged = [bloc](QObject* context, std::function<void()> changed) {
        // The context object bounds the connection: Qt drops it when that object is destroyed, so
        // a closed sheet is not called back.
        return QObject::connect(bloc, &bloc::BlocBase::stateChanged, context, std::move(changed));
    };
    s.refreshUser = [bloc] { bloc->add(AuthUserRefreshRequested{}); };
    s.pickPicture = [](QWidget* context) {
        return AppLock::trip([context] { return zt::pickPicture(context); });
    };
    s.confirmPicture = [](QWidget* context, PickedFile file) {
        return confirmPickedPicture(context, std::move(file));
    };
    // Registration is looked up once, at this moment, so a service registered after this call does
    // not reach the returned struct.
    if (registry.isRegistered<ProfileService>()) {
        ProfileService* profile = &registry.get<ProfileService>();
        s.uploadPicture = [profile](PickedFile file, std::optional<QString> mimeType) {
            return profile->uploadAndSetProfilePicture(std::move(file), std::move(mimeType));
        };
        s.updateUsername = [profile](QString name) { return profile->updateUsername(std::move(name)); };
    }
    s.ensureStyleOwned = [](QWidget* context, QString name, const NameStyling& styling) {
        return ensureNameStyleOwned(context, std::move(name), styling);
    };
    s.pictureNotAllowed = [](QWidget* context) { return showPictureNotAllowedDialog(context); };
    s.insufficientCredits = [](QWidget* context, qint64 cost) {
        return showInsufficientCreditsDialog(context, cost);
    };
    CosmeticsCatalog* catalog =
        registry.isRegistered<CosmeticsCatalog>() ? &registry.get<CosmeticsCatalog>() : nullptr;
    // The catalogue is found once but its price is read at each call, so a dialog opened later
    // shows the price the catalogue holds then. Without a catalogue the built-in default stands
    // in.
    s.animatedPictureCredits = [catalog]() -> qint64 {
        return catalog ? catalog->animatedPictureCredits() : CosmeticsCatalog::kDefaultAnimatedPictureCredits;
    };
    s.nameFontsOffered = NameFontButton::offered();
    return s;
}

// Creates the widgets first and fills them last. The child pointers have no initial value in the
// class, and showPicture and updateControls dereference them, so those calls have to stay below
// the point where avatar_, camera_, name_, save_ and spinner_ are set.
EditProfileSheet::EditProfileSheet(EditProfileServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("edit-profile-sheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new SheetSurface(this);
    outer->addWidget(surface);
    auto* scroll = new QScrollArea(surface);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport and the page inside it leave their backgrounds unpainted; otherwise they would
    // cover the colour and the rounded top corners that SheetSurface draws.
    scroll->viewport()->setAutoFillBackground(false);
    auto* surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    surfaceLayout->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(20);

    // 1. Title and close.
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(page);
    followText(title, &AppLocalizations::editProfile);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    titleRow->addWidget(title, 1);
    auto* close = new QToolButton(page);
    close->setObjectName(QStringLiteral("edit-profile-close"));
    close->setAutoRaise(true);
    followToolTip(close, &AppLocalizations::close);
    setThemedIcon(close, Glyph::clear, &ThemeColors::ink, 24);
    close->setIconSize(QSize(24, 24));
    connect(close, &QToolButton::clicked, this, &EditProfileSheet::closeRequested);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    // 2. The picture with the camera button at its lower right.
    auto* pictureBox = new QWidget(page);
    const int d = int(diameterOf(AvatarSize::extraLarge));
    // The box has no layout: the avatar, the camera button and the picked circle overlap in it and
    // are placed by hand, which works because its size is fixed.
    pictureBox->setFixedSize(d, d);
    avatar_ = new UserProfileAvatar(AvatarSize::extraLarge, pictureBox);
    camera_ = new QToolButton(pictureBox);
    camera_->setObjectName(QStringLiteral("edit-profile-picture"));
    setThemedIcon(camera_, Glyph::imageOutline, &ThemeColors::onPrimary, 18);
    camera_->setIconSize(QSize(18, 18));
    camera_->setFixedSize(36, 36);
    camera_->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(camera_, [](const ZtTokens& t) {
        // A radius of 18 is half of the button's fixed 36, which makes it a circle. Change the two
        // together.
        return QStringLiteral("QToolButton { background: %1; border-radius: 18px; border: none; }")
            .arg(t.colors.primary.name());
    });
    // Lines the button up with the lower right corner of the box: with d at 120 it covers 84 to
    // 120 on both axes.
    camera_->move(d - 36, d - 36);
    connect(camera_, &QToolButton::clicked, this, &EditProfileSheet::changePicture);
    column->addWidget(pictureBox, 0, Qt::AlignHCenter);

    // 3. The username.
    auto* nameRow = new QHBoxLayout;
    auto* field = followMadeText(new FloatingLabelField(l10n.username(), page), &AppLocalizations::username);
    name_ = field->lineEdit();
    name_->setObjectName(QStringLiteral("edit-profile-name"));
    name_->setMaxLength(kMaxNameLength);
    followPlaceholder(name_, &AppLocalizations::enterYourUsername);
    // Needed for a user without a name: setting an empty text on an empty field emits no
    // textChanged, so the counter would otherwise have no starting value.
    field->setHelperText(QStringLiteral("0/%1").arg(kMaxNameLength));
    connect(name_, &QLineEdit::textChanged, field, [field](const QString& text) {
        field->setHelperText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxNameLength));
    });
    nameRow->addWidget(field, 1);
    if (services_.nameFontsOffered) {
        // The button gets the address of styling_, the same object that runSave hands to
        // ensureStyleOwned, so the member must stay in place while the button lives.
        nameRow->addWidget(new NameFontButton(name_, &styling_, nameProblem, page), 0, Qt::AlignTop);
    }
    column->addLayout(nameRow);

    // 4. Save.
    save_ = new QPushButton(page);
    followText(save_, &AppLocalizations::saveChanges);
    save_->setObjectName(QStringLiteral("edit-profile-save"));
    save_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    save_->setMinimumHeight(48);
    // The layout sits inside the button and centres the spinner on its face. updateControls
    // empties the button's text while saving, so the two do not overlap.
    auto* busy = new QHBoxLayout(save_);
    spinner_ = new ProgressSpinner(20, 2, tokens.colors.onPrimary, save_);
    spinner_->hide();
    busy->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(save_, &QPushButton::clicked, this, &EditProfileSheet::save);
    column->addWidget(save_);
    column->addStretch(1);

    // Comes after textChanged is connected, so the counter follows: the name \"bo\" turns 0/50
    // into 2/50.
    field->setText(currentName());
    showPicture();
    if (services_.onUserChanged) {
        // A change of user redraws the picture and leaves the name field alone, so text being
        // typed is not overwritten.
        services_.onUserChanged(this, [this] { showPicture(); });
    }
    updateControls();
}

// Coroutines that are still waiting hold their own reference to this flag. They read false when
// they resume and return without touching the destroyed sheet.
EditProfileSheet::~EditProfileSheet() {
    *alive_ = false;
}

// Serves both as the field's first text and as the value runSave compares against to decide
// whether the name changed. A name that is set but empty counts as missing and falls through to
// the username.
QString EditProfileSheet::currentName() const {
    const std::optional<User> user = services_.user ? services_.user() : std::nullopt;
    if (!user) {
        return {};
    }
    if (user->name && !user->name->isEmpty()) {
        return *user->name;
    }
    return user->username.value_or(QString());
}

// Rebuilds the picture area from picked_ and the current user. Nothing watches picked_, so code
// that changes it while the sheet stays open has to call this afterwards.
void EditProfileSheet::showPicture() {
    const std::optional<User> user = services_.user ? services_.user() : std::nullopt;
    avatar_->setUser(currentName(), user ? user->picture : std::nullopt);
    delete pickedView_;
    pickedView_ = nullptr;
    if (picked_) {
        auto* image = new PickedCircle(*picked_, kPickedRadius, avatar_->parentWidget());
        image->setObjectName(QStringLiteral("edit-profile-picked"));
        const int d = int(diameterOf(AvatarSize::extraLarge));
        // Centres the circle of 100 pixels in the box: with d at 120 the offset is (120 - 100) / 2
        // = 10 on each side.
        image->setGeometry((d - 2 * kPickedRadius) / 2, (d - 2 * kPickedRadius) / 2, 2 * kPickedRadius,
                           2 * kPickedRadius);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        image->show();
        // The new circle is the youngest sibling and so lies on top; without raising the button it
        // could cover part of it and take its clicks.
        camera_->raise();
        pickedView_ = image;
    }
    avatar_->setVisible(!picked_);
}

// Derives the state of the controls from saving_ and checking_, so it must run after either flag
// changes. Saving locks everything here, while the style check locks the save button alone.
void EditProfileSheet::updateControls() {
    camera_->setEnabled(!saving_);
    name_->setEnabled(!saving_);
    save_->setEnabled(!saving_ && !checking_);
    save_->setText(saving_ ? QString() : AppLocalizations::of(this).saveChanges());
    spinner_->setVisible(saving_);
    // The font button exists only when nameFontsOffered is set and no member keeps it, so it is
    // searched for; with none the loop does nothing.
    for (NameFontButton* button : findChildren<NameFontButton*>()) {
        button->setEditorEnabled(!saving_);
    }
}

void EditProfileSheet::changePicture() {
    if (saving_) {
        return;
    }
    async::detach(runChangePicture(), QStringLiteral("EditProfile"));
}

QCoro::Task<void> EditProfileSheet::runChangePicture() {
    // The coroutine keeps its own reference to the flag, which therefore outlives the sheet. After
    // each wait the flag has to be read before a member or this is used.
    const std::shared_ptr<bool> alive = alive_;
    try {
        if (!services_.pickPicture) {
            co_return;
        }
        std::optional<PickedFile> file = co_await services_.pickPicture(this);
        if (!file || !*alive) {
            co_return;
        }
        std::optional<ConfirmedPicture> confirmed;
        if (services_.confirmPicture) {
            confirmed = co_await services_.confirmPicture(this, *file);
        } else {
            // Without a confirming service the file counts as a still picture and goes on to the
            // crop.
            confirmed = ConfirmedPicture{false, *file, QString()};
        }
        if (!confirmed || !*alive) {
            co_return;
        }
        if (confirmed->animated) {
            picked_ = confirmed->file;  // kept whole: a crop would lose the animation
        } else {
            PickedFile cropped = co_await cropIfSupported(confirmed->file);
            if (!*alive) {
                co_return;
            }
            picked_ = cropped;
        }
        showPicture();
    } catch (...) {
        // picked_ is assigned after the last wait, so a failure while picking, confirming or
        // cropping leaves the earlier choice as it was.
        const std::exception& e = caughtException();
        if (*alive) {
            showTopErrorSnackBar(this, AppLocalizations::of(this).failedToSelectImage(failureText(e)));
        }
    }
}

void EditProfileSheet::save() {
    // Tested here as well as through the disabled button, because save is public and can be called
    // without a click.
    if (saving_ || checking_) {
        return;
    }
    async::detach(runSave(), QStringLiteral("EditProfile"));
}

// Runs in two stages: the style check under checking_, then the upload and the name under saving_.
// Each failure path clears saving_ if the sheet still exists. The successful path leaves it set,
// so the controls stay locked while the sheet closes.
QCoro::Task<void> EditProfileSheet::runSave() {
    const std::shared_ptr<bool> alive = alive_;
    // Tidying means that stray spaces do not count as a change: \"  Bo   Baggins \" is compared
    // and sent as \"Bo Baggins\".
    const QString typed = TextRules::tidy(name_->text());
    // A name that breaks the rules skips this question and is refused further down, so nobody is
    // asked to unlock a style for a name that cannot be saved.
    if (typed != currentName() && !UsernameRules::problemWith(typed) && services_.ensureStyleOwned) {
        checking_ = true;
        updateControls();
        const bool owned = co_await services_.ensureStyleOwned(this, typed, styling_);
        if (!*alive) {
            co_return;
        }
        checking_ = false;
        updateControls();
        // Declining ends the save before saving_ is set or anything is sent. The typed name and
        // the picked picture stay for another try.
        if (!owned) {
            co_return;
        }
    }

    saving_ = true;
    updateControls();
    try {
        if (picked_) {
            // The copy lives in the coroutine and does not depend on picked_, which disappears
            // with the sheet if that is closed during the upload.
            const PickedFile file = *picked_;
            const std::optional<QString> mime = file.mimeType();
            const QString address = co_await services_.uploadPicture(file, mime);
            // Registered before the check on alive, since the picture is stored on the service
            // even when the sheet has gone.
            ProtectedMedia::addUrl(address);
            if (*alive) {
                // Emptied as soon as the upload has succeeded, so a retry after a failed name does
                // not send the picture again.
                picked_.reset();
            }
        }
        if (!*alive) {
            co_return;  // closed meanwhile: the save finishes on the service, nothing is shown
        }
        const QString name = TextRules::tidy(name_->text());
        if (!name.isEmpty() && name != currentName()) {
            // A name that breaks the rules is thrown as the same exception type as a service's
            // refusal, so both end in the last handler and its snackbar. An empty problem equals
            // neither value and lets the name through.
            const std::optional<UsernameProblem> problem = UsernameRules::problemWith(name);
            if (problem == UsernameProblem::tooLong) {
                throw ProfileUpdateException(ProfileUpdateError::usernameTooLong);
            }
            if (problem == UsernameProblem::invalid) {
                throw ProfileUpdateException(ProfileUpdateError::usernameInvalid);
            }
            co_await services_.updateUsername(name);
        }
        if (!*alive) {
            co_return;
        }
        Q_EMIT closeRequested();
        if (services_.refreshUser) {
            services_.refreshUser();
        }
        co_return;
    } catch (const PictureNotAllowedException&) {
        if (!*alive) {
            co_return;
        }
        saving_ = false;
        picked_.reset();  // refused: the next save must not send it again
        showPicture();
        updateControls();
        // The dialog is detached, not awaited: the save is already over and the sheet is usable
        // again behind it.
        if (services_.pictureNotAllowed) {
            async::detach(services_.pictureNotAllowed(this), QStringLiteral("EditProfile"));
        }
        co_return;
    } catch (const AnimatedPictureCreditsException&) {
        if (!*alive) {
            co_return;
        }
        saving_ = false;
        updateControls();
        if (services_.insufficientCredits) {
            // picked_ is untouched on this path, so pressing save again sends the same picture.
            // The cost is read now, and is 0 when no price service is set.
            const qint64 cost = services_.animatedPictureCredits ? services_.animatedPictureCredits() : 0;
            async::detach(services_.insufficientCredits(this, cost), QStringLiteral("EditProfile"));
        }
        co_return;
    } catch (...) {
        const std::exception& e = caughtException();
        if (!*alive) {
            co_return;
        }
        saving_ = false;
        // If the upload worked and the name failed, picked_ is already empty; redrawing removes
        // the circle and brings the avatar back.
        showPicture();
        updateControls();
        showTopErrorSnackBar(this, usernameSaveErrorText(e, AppLocalizations::of(this)));
    }
}

QCoro::Task<void> showEditProfileSheet(QWidget* context) {
    const std::shared_ptr<EditProfileServices> services = EditProfileServices::installed();
    Navigator* navigator = Navigator::of(context);
    // Climbs from the nearest navigator to the outermost one, so the sheet also covers what
    // surrounds a nested navigator. With one navigator inside another the loop steps once and then
    // finds none above.
    while (navigator && Navigator::of(navigator->parentWidget())) {
        navigator = Navigator::of(navigator->parentWidget());  // the root navigator
    }
    if (!navigator || !services) {
        co_return;
    }
    // The route calls its builder on its own terms, so the context is held weakly: if it has been
    // destroyed by then, the sheet gets a null parent and not a dangling one.
    QPointer<QWidget> parent(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    async::SharedResult<QVariant> closed = navigator->push(std::make_unique<BottomSheetRoute>(
        RouteSettings{QStringLiteral("edit_profile"), {}},
        [services, parent]() -> QWidget* {
            auto* sheet = new EditProfileSheet(*services, parent.data());
            QObject::connect(sheet, &EditProfileSheet::closeRequested, sheet, [sheet] {
                // The sheet's own route: a save can end while another dialog stands above it.
                Route* route = Route::of(sheet);
                // Popping removes whatever is on top. When a dialog stands above the sheet, that
                // would close the dialog, so this route is removed by itself instead.
                if (route && route->isCurrent()) {
                    route->navigator()->pop();
                } else if (route && route->navigator()) {
                    route->navigator()->removeRoute(route);
                }
            });
            return sheet;
        },
        options));
    co_await closed;
}

}  // namespace zt
