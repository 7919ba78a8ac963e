/*
 * Shows a bottom sheet in which a character's portrait is priced, painted by the service and then
 * chosen or left. showPortraitSheet builds a PortraitSheet and starts its price read in the
 * background, then waits for the route to close with an image id or nothing. A paint passes
 * consent and the slot gate under busy_, then runs create() under painting_. State changes end in
 * refresh(), which derives labels, visibility and the current page from price_, tier_, result_ and
 * painting_. Service work goes through PortraitClient, whose callables hold service pointers and
 * character data by value, so a copy can outlive the sheet.
 */
#include "features/character/presentation/form/portrait_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/purchases/slot_gate.h"
#include "core/services/credits_service.h"
#include "core/services/media_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kNoteMax = 300;

// Makes a wrapping label. Plain text format matters because names end up in these labels: one
// containing "<b>" appears as typed instead of being read as rich text.
QLabel* text(const QString& value, int px, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setLabelFace(label, px, weight, colour);
    return label;
}

// Turns an empty string into no value. Spaces count as content here, so create() trims the note
// before calling this.
std::optional<QString> orNone(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// The painted portrait: a square at most 320 wide with the theme's corners for 16; while it loads a
// box in the highest surface colour with a small ring, and the same box with a broken picture when it
// cannot load.
class PortraitPicture : public QWidget {
public:
    static constexpr int kMaxSide = 320;

    explicit PortraitPicture(QWidget* parent) : QWidget(parent) {
        setMaximumWidth(kMaxSide);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts ask heightForWidth() when the size policy carries this flag; without it the
        // picture would not be kept square as the sheet narrows.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Replaces the image and its spinner when the address changes. refresh() calls this on each
    // state change while a result exists, so the early return keeps an unchanged picture from
    // being loaded again. The image_ test lets the first call through even if its address equals
    // the initial empty address_.
    void setAddress(const QString& address) {
        if (image_ && address == address_) {
            return;
        }
        address_ = address;
        delete image_;
        delete spinner_;
        // The requested size is in device pixels: at a ratio of 1.5 the 320 side becomes 480, so
        // the picture stays sharp on dense screens.
        image_ =
            new InstantImage(AppImages::attachment(address, int(kMaxSide * devicePixelRatioF())), {}, this);
        const auto theme = ThemeScope::of(this);
        const QColor fill = theme->scheme.surfaceContainerHighest.isValid()
                                ? theme->scheme.surfaceContainerHighest
                                : theme->scheme.surface;
        const QColor ink = theme->scheme.onSurfaceVariant;
        // The painters capture colours by value, so they need neither the theme object nor this
        // widget when they run.
        image_->setPlaceholder([fill](QPainter& p, const QRectF& box) { p.fillRect(box, fill); });
        image_->setErrorPainter([fill, ink](QPainter& p, const QRectF& box) {
            p.fillRect(box, fill);
            paintGlyph(p, Glyph::brokenImage, QRectF(box.center() - QPointF(24, 24), QSizeF(48, 48)), ink);
        });
        spinner_ = new ProgressSpinner(24, 2, std::nullopt, this);
        // Connected once both children exist, because place() uses the spinner as well as the
        // image. Each change of the image's state runs place() again, which decides whether the
        // spinner still shows.
        connect(image_, &InstantImage::changed, this, [this] { place(); });
        place();
        // A child added to a parent that is already visible stays hidden until shown. place() has
        // run by now, so the first paint has its geometry and clip.
        image_->show();
    }

    bool hasHeightForWidth() const override { return true; }
    // A width of 280 gives a height of 280; a width of 500 gives 320.
    int heightForWidth(int width) const override { return std::min(width, kMaxSide); }
    QSize sizeHint() const override { return {kMaxSide, kMaxSide}; }
    InstantImage* image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Lays out the image as the largest square that fits, centred across and aligned to the top.
    // For a widget 300 wide and 200 high the side is 200 and the left edge (300 - 200) / 2 = 50.
    // Does nothing before the first setAddress(), since a resize can come earlier.
    void place() {
        if (!image_) {
            return;
        }
        const int side = std::min({width(), height(), kMaxSide});
        const QRect box((width() - side) / 2, 0, side, side);
        image_->setGeometry(box);
        const qreal r = zt(this).borderRadius(16);
        // The clip is in the image's own coordinates, so it starts at 0,0 and not at the box's
        // position. It depends on the side and must be rebuilt on each resize.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box.size())), r, r);
        image_->setClipPath(clip);
        spinner_->move(box.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
        // The spinner stands for loading: it goes once there is a picture, and also on failure,
        // where the error painter's broken picture takes its place.
        spinner_->setVisible(!image_->hasPicture() && !image_->failed());
        spinner_->raise();
    }

    QString address_;
    InstantImage* image_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
};

}  // namespace

// Looks the services up once and captures them as plain pointers, so they must outlive the client
// and its copies. An unregistered service becomes null, and each callable has its own answer to
// that. Description and personality are fixed here; edits made to them later do not reach the
// painting.
PortraitClient PortraitClient::forCharacter(QString characterId, QString name, QString description,
                                            QString personality) {
    locator::Locator& registry = locator::locator();
    CharacterService* service =
        registry.isRegistered<CharacterService>() ? &registry.get<CharacterService>() : nullptr;
    CharacterRepository* repository =
        registry.isRegistered<CharacterRepository>() ? &registry.get<CharacterRepository>() : nullptr;
    MediaService* media = registry.isRegistered<MediaService>() ? &registry.get<MediaService>() : nullptr;
    CreditsService* credits =
        registry.isRegistered<CreditsService>() ? &registry.get<CreditsService>() : nullptr;
    PortraitClient client;
    client.price = [service, characterId]() -> QCoro::Task<PortraitPrice> {
        // Without the service the default price is returned, which is the one the sheet already
        // starts with.
        if (!service) {
            co_return PortraitPrice{};
        }
        QCoro::Task<PortraitPrice> asking = service->getPortraitPrice(characterId);
        co_return co_await std::move(asking);
    };
    client.create = [service, media, characterId, description, personality](
                        std::optional<QString> note, PortraitTier tier,
                        int cost) -> QCoro::Task<CharacterPortrait> {
        // The false means no network trouble, so PortraitSheet::create() shows the general failure
        // text instead of the connection one.
        if (!service) {
            throw PortraitFailed(false);
        }
        // An empty description or personality is sent as no value. The cost passed along is the
        // one the sheet read when painting began.
        QCoro::Task<CharacterPortrait> painting = service->createPortrait(
            characterId, orNone(description), std::move(note), orNone(personality), cost, tier);
        const CharacterPortrait portrait = co_await std::move(painting);
        if (media) {
            // Avatars show the new picture without asking for it.
            media->remember(
                MediaObject{portrait.imageId, portrait.cdnUrl, MediaStatus::active, std::nullopt});
        }
        co_return portrait;
    };
    client.ensureSlot = [repository, characterId, name](QWidget* context) -> QCoro::Task<bool> {
        // Without a repository there are no slots to check, so the gate lets the painting go on.
        if (!repository) {
            co_return true;
        }
        // Both callables hold the repository pointer and a copy of the id, so the gate can run
        // them without reaching into this closure.
        SlotQuery load = [repository, characterId] { return repository->getImageSlots(characterId); };
        SlotPurchase buy = [repository, characterId](int cost, int packs) {
            return repository->purchaseImageSlot(characterId, cost, packs);
        };
        QCoro::Task<bool> gate = ensureFreeSlot(context, imageSlotCopy(name), load, buy);
        co_return co_await std::move(gate);
    };
    client.applyBalance = [credits](int balance) {
        if (credits) {
            credits->applyBalance(balance);
        }
    };
    client.consent = [](QWidget* context) { return ensureAiConsent(context); };
    client.insufficientCredits = [](QWidget* context, int cost) -> QCoro::Task<void> {
        // The dialog's answer is dropped: the sheet does not paint again by itself afterwards, and
        // the user has to press the button.
        QCoro::Task<bool> asking = showInsufficientCreditsDialog(context, cost);
        co_await std::move(asking);
    };
    return client;
}

// Builds the three pages and ends with refresh(), which fills the labels left empty here and picks
// the form page. Theme and texts come from `from` when given, because showPortraitSheet makes the
// sheet without a parent, so it has no surroundings of its own to take them from yet.
PortraitSheet::PortraitSheet(QString name, PortraitClient client, QWidget* from, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), from_(from), client_(std::move(client)) {
    setObjectName(u"portrait-sheet"_s);
    const QWidget* context = from ? from : parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new GlyphIcon(Glyph::brushOutline, 22, tokens.colors.primary, this));
    QLabel* title =
        followMadeText(text(texts.portraitSheetTitle(name_), 18, QFont::DemiBold, tokens.colors.ink, this),
                       [a = name_](const AppLocalizations& t) { return t.portraitSheetTitle(a); });
    title->setObjectName(u"portrait-title"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    form_ = new QWidget(pages_);
    auto* formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    formColumn->addWidget(
        followMadeText(text(texts.portraitSheetBody(name_), 14, QFont::Normal, tokens.colors.inkMuted, form_),
                       [a = name_](const AppLocalizations& t) { return t.portraitSheetBody(a); }));
    tierBox_ = new QWidget(form_);
    auto* tierColumn = new QVBoxLayout(tierBox_);
    tierColumn->setContentsMargins(0, 0, 0, 0);
    // The 0 for the detailed tier is not seen: refresh() hides tierBox_ while there is no detailed
    // price and sets both labels anew once there is one.
    tiers_ = new SegmentedButton({texts.portraitTierStandard(price_.credits), texts.portraitTierDetailed(0)},
                                 0, tierBox_);
    tiers_->setObjectName(u"portrait-tier"_s);
    tiers_->setShowCheckMark(false);
    connect(tiers_, &SegmentedButton::selectionChanged, this,
            [this](int index) { setTier(index == 1 ? PortraitTier::detailed : PortraitTier::standard); });
    tierColumn->addWidget(tiers_);
    tierHint_ = text(QString(), 12, QFont::Normal, tokens.colors.inkMuted, tierBox_);
    tierColumn->addWidget(tierHint_);
    formColumn->addWidget(tierBox_);
    formColumn->addWidget(
        followMadeText(text(texts.portraitNoteLabel(), 13, QFont::Medium, tokens.colors.ink, form_),
                       &AppLocalizations::portraitNoteLabel));
    note_ = new QPlainTextEdit(form_);
    note_->setObjectName(u"portrait-note"_s);
    followPlaceholder(note_, &AppLocalizations::portraitNoteHint);
    note_->setFixedHeight(72);
    // Cutting the text fires textChanged again from inside this handler. Pasting 305 characters
    // gives one cut to 300, and the nested call then finds 300, which is not above the limit, and
    // stops. The length counts UTF-16 units, so an emoji may take two or more.
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        // At most 300 characters.
        const QString value = note_->toPlainText();
        if (value.size() > kNoteMax) {
            note_->setPlainText(value.left(kNoteMax));
            // setPlainText() puts the cursor at the start; moving it to the end lets the user go
            // on typing where the text was cut.
            note_->moveCursor(QTextCursor::End);
        }
    });
    formColumn->addWidget(note_);
    balance_ = text(QString(), 12, QFont::Normal, tokens.colors.inkMuted, form_);
    balance_->setObjectName(u"portrait-balance"_s);
    formColumn->addWidget(balance_);
    paint_ = new QPushButton(glyphIcon(Glyph::brushOutline, tokens.colors.onPrimary, 18), QString(), form_);
    setThemedIcon(paint_, Glyph::brushOutline, &ThemeColors::onPrimary, 18);
    paint_->setObjectName(u"portrait-paint"_s);
    paint_->setMinimumHeight(48);
    paint_->setProperty("ztButton", u"filled"_s);
    // paint() is a coroutine and a click handler cannot wait for it, so it runs detached. A second
    // click while it runs returns at once through the flags paint() checks.
    connect(paint_, &QPushButton::clicked, this, [this] { async::detach(paint(), u"PortraitPaint"_s); });
    formColumn->addWidget(paint_);
    pages_->addWidget(form_);

    paintingPage_ = new QWidget(pages_);
    auto* paintingColumn = new QVBoxLayout(paintingPage_);
    paintingColumn->setContentsMargins(0, 48, 0, 48);
    paintingColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, paintingPage_), 0, Qt::AlignCenter);
    QLabel* wait = followMadeText(
        text(texts.portraitPainting(), 14, QFont::Normal, tokens.colors.inkMuted, paintingPage_),
        &AppLocalizations::portraitPainting);
    wait->setAlignment(Qt::AlignCenter);
    paintingColumn->addWidget(wait);
    pages_->addWidget(paintingPage_);

    resultPage_ = new QWidget(pages_);
    auto* resultColumn = new QVBoxLayout(resultPage_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(10);
    auto* picture = new PortraitPicture(resultPage_);
    // Kept as a plain QWidget because PortraitPicture is local to this source file. refresh()
    // casts it back without a check, so image_ must not point to another kind of widget.
    image_ = picture;
    resultColumn->addWidget(picture);
    auto* useButton = new QPushButton(glyphIcon(Glyph::check, tokens.colors.onPrimary, 18),
                                      texts.portraitUse(), resultPage_);
    setThemedIcon(useButton, Glyph::check, &ThemeColors::onPrimary, 18);
    useButton->setObjectName(u"portrait-use"_s);
    useButton->setMinimumHeight(48);
    useButton->setProperty("ztButton", u"filled"_s);
    connect(useButton, &QPushButton::clicked, this, [this] { use(); });
    resultColumn->addWidget(useButton);
    auto* keepButton = new QPushButton(resultPage_);
    followText(keepButton, &AppLocalizations::portraitKeep);
    keepButton->setObjectName(u"portrait-keep"_s);
    keepButton->setMinimumHeight(44);
    keepButton->setProperty("ztButton", u"outlined"_s);
    connect(keepButton, &QPushButton::clicked, this, [this] { keep(); });
    resultColumn->addWidget(keepButton);
    again_ = new QPushButton(glyphIcon(Glyph::refresh, tokens.colors.primary, 18), QString(), resultPage_);
    setThemedIcon(again_, Glyph::refresh, &ThemeColors::primary, 18);
    again_->setObjectName(u"portrait-again"_s);
    again_->setProperty("ztButton", u"text"_s);
    // Another portrait uses the same path as the first, with the note and tier still held by the
    // hidden form page.
    connect(again_, &QPushButton::clicked, this, [this] { async::detach(paint(), u"PortraitPaint"_s); });
    resultColumn->addWidget(again_);
    pages_->addWidget(resultPage_);
    refresh();
}

// Follows the widget the sheet was opened from while it exists. from_ becomes null when that
// widget is destroyed, and the sheet itself is used then. The cast gives both branches one pointer
// type.
const AppLocalizations& PortraitSheet::texts() const {
    return AppLocalizations::of(from_ ? static_cast<const QObject*>(from_.data()) : this);
}

QString PortraitSheet::shownPage() const {
    if (pages_->currentWidget() == paintingPage_) {
        return u"painting"_s;
    }
    return pages_->currentWidget() == resultPage_ ? u"result"_s : u"form"_s;
}

// The price for the chosen tier, used both on the buttons and as the expected cost sent to the
// service. With 10 standard and 25 detailed, the detailed tier costs 25; if the service offers no
// detailed price, it falls back to 10.
int PortraitSheet::cost() const {
    if (tier_ == PortraitTier::detailed) {
        return price_.detailedCredits.value_or(price_.credits);
    }
    return price_.credits;
}

void PortraitSheet::setTier(PortraitTier tier) {
    tier_ = tier;
    refresh();
}

// Brings the widgets in line with the state, and can be called at any time after construction.
// Code that changes price_, tier_, result_ or painting_ must call it, or the sheet keeps showing
// the old state.
void PortraitSheet::refresh() {
    const AppLocalizations& texts = this->texts();
    tierBox_->setVisible(price_.detailedCredits.has_value());
    if (price_.detailedCredits) {
        tiers_->setSegments({texts.portraitTierStandard(price_.credits),
                             texts.portraitTierDetailed(*price_.detailedCredits)});
        tiers_->setSelectedIndex(tier_ == PortraitTier::detailed ? 1 : 0);
    }
    tierHint_->setText(tier_ == PortraitTier::detailed ? texts.portraitTierDetailedHint()
                                                       : texts.portraitTierStandardHint());
    balance_->setVisible(price_.balance.has_value());
    if (price_.balance) {
        followText(balance_,
                   [a = *price_.balance](const AppLocalizations& t) { return t.chatSeatsSheetBalance(a); });
    }
    // The number is captured by value and does not follow later changes of price or tier, so each
    // refresh hands over a new lambda with the current cost.
    followText(paint_, [a = cost()](const AppLocalizations& t) { return t.portraitPaint(a); });
    followText(again_, [a = cost()](const AppLocalizations& t) { return t.portraitAgain(a); });
    if (result_) {
        static_cast<PortraitPicture*>(image_)->setAddress(result_->cdnUrl);
        image_->setObjectName(u"portrait-image-"_s + result_->imageId);
    }
    // Painting wins over a result, and a result over the form. After a failed second painting
    // result_ is still set, so the earlier portrait returns; after a failed first one the form
    // does.
    pages_->setCurrentWidget(painting_ ? paintingPage_ : (result_ ? resultPage_ : form_));
}

// Reads the price while the sheet is already usable. Without a price callable, or when the read
// fails, price_ keeps its initial value. The sheet may be closed during the wait, so members are
// touched only after self is checked.
QCoro::Task<> PortraitSheet::start() {
    const QPointer<PortraitSheet> self(this);
    if (!client_.price) {
        co_return;
    }
    try {
        QCoro::Task<PortraitPrice> asking = client_.price();
        const PortraitPrice price = co_await std::move(asking);
        if (self) {
            price_ = price;
            refresh();
        }
    } catch (...) {
        // The start price of 10 credits stays.
    }
}

// Runs the gates, then the painting. busy_ covers consent and slot, painting_ covers the service
// call, and either one turns a further call away. A refused gate ends quietly with the current
// page unchanged.
QCoro::Task<> PortraitSheet::paint() {
    if (painting_ || busy_) {
        co_return;
    }
    const QPointer<PortraitSheet> self(this);
    busy_ = true;
    try {
        if (client_.consent) {
            QCoro::Task<bool> asking = client_.consent(this);
            const bool given = co_await std::move(asking);
            // After each wait the sheet may be gone, so busy_ is cleared only if it still exists.
            // Leaving it set on a living sheet would block every later paint.
            if (!given || !self) {
                if (self) {
                    busy_ = false;
                }
                co_return;
            }
        }
        if (client_.ensureSlot) {
            QCoro::Task<bool> gate = client_.ensureSlot(this);
            const bool go = co_await std::move(gate);
            if (!go || !self) {
                if (self) {
                    busy_ = false;
                }
                co_return;
            }
        }
    } catch (...) {
        // An error in a gate also has to release busy_ before it goes on to the caller.
        if (self) {
            busy_ = false;
        }
        throw;
    }
    // painting_ is set before busy_ is cleared, with no wait between them, so there is no moment
    // at which a second paint could slip in.
    painting_ = true;
    busy_ = false;
    refresh();
    QCoro::Task<> creating = create();
    co_await std::move(creating);
}

// Expects painting_ to be set by paint() and clears it on success and failure alike, provided the
// sheet still exists. Cost, note and tier are read before the wait, so the request matches what
// was on screen when it started.
QCoro::Task<> PortraitSheet::create() {
    const QPointer<PortraitSheet> self(this);
    const int charged = cost();
    const QString trimmed = note_->toPlainText().trimmed();
    const std::optional<QString> note = orNone(trimmed);
    const AppLocalizations& texts = this->texts();
    // A copy: the painting coroutine lives in the client's closure, and the sheet (with its client) may
    // close while it runs; the balance is applied even then.
    const PortraitClient client = client_;
    std::optional<CharacterPortrait> portrait;
    // The error is stored and sorted out below the catch, because C++ does not allow co_await
    // inside a handler. It also lets the closed-sheet check come before any message is shown.
    std::exception_ptr failure;
    try {
        QCoro::Task<CharacterPortrait> painting = client.create(note, tier_, charged);
        portrait = co_await std::move(painting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (portrait) {
        if (client.applyBalance) {
            client.applyBalance(portrait->balance);
        }
        if (self) {
            result_ = portrait;
            painting_ = false;
            price_ = price_.withBalance(portrait->balance);
            refresh();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The painting page goes first, so that each message below appears over the form or the
    // earlier portrait.
    painting_ = false;
    refresh();
    std::optional<int> shortOf;
    try {
        // Throwing the stored error again lets the handlers choose a text by its type.
        std::rethrow_exception(failure);
    } catch (const PortraitFailed& e) {
        showTopErrorSnackBar(this,
                             e.network() ? texts.noInternetConnectionPleaseCheck() : texts.portraitFailed());
    } catch (const PortraitNoFreeSlot&) {
        showTopErrorSnackBar(this, texts.portraitNoFreeSlot(name_));
    } catch (const PortraitRealPerson&) {
        showTopErrorSnackBar(this, texts.portraitRealPerson());
    } catch (const PortraitRefused&) {
        showTopErrorSnackBar(this, texts.portraitRefused());
    } catch (const PortraitNothingToDraw&) {
        showTopErrorSnackBar(this, texts.portraitNothingToDraw());
    } catch (const PortraitRateLimited&) {
        showTopErrorSnackBar(this, texts.portraitRateLimited());
    } catch (const PortraitInsufficientCredits& e) {
        // Only noted here, since the dialog has to be awaited outside the handler.
        shortOf = e.expectedCost();
    } catch (...) {
        // An answer that is not a readable portrait: the painting view goes, with the plain failure.
        showTopErrorSnackBar(this, texts.portraitFailed());
    }
    // client_ can be used here because nothing has waited since self was checked. After the dialog
    // no member is touched, so the sheet may close while it is open.
    if (shortOf && client_.insufficientCredits) {
        QCoro::Task<void> asking = client_.insufficientCredits(this, *shortOf);
        co_await std::move(asking);
    }
}

// Closes the route with the image id, which showPortraitSheet returns as the choice. Does nothing
// without a result.
void PortraitSheet::use() {
    if (result_) {
        closeRoute(this, QVariant::fromValue(result_->imageId));
    }
}

// Makes no service call and closes without an image id, so the caller gets no choice and its
// current picture stays.
void PortraitSheet::keep() {
    showTopSuccessSnackBar(this, texts().portraitSaved(name_));
    closeRoute(this);
}

QCoro::Task<std::optional<PortraitChoiceImage>> showPortraitSheet(QWidget* context, QString name,
                                                                  PortraitClient client) {
    // The sheet is built inside a callback, by which time the context may have been destroyed. The
    // guard then yields null, and the sheet falls back to its own surroundings.
    const QPointer<QWidget> guard(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [guard, name, client]() -> QWidget* {
            auto* sheet = new PortraitSheet(name, client, guard.data());
            // Detached so that the sheet opens at once with its starting price instead of waiting
            // for the service.
            async::detach(sheet->start(), u"PortraitPrice"_s);
            return sheet;
        },
        options, u"portrait_sheet"_s);
    const QVariant answer = co_await closed;
    // Covers each way of closing without a choice: an invalid answer carries no image id, and an
    // empty id is treated the same.
    if (!answer.isValid() || answer.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return PortraitChoiceImage{answer.toString()};
}

QCoro::Task<std::optional<PortraitChoiceImage>> showPortraitSheet(QWidget* context, QString characterId,
                                                                  QString name, QString description,
                                                                  QString personality) {
    // The name is copied here and moved only in the next call, which still needs it for the
    // sheet's texts.
    PortraitClient client = PortraitClient::forCharacter(std::move(characterId), name, std::move(description),
                                                         std::move(personality));
    QCoro::Task<std::optional<PortraitChoiceImage>> shown =
        showPortraitSheet(context, std::move(name), std::move(client));
    co_return co_await std::move(shown);
}

}  // namespace zt
