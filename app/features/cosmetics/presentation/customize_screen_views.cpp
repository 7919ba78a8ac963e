// What the customize screen shows: the page frame in its large and compact layouts, the category
// bar and pages, the previews and the thumbnails.

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/images/instant_image.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "features/auth/domain/user.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/cosmetics/presentation/customize_views.h"
#include "features/friends/presentation/friends_views.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Builds the customize page and remakes its contents from the screen's state. build() makes the
// frame once: the app bar, the preview host, the category bar and a scroll area per category; a
// callback run on each resize of the body then picks the large or compact layout and places them.
// rebuild() fills that frame from choices_, category_ and the busy flags with new tabs, the
// current page, the preview and the bars, and stateChanged() announces a change before calling it.
// Pages and previews are thrown away and made again, so what must outlive a rebuild, such as the
// last picks or the preview key, is kept in members. A replaced widget is deleted on a later turn,
// because the click being handled may have come from inside it.
constexpr int kCategoryBarHeight = 48;

// The index must lie within kCustomizeCategories; nothing checks it here. The entry without a kind
// is the profile page. The result ends the object names of both the tab and the scroll area of a
// category, so the two can be matched.
QString categoryKey(int index) {
    const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(index)];
    return kind ? wireName(*kind) : QStringLiteral("profile");
}

QLabel* label(const QString& text, const QColor& color, int px, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    setLabelFace(l, px, bold ? QFont::Bold : QFont::Normal, color);
    return l;
}

// `kind` is stored as a property under ZtStyle::kButtonKind, so it has to be on the button before
// the style draws it. The icon is made once in the ink given here, and without a glyph the button
// has text only.
QPushButton* button(const QString& text, const char* kind, std::optional<Glyph> glyph, const QColor& ink,
                    QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    if (glyph) {
        b->setIcon(glyphIcon(*glyph, ink, 20));
    }
    b->setMinimumHeight(40);
    return b;
}

// A switch with its title (and subtitle) on one row.
QWidget* switchRow(const QString& title, const std::optional<QString>& subtitle, bool on, bool enabled,
                   const QString& key, std::function<void(bool)> toggled, QWidget* parent) {
    const ZtTokens t = zt(parent);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(title, t.colors.ink, 14, false, row));
    if (subtitle) {
        QLabel* sub = label(*subtitle, t.colors.inkMuted, 12, false, row);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    // The stretch gives the texts all the spare width, which pushes the switch to the far edge.
    layout->addLayout(texts, 1);
    auto* toggle = new ZtSwitch(row);
    toggle->setObjectName(key);
    toggle->setCheckable(true);
    toggle->setChecked(on);
    toggle->setEnabled(enabled);
    // Connected after setChecked, so showing the initial state does not call `toggled` as if the
    // user had switched it. The row is the context object, so the connection ends with the row.
    QObject::connect(toggle, &QAbstractButton::toggled, row, std::move(toggled));
    layout->addWidget(toggle);
    return row;
}

// Puts `next` in the scroll area; the widget it held goes on a later turn, since the control whose
// click rebuilt the page may be inside it.
void replaceWidget(QScrollArea* scroll, QWidget* next) {
    // The old widget has to be taken out first: setWidget would delete the one it still held at
    // once, in the middle of its own click handler. Taking it passes ownership here, hence the
    // deleteLater below.
    if (QWidget* old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(next);
}

const QString kPreviewFadeName = QStringLiteral("customize-preview-fade");

// The preview that was shown, drawn over the new one and fading out, so switching between the card,
// the bubbles and the backdrop cross-fades. It takes no input and goes when faded.
class PreviewFade final : public QWidget {
public:
    // `at` is in the parent's coordinates, and durationMs must be above zero because left()
    // divides by it. The widget is as large as the picture in device-independent pixels: a grab of
    // 800 by 600 pixels at ratio 2 covers 400 by 300.
    PreviewFade(QPixmap picture, QPoint at, qint64 durationMs, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)), durationMs_(durationMs) {
        setObjectName(kPreviewFadeName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(QRect(at, picture_.deviceIndependentSize().toSize()));
        async::Clock& clock = async::defaultClock();
        startMs_ = clock.monotonicMs();
        // The widget owns the timer, so the callback can use `this` and frames_. Opacity is worked
        // out from the clock and not counted in ticks, so late ticks make the fade coarser but not
        // longer.
        frames_ = clock.createTimer([this] {
            if (left() <= 0) {
                // The deletion waits for the event loop, so the timer is stopped first to keep
                // further ticks from coming in between. An immediate delete would destroy the
                // timer while its callback is still running.
                frames_->cancel();
                hide();
                deleteLater();
                return;
            }
            update();
        });
        frames_->startRepeating(16);
        // A child added to a parent that is already visible stays hidden until it is shown, and it
        // must lie above the preview it fades over.
        show();
        raise();
    }

    // The old preview's opacity now.
    double left() const {
        // With a duration of 200 ms, 50 ms after the start p is 0.25 and the opacity 0.75. At 230
        // ms, 1 - p would be -0.15, which the clamp turns into 0, the value at which the timer
        // callback ends the fade.
        const double p = double(async::defaultClock().monotonicMs() - startMs_) / double(durationMs_);
        return std::clamp(1 - p, 0.0, 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(left());
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    qint64 durationMs_;
    qint64 startMs_ = 0;
    std::unique_ptr<async::Timer> frames_;
};

// Lays out the page's parts by hand: the two layouts differ in more than direction.
class CustomizeBody final : public QWidget {
public:
    using QWidget::QWidget;
    // Run after each resize of the body. It is empty until build() sets it, which happens once the
    // widgets it places exist; resizes before that do nothing.
    std::function<void()> placed;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (placed) {
            placed();
        }
    }
};

}  // namespace

// Makes a new, parentless avatar on each call, so every preview and thumbnail gets its own. A
// character's picture is an image id loaded through services_.media; the user's is an address
// taken from services_.user, and when there is no such callback or no user the avatar gets the
// name alone. The fixed size is the diameter: radius 50 gives 100 by 100.
QWidget* CustomizeScreen::avatar(double radius) const {
    if (character_) {
        auto* face = new MediaAvatar(services_.media);
        face->setAvatar({.name = character_->name,
                         .avatarImageId = character_->avatarImageId,
                         .size = AvatarSize::medium,
                         .radius = radius});
        face->setFixedSize(int(2 * radius), int(2 * radius));
        return face;
    }
    auto* face = new CharacterAvatar;
    std::optional<QString> picture;
    if (services_.user) {
        if (const std::optional<User> user = services_.user()) {
            picture = user->picture;
        }
    }
    face->setAvatar({.name = name(), .imageUrl = picture, .radius = radius});
    face->setFixedSize(int(2 * radius), int(2 * radius));
    return face;
}

// The picture that stands in for a banner, or null when there is no picture to use, in which case
// the caller sets no placeholder. Its radius of 170 is half of the card's width of 340, and the
// zero corner radius makes it a square instead of a circle. Unlike avatar(), it fixes no size.
QWidget* CustomizeScreen::bannerFallback() const {
    if (character_) {
        if (!character_->avatarImageId) {
            return nullptr;
        }
        auto* square = new MediaAvatar(services_.media);
        square->setAvatar({.name = character_->name,
                           .avatarImageId = character_->avatarImageId,
                           .size = AvatarSize::medium,
                           .cornerRadius = 0.0,
                           .radius = 170});
        return square;
    }
    std::optional<QString> picture;
    if (services_.user) {
        if (const std::optional<User> user = services_.user()) {
            picture = user->picture;
        }
    }
    if (!picture) {
        return nullptr;
    }
    auto* square = new CharacterAvatar;
    square->setAvatar({.name = name(), .imageUrl = picture, .radius = 170, .cornerRadius = 0.0});
    return square;
}

// Puts together the profile card from the current choices, whether saved or not. `banner` is
// handed on to the card. A value in bannerHidden overrides the choice, while nullopt follows it.
// The returned holder has no parent, so the caller must place it.
QWidget* CustomizeScreen::card(QWidget* banner, std::optional<bool> bannerHidden) const {
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* title = label(name(), t.colors.ink, 22, true, content);
    title->setObjectName(QStringLiteral("customize-card-name"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // A character shows its stored description, trimmed, so one made of spaces alone counts as
    // empty and adds no text. The user's card takes the draft, which lets it follow the bio before
    // it is saved.
    const QString bio =
        character_ ? character_->description.value_or(QString()).trimmed() : choices_.bioDraft();
    if (!bio.isEmpty()) {
        if (!character_) {
            column->addWidget(followMadeText(label(texts.aboutMe(), t.colors.ink, 14, true, content),
                                             &AppLocalizations::aboutMe));
        }
        // At most four lines, the last one cut with an ellipsis when the bio goes on.
        auto* text = new ClampedText(bio, 4, 14, QFont::Normal, t.colors.ink, content);
        text->setObjectName(QStringLiteral("customize-card-bio"));
        text->setAlignment(character_ ? Qt::AlignHCenter : Qt::AlignLeft);
        column->addWidget(text);
    }
    ProfileCard::Parts parts;
    parts.banner = banner;
    parts.avatar = avatar(50);
    parts.borderId = choices_.chosen(CosmeticKind::border);
    parts.avatarEffectId = choices_.chosen(CosmeticKind::avatarEffect);
    parts.profileEffectId = choices_.chosen(CosmeticKind::profileEffect);
    parts.cardFrameId = choices_.chosen(CosmeticKind::cardFrame);
    parts.content = content;
    parts.width = 340;
    parts.bannerHidden = bannerHidden.value_or(choices_.bannerHidden());
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("customize-card"));
    // Effects show here whatever the user hides elsewhere (the framing screen's preview too).
    new CosmeticEffectsScope(holder, true);
    auto* profileCard = new ProfileCard(std::move(parts), holder);
    // The holder has no layout and so no size of its own to report; it is fixed to the card's hint
    // so that whatever holds the preview knows how much room it takes.
    holder->setFixedSize(profileCard->sizeHint());
    return holder;
}

// Chooses the banner picture in order: a pending banner first, then the image of the last upload
// while it is still the saved one, then the saved address alone. The avatar square is the
// placeholder in all of these cases, if there is one.
QWidget* CustomizeScreen::cardPreview() const {
    auto* banner = new ProfileBanner;
    banner->setRequestWidth(340);
    banner->setUrl(choices_.saved().bannerUrl);
    if (QWidget* fallback = bannerFallback()) {
        banner->setPlaceholder(fallback);
    }
    if (pendingBanner_) {
        // Framing and image come from the same pending banner; the saved framing belongs to the
        // saved picture and would place this one wrongly.
        banner->setFraming(pendingBanner_->framing);
        banner->setImage(pendingBanner_->image);
    } else {
        banner->setFraming(choices_.saved().bannerFraming);
        // The image kept from the upload is used only while the saved address is still the one it
        // was uploaded to. Once another banner is saved, or none, the addresses differ and the
        // kept image is left out.
        if (uploadedBanner_ && choices_.saved().bannerUrl == uploadedBanner_->url) {
            banner->setImage(uploadedBanner_->image);
        }
    }
    return card(banner, std::nullopt);
}

// A sample row with avatar, name, second line and menu dots, set on the chosen nameplate. The
// width fixes the plate and also decides where the second line is cut.
QWidget* CustomizeScreen::nameplatePreview(double width) const {
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(new cosmetics::AvatarDecoration(avatar(24), 24, choices_.chosen(CosmeticKind::border),
                                                      choices_.chosen(CosmeticKind::avatarEffect), true,
                                                      false));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(label(name(), t.colors.ink, 15, true, row));
    QString second;
    if (character_) {
        second = character_->description.value_or(QString());
    } else {
        // friendsDate is given seconds while the clock counts milliseconds. The sample uses the
        // current time, so it reads like a friendship that began today.
        second = texts.friendsSince(friendsDate(texts, async::defaultClock().nowMs() / 1000));
    }
    if (!second.isEmpty()) {
        QLabel* muted = label(second, t.colors.inkMuted, 13, false, row);
        // The label is made before the text is cut because its own font is needed for measuring.
        // The 140 px kept back leave room for the avatar, the dots, the gaps and the margins: at
        // width 388 the text gets 248 px.
        muted->setText(muted->fontMetrics().elidedText(second, Qt::ElideRight, int(width) - 140));
        lines->addWidget(muted);
    }
    layout->addLayout(lines, 1);
    auto* more = new QLabel(row);
    setThemedPixmap(more, Glyph::moreVert, &ThemeColors::inkMuted, 20);
    // This is only the look of a menu button; it is a disabled label with no click handler.
    more->setEnabled(false);
    more->setAccessibleName(QString());
    layout->addWidget(more);
    auto* plate = new NameplateDecoration(row, choices_.chosen(CosmeticKind::nameplate), QMarginsF(),
                                          std::nullopt, true, true);
    plate->setObjectName(QStringLiteral("nameplate-preview"));
    plate->setFixedWidth(int(width));
    return plate;
}

// Two sample bubbles, in character above and out of character below. Both read the choice that is
// current now, so the preview changes before anything is saved.
QWidget* CustomizeScreen::bubblePreview(double width) const {
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* box = new QWidget;
    box->setFixedWidth(int(width));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    const std::optional<QString> chosen = choices_.chosen(CosmeticKind::bubble);
    // On a character's page the in-character bubble wears the chosen style. On the user's own page
    // it does so only if the saved switch for characters is on; otherwise that sample gets no
    // style and only the other one shows the choice.
    const bool onCharacters = character_.has_value() || choices_.saved().bubbleOnCharacters;
    auto* ic = new cosmetics::BubbleSample(onCharacters ? chosen : std::nullopt,
                                           texts.bubbleSampleInCharacter(), t.colors.bubbleIc, 15, true, box);
    ic->setObjectName(QStringLiteral("bubble-preview-ic"));
    column->addWidget(ic, 0, Qt::AlignLeft);
    auto* ooc = new cosmetics::BubbleSample(chosen, texts.bubbleSampleOutOfCharacter(), t.colors.bubbleOoc,
                                            15, true, box);
    ooc->setObjectName(QStringLiteral("bubble-preview-ooc"));
    column->addWidget(ooc, 0, Qt::AlignLeft);
    return box;
}

QWidget* CustomizeScreen::previewFor(double width) const {
    // The profile entry has no kind, and an empty optional equals neither kind below, so it falls
    // through to the card like the border, effect and frame categories.
    const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(category_)];
    if (kind == CosmeticKind::bubble) {
        return bubblePreview(width);
    }
    if (kind == CosmeticKind::nameplate) {
        return nameplatePreview(width);
    }
    return cardPreview();
}

// The avatar goes in as a function and not as a widget, so the thumbnail can ask for one at the
// radius it needs.
QWidget* CustomizeScreen::thumbnail(const CosmeticItem& item) const {
    return customizeThumbnail(
        item, [this](double r) { return avatar(r); }, AppLocalizations::of(this).bubbleSampleShort());
}

// Builds the page for the entry without a kind. The user gets picture and name, banner and bio; a
// character gets only the banner section, and both end with the note on animated pictures. Each
// call also points bioField_ at the new field or clears it.
QWidget* CustomizeScreen::profileChoices() {
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);
    if (!character_) {
        QPushButton* edit =
            followMadeText(button(texts.editProfile(), "outlined", Glyph::editNote, t.colors.primary, page),
                           &AppLocalizations::editProfile);
        edit->setObjectName(QStringLiteral("customize-picture-and-name"));
        connect(edit, &QPushButton::clicked, this, [this] {
            // The editor is an optional service; without it the click does nothing.
            if (services_.editProfile) {
                async::detach(services_.editProfile(this), QStringLiteral("Customize"));
            }
        });
        auto* holder = new QWidget(page);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit);
        h->addStretch(1);
        column->addWidget(
            followMadeText(customizeSection(texts.customizePictureAndName(), std::nullopt, holder, page),
                           &AppLocalizations::customizePictureAndName));
    }

    auto* banner = new QWidget(page);
    auto* bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    // The switch says "shown" while the state says "hidden", hence the negation. It is locked
    // during banner work and while saving, so the choice cannot change underneath either.
    bannerColumn->addWidget(switchRow(
        texts.showBanner(), std::nullopt, !choices_.bannerHidden(), !bannerBusy_ && !saving_,
        QStringLiteral("customize-show-banner"), [this](bool on) { setBannerShown(on); }, banner));
    if (!choices_.bannerHidden()) {
        auto* buttons = new QWidget(banner);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 4, 0, 0);
        // While the banner is busy the text and icon are dropped to make room for the spinner. The
        // label depends on that flag, so it changes when the page is rebuilt.
        QPushButton* change = button(bannerBusy_ ? QString() : texts.changeBanner(), "outlined",
                                     bannerBusy_ ? std::nullopt : std::optional<Glyph>(Glyph::imageOutline),
                                     t.colors.primary, buttons);
        change->setObjectName(QStringLiteral("customize-change-banner"));
        change->setEnabled(!bannerBusy_);
        if (bannerBusy_) {
            auto* spinner = new ProgressSpinner(18, 2, std::nullopt, change);
            // The spinner is 18 px high and the button at least 40, so (40 - 18) / 2 = 11 centres
            // it vertically.
            spinner->move(12, 11);
        }
        connect(change, &QPushButton::clicked, this,
                [this] { async::detach(changeBanner(), QStringLiteral("Customize")); });
        row->addWidget(change);
        // Moving and removing act on a saved banner, so these buttons are left out when there is
        // none.
        if (choices_.saved().bannerUrl) {
            QPushButton* move = followMadeText(
                button(texts.repositionBanner(), "text", Glyph::dragHandle, t.colors.primary, buttons),
                &AppLocalizations::repositionBanner);
            move->setObjectName(QStringLiteral("customize-reposition-banner"));
            move->setEnabled(!bannerBusy_);
            connect(move, &QPushButton::clicked, this,
                    [this] { async::detach(repositionBanner(), QStringLiteral("Customize")); });
            row->addWidget(move);
            QPushButton* remove =
                followMadeText(button(texts.remove(), "text", std::nullopt, t.colors.primary, buttons),
                               &AppLocalizations::remove);
            remove->setObjectName(QStringLiteral("customize-remove-banner"));
            remove->setEnabled(!bannerBusy_);
            connect(remove, &QPushButton::clicked, this,
                    [this] { async::detach(removeBanner(), QStringLiteral("Customize")); });
            row->addWidget(remove);
        }
        row->addStretch(1);
        bannerColumn->addWidget(buttons);
    }
    column->addWidget(followMadeText(
        customizeSection(texts.profileBanner(),
                         choices_.bannerHidden() ? texts.bannerHiddenHint() : texts.bannerHint(), banner,
                         page),
        &AppLocalizations::profileBanner));

    if (!character_) {
        auto* bioBox = new QWidget(page);
        auto* bioColumn = new QVBoxLayout(bioBox);
        bioColumn->setContentsMargins(0, 0, 0, 0);
        bioField_ = new QPlainTextEdit(bioBox);
        bioField_->setObjectName(QStringLiteral("customize-bio"));
        followPlaceholder(bioField_, &AppLocalizations::bioHint);
        bioField_->setPlainText(choices_.bio());
        // The field's height stays between two and four lines plus 16 px: with a line spacing of
        // 17 that is 50 to 84 px. Longer text scrolls inside it.
        const int line = bioField_->fontMetrics().lineSpacing();
        bioField_->setMinimumHeight(2 * line + 16);
        bioField_->setMaximumHeight(4 * line + 16);
        auto* counter = label(QString(), t.colors.inkMuted, 12, false, bioBox);
        counter->setAlignment(Qt::AlignRight);
        // Set once by hand because the handler below is not connected yet. size() counts UTF-16
        // units, so an emoji outside the basic plane counts as two.
        counter->setText(QStringLiteral("%1/%2").arg(choices_.bio().size()).arg(int(kBioLimit)));
        // Connected after the field is filled, so building the page does not report the stored bio
        // to setBio() as typing.
        connect(bioField_, &QPlainTextEdit::textChanged, this, [this, counter] {
            QString text = bioField_->toPlainText();
            // Text over the limit is cut and put back: a paste that ends up 5 units too long loses
            // its last 5. The counter and setBio() below then see only the shortened text.
            if (text.size() > int(kBioLimit)) {
                text.truncate(int(kBioLimit));
                // setPlainText would emit textChanged and enter this handler again; the blocker
                // holds that off until the end of this branch.
                const QSignalBlocker block(bioField_);
                bioField_->setPlainText(text);
                // Replacing the text puts the cursor at the start, which would make the user's
                // next letters land before the bio.
                bioField_->moveCursor(QTextCursor::End);
            }
            counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(int(kBioLimit)));
            setBio(text);
        });
        bioColumn->addWidget(bioField_);
        bioColumn->addWidget(counter);
        column->addWidget(followMadeText(customizeSection(texts.aboutMe(), std::nullopt, bioBox, page),
                                         &AppLocalizations::aboutMe));
    } else {
        // A character's page has no bio field, so the pointer must not go on naming one.
        bioField_ = nullptr;
    }

    auto* note = new QWidget(page);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    auto* gif = new QLabel(note);
    setThemedPixmap(gif, Glyph::gifBoxOutline, &ThemeColors::inkMuted, 18);
    noteRow->addWidget(gif, 0, Qt::AlignTop);
    // Without a catalog the number falls back to the default constant. The lambda below keeps the
    // number because this text needs an argument, unlike those followed by a plain getter.
    const int credits = services_.catalog != nullptr ? services_.catalog->animatedPictureCredits()
                                                     : CosmeticsCatalog::kDefaultAnimatedPictureCredits;
    QLabel* hint =
        followMadeText(label(texts.animatedPictureHint(credits), t.colors.inkMuted, 12, false, note),
                       [a = credits](const AppLocalizations& t) { return t.animatedPictureHint(a); });
    hint->setWordWrap(true);
    noteRow->addWidget(hint, 1);
    column->addWidget(note);
    column->addStretch(1);
    return page;
}

// Builds the page for one cosmetic kind: a hint where the kind has one, a note when the shop is on
// and nothing is owned, the strip of items, and for the user's bubbles a switch. All state goes
// into the strip through its inputs, and picks come back through pick().
QWidget* CustomizeScreen::kindChoices(CosmeticKind kind) {
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    std::optional<QString> hint;
    switch (kind) {
        case CosmeticKind::bubble:
            hint = character_ ? texts.chatBubbleCharacterHint() : texts.chatBubbleHint();
            break;
        case CosmeticKind::cardFrame:
            hint = texts.cardFrameHint();
            break;
        case CosmeticKind::nameplate:
            hint = character_ ? texts.backdropCharacterHint() : texts.nameplateHint();
            break;
        default:
            break;
    }
    if (hint) {
        QLabel* h = label(*hint, t.colors.inkMuted, 12, false, page);
        h->setWordWrap(true);
        column->addWidget(h);
    }
    // Both are needed: a shop service, and a shop that is switched on in its current state. This
    // decides the "nothing owned" note and the way to the shop; ownership and prices below need
    // only the service.
    const bool shopMode = services_.shop != nullptr && services_.shop->shop().shop;
    const QList<CosmeticItem> items = itemsOf(kind);
    if (shopMode && items.isEmpty()) {
        QLabel* none =
            followMadeText(label(texts.customizeNothingOwned(), t.colors.inkMuted, 14, false, page),
                           &AppLocalizations::customizeNothingOwned);
        none->setObjectName(QStringLiteral("customize-nothing-owned-") + wireName(kind));
        none->setWordWrap(true);
        column->addWidget(none);
    }
    CustomizeStripView::Inputs inputs;
    inputs.kind = kind;
    inputs.items = items;
    inputs.chosen = choices_.chosen(kind);
    if (services_.shop != nullptr) {
        // The price callback keeps this plain pointer, so the service has to outlive the strip.
        CosmeticsShopService* shop = services_.shop;
        inputs.owned = shop->owned();
        inputs.priceOf = [shop](const QString& id) { return shop->priceOf(id); };
    }
    inputs.newIds = newDots_;
    inputs.avatar = [this](double r) { return avatar(r); };
    inputs.pick = [this, kind](std::optional<CosmeticItem> item) { pick(kind, std::move(item)); };
    if (shopMode) {
        inputs.getMore = [this, kind] { openShop(kind); };
    }
    // A newly built strip remembers nothing, so the choice before the last pick and the time of
    // that pick are handed to it. A kind that has not been picked from has no entry, and the
    // fields keep their defaults.
    if (const auto last = picks_.constFind(int(kind)); last != picks_.constEnd()) {
        inputs.previous = last->previous;
        inputs.changedAtMs = last->atMs;
    }
    column->addWidget(new CustomizeStripView(std::move(inputs), page));
    // A character's bubble belongs to that character anyway, as in bubblePreview(), so only the
    // user is asked whether the style also covers characters. The switch is locked while an
    // earlier change is still running.
    if (kind == CosmeticKind::bubble && !character_) {
        column->addWidget(switchRow(
            texts.bubbleOnCharacters(), texts.bubbleOnCharactersHint(), choices_.saved().bubbleOnCharacters,
            !bubbleBusy_, QStringLiteral("customize-bubble-on-characters"),
            [this](bool on) { async::detach(setBubbleOnCharacters(on), QStringLiteral("Customize")); },
            page));
    }
    column->addStretch(1);
    return page;
}

// ---- Frame ----

void CustomizeScreen::build() {
    // Runs once, and the order counts: the bars and scroll areas come first, then the placing
    // callback that uses them, and rebuild() last, since it fills what was made here.
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    // The scope is on the whole page, so the thumbnails in the strips come under it as well as the
    // preview.
    new CosmeticEffectsScope(this, true);
    new CosmeticClockScope(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar_);
    back->setObjectName(QStringLiteral("customize-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        async::detach(
            [](QPointer<CustomizeScreen> s) -> QCoro::Task<void> {
                if (!s) {
                    co_return;
                }
                const bool leave = co_await s->confirmLeave();
                // The screen may have been destroyed while the question was open, so the guarded
                // pointer is tested again before it is used.
                if (s && leave) {
                    if (Navigator* navigator = Navigator::of(s)) {
                        navigator->pop();
                    }
                }
            }(QPointer<CustomizeScreen>(this)),
            QStringLiteral("Customize"));
    });
    barRow->addWidget(back);
    title_ = label(character_ ? texts.customizeCharacter(character_->name) : texts.customizeProfile(),
                   t.colors.ink, 20, true, bar_);
    title_->setObjectName(QStringLiteral("customize-title"));
    barRow->addWidget(title_, 1);
    save_ = followMadeText(button(texts.save(), "text", std::nullopt, t.colors.primary, bar_),
                           &AppLocalizations::save);
    save_->setObjectName(QStringLiteral("customize-save"));
    connect(save_, &QPushButton::clicked, this,
            [this] { async::detach(save(), QStringLiteral("Customize")); });
    barRow->addWidget(save_);
    column->addWidget(new ContentAppBar(kLargeCap, bar_, std::nullopt, this));

    // The body gets no layout of its own. Its three children are placed by the callback set below,
    // so a new child would have to be given a geometry there too.
    auto* body = new CustomizeBody(this);
    body_ = body;
    previewHost_ = new QScrollArea(body_);
    previewHost_->setObjectName(QStringLiteral("customize-preview"));
    // The member has a more general type, so this cast and those in the rebuild methods rely on a
    // QScrollArea being stored here. The same holds for categoryBar_.
    static_cast<QScrollArea*>(previewHost_)->setFrameShape(QFrame::NoFrame);
    static_cast<QScrollArea*>(previewHost_)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    categoryBar_ = new QScrollArea(body_);
    categoryBar_->setObjectName(QStringLiteral("customize-categories"));
    auto* categoryScroll = static_cast<QScrollArea*>(categoryBar_);
    categoryScroll->setFrameShape(QFrame::NoFrame);
    // The bar is one row of fixed height that moves sideways only.
    categoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pages_ = new QStackedWidget(body_);
    // One scroll area per category, in the order of the array, so that an index means the same for
    // the stack, the tabs and category_. They start empty and are filled by rebuildPage().
    for (int i = 0; i < int(kCustomizeCategories.size()); ++i) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setObjectName(QStringLiteral("customize-choices-") + categoryKey(i));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pages_->addWidget(scroll);
    }
    body->placed = [this] {
        // The layout is chosen by the window's width, not the body's.
        const double windowWidth = windowWidthOf(this);
        large_ = isLargeLayoutFor(windowWidth);
        const double cap = large_ ? kLargeCap : kCompactCap;
        // The content is capped and centred: with a cap of 1000 and a body 1200 wide, w is 1000
        // and x is 100. A narrower body is used in full, and x is 0.
        const int w = int(std::min<double>(body_->width(), cap));
        const int x = (body_->width() - w) / 2;
        const int h = body_->height();
        // Large: the preview takes a fixed column over the full height, and the category bar and
        // pages share the rest, one above the other.
        if (large_) {
            previewHost_->setGeometry(x, 0, int(kPreviewColumn), h);
            previewHost_->show();
            categoryBar_->setGeometry(x + int(kPreviewColumn), 0, w - int(kPreviewColumn),
                                      kCategoryBarHeight);
            pages_->setGeometry(x + int(kPreviewColumn), kCategoryBarHeight, w - int(kPreviewColumn),
                                h - kCategoryBarHeight);
        } else {
            const QWidget* root = window();
            // Compact: the preview takes 38% of the window's height, at most 380 px. A window of
            // 800 gives 304; from 1000 upwards it stays at 380.
            double panel = std::min(0.38 * (root != nullptr ? root->height() : h), 380.0);
            // Keeps at least 170 px for the page under the category bar. With a window of 400 and
            // a body of 300, the 152 px wanted shrink to 300 - 48 - 170 = 82.
            panel = std::min(panel, double(h - kCategoryBarHeight - 170));
            // Under 72 px a preview would be too small to show, so it is dropped and the page gets
            // the space. A body of 280 leaves 62, hence 0; negative results on very low windows
            // end here too.
            const int ph = panel < 72 ? 0 : int(panel);
            previewHost_->setVisible(ph > 0);
            previewHost_->setGeometry(x, 0, w, ph);
            categoryBar_->setGeometry(x, ph, w, kCategoryBarHeight);
            pages_->setGeometry(x, ph + kCategoryBarHeight, w, h - ph - kCategoryBarHeight);
        }
        // The preview's width and the way it is fitted depend on the layout just chosen. This
        // comes after the visibility is set because rebuildPreview() skips a hidden host.
        rebuildPreview();
    };
    column->addWidget(body_, 1);
    rebuild();
    // The tabs, the page and the bars are made from the state again, in the new language; the
    // choices, the typed bio and the scroll place stay.
    followLanguageChanges(
        this, [this] { rebuild(); }, "page");
}

// Adds nothing of its own. Placing hangs on the body's resize, which comes when the layout has
// given the body its final size.
void CustomizeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

void CustomizeScreen::rebuild() {
    // Before build() there is no frame to fill. This one test stands for the whole frame, so
    // pages_ is used below without a check.
    if (categoryBar_ == nullptr) {
        return;
    }
    const ZtTokens t = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(4);
    // These pointers name tabs in the old strip, which is about to be deleted.
    tabs_.clear();
    // Must have one label per entry of kCustomizeCategories, in the same order, because the loop
    // below indexes it by category. A category added without its label would read past the end.
    const QString labels[] = {texts.profile(),       texts.avatarBorder(), texts.avatarEffect(),
                              texts.profileEffect(), texts.cardFrame(),    texts.chatBubble(),
                              texts.nameplate()};
    for (int i = 0; i < int(kCustomizeCategories.size()); ++i) {
        auto* tab = new QToolButton;
        tab->setObjectName(QStringLiteral("customize-category-") + categoryKey(i));
        tab->setText(labels[i]);
        tab->setCheckable(true);
        tab->setChecked(i == category_);
        tab->setAutoRaise(true);
        tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QFont f = tab->font();
        f.setBold(i == category_);
        tab->setFont(f);
        if (i == category_) {
            setThemedStyleSheet(tab, [](const ZtTokens& tokens) {
                return QStringLiteral("color: %1;").arg(tokens.colors.primary.name());
            });
        }
        connect(tab, &QToolButton::clicked, this, [this, i] { setCategory(i); });
        tabs_.append(tab);
        bool dot = false;
        // A tab gets a dot when its category has not been visited and holds at least one item
        // listed in newDots_: with items a and b and only b new, the dot shows. The profile entry
        // has no kind, so it gets none.
        if (const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(i)];
            kind && !visited_.contains(*kind)) {
            for (const CosmeticItem& item : itemsOf(*kind)) {
                dot = dot || newDots_.contains(item.id);
            }
        }
        NewFeatureDot::Options options;
        options.semanticLabel = texts.featureBadgeNew();
        row->addWidget(new NewFeatureDot(dot, tab, options));
    }
    row->addStretch(1);
    replaceWidget(static_cast<QScrollArea*>(categoryBar_), strip);
    // The category bar does not stretch its content, so the strip takes the size its tabs need and
    // scrolls when it is wider than the bar.
    strip->adjustSize();
    pages_->setCurrentIndex(category_);
    rebuildPage(category_);
    rebuildPreview();
    rebuildBars();
}

// Remakes a single page; the others keep their content until they are rebuilt themselves. The
// index must be one of the stack's, as build() made them.
void CustomizeScreen::rebuildPage(int index) {
    auto* scroll = static_cast<QScrollArea*>(pages_->widget(index));
    // Read before the page is replaced, since swapping the widget can reset the bar. setValue
    // later keeps the value within the bar's range, so a page that became shorter does not scroll
    // past its end.
    const int at = scroll->verticalScrollBar()->value();
    const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(index)];
    QWidget* page = kind ? kindChoices(*kind) : profileChoices();
    replaceWidget(scroll, page);
    scroll->verticalScrollBar()->setValue(at);
}

void CustomizeScreen::rebuildPreview() {
    // A preview that cannot be seen is not built. The placing callback calls this again after the
    // layout has changed, which fills a host that has come back.
    if (previewHost_ == nullptr || !previewHost_->isVisible()) {
        return;
    }
    auto* scroll = static_cast<QScrollArea*>(previewHost_);
    const std::optional<CosmeticKind> kind = kCustomizeCategories[size_t(category_)];
    // Bubbles and nameplates have a preview of their own; all other categories share the key
    // "card". Going from border to card frame keeps the key, going from border to bubble changes
    // it.
    const QString key = kind == CosmeticKind::bubble || kind == CosmeticKind::nameplate
                            ? wireName(*kind)
                            : QStringLiteral("card");
    // Only a change of key cross-fades; the card stays in place between the card-based categories.
    if (key != previewKey_ && !previewKey_.isEmpty()) {
        if (QWidget* old = scroll->widget(); old != nullptr && old->isVisible()) {
            // At most one fade exists at a time: switching quickly deletes the one still running.
            // Deleting null when there is none does nothing.
            delete previewHost_->findChild<QWidget*>(kPreviewFadeName, Qt::FindDirectChildrenOnly);
            // The picture has to be taken now, before the new preview replaces the old one. The
            // fade is a child of the host and not of the scrolled widget, so it survives that
            // replacement; its position is mapped to match.
            new PreviewFade(scroll->viewport()->grab(), scroll->viewport()->mapTo(previewHost_, QPoint(0, 0)),
                            kPreviewFadeMs, previewHost_);
        }
    }
    // Stored after the comparison. It is empty before the first preview, which therefore appears
    // without a fade.
    previewKey_ = key;
    // In the compact layout 32 px are kept free and the width stops at 420: a host of 360 gives
    // 328, one of 600 gives 420.
    const double width = large_ ? 388 : std::min(double(previewHost_->width()) - 32, 420.0);
    // Large: a scrolling column, the preview fitted to its width; compact: fitted into the panel.
    auto* fitted = new FittedPreview(previewFor(width), !large_, 12);
    fitted->setAttribute(Qt::WA_TransparentForMouseEvents);  // the preview takes no input
    const Qt::ScrollBarPolicy bars = large_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    scroll->setVerticalScrollBarPolicy(bars);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    replaceWidget(scroll, fitted);
    if (QWidget* fade = previewHost_->findChild<QWidget*>(kPreviewFadeName, Qt::FindDirectChildrenOnly)) {
        // A rebuild during a fade, for example by a resize, puts in a new preview; the fade must
        // stay on top of it to be seen.
        fade->raise();
    }
}

// Brings the bars in line with the state. The save button and title are kept and updated, while
// the buy bar is thrown away and made anew, because its item, price and busy state are given to it
// when it is created.
void CustomizeScreen::rebuildBars() {
    const bool dirty = choices_.dirty();
    if (save_ != nullptr) {
        // Saving needs something unsaved and no save already running, so a second click cannot
        // start another.
        save_->setEnabled(dirty && !saving_);
        save_->setText(saving_ ? QString() : AppLocalizations::of(this).save());
        auto* spinner = save_->findChild<ProgressSpinner*>();
        // A spinner already there is left alone, so repeated calls during one save do not restart
        // it. A new one is centred: in a button 80 wide, (80 - 18) / 2 = 31. It needs show()
        // because the button may already be visible.
        if (saving_ && spinner == nullptr) {
            spinner = new ProgressSpinner(18, 2, std::nullopt, save_);
            spinner->move((save_->width() - 18) / 2, (save_->height() - 18) / 2);
            spinner->show();
        } else if (!saving_ && spinner != nullptr) {
            delete spinner;
        }
    }
    if (title_ != nullptr) {
        const AppLocalizations& texts = AppLocalizations::of(this);
        title_->setText(character_ ? texts.customizeCharacter(character_->name) : texts.customizeProfile());
    }
    if (buyBar_ != nullptr) {
        // Its button may be the one whose click brought us here.
        buyBar_->hide();
        buyBar_->deleteLater();
        buyBar_ = nullptr;
    }
    if (toBuy_) {
        // The shop's price goes first; the item's own price is used only without a shop service.
        const int price = services_.shop != nullptr ? services_.shop->priceOf(toBuy_->id) : toBuy_->price;
        // A copy for the callback, so a later change of toBuy_ cannot alter which item this bar
        // buys.
        const CosmeticItem item = *toBuy_;
        buyBar_ = new CustomizeBuyBar(
            item, price, buying_, [this, item] { async::detach(buy(item), QStringLiteral("Customize")); },
            this);
        // Added last, so it sits under the body. The body loses that height, and its resize places
        // the parts again.
        static_cast<QVBoxLayout*>(layout())->addWidget(buyBar_);
    }
    // Leaving while dirty goes through the discard dialog (the back button and Escape ask).
    if (Route* route = Route::of(this)) {
        // The screen may not be inside a route; then there is nothing to tell. The flag is set on
        // each call, so it is lifted again once the changes are saved or undone.
        route->setDismissible(!dirty);
    }
}

void CustomizeScreen::stateChanged() {
    // Listeners are told first, so whatever they change in the state is already in place when the
    // page is rebuilt. Callers must have updated the state before calling this.
    Q_EMIT changed();
    rebuild();
}

}  // namespace zt
