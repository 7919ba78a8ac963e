// The composer's plus menu (a frosted overlay just above the plus button, its items with their
// conditions and marks), the dice tray and coin flip started from it, and the notes for AI characters.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/services/feature_discovery_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/widgets/ai_context_dialog.h"
#include "features/chat/presentation/widgets/composer_media.h"
#include "features/chat/presentation/widgets/dice_compose_seam.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/coin/domain/flip_command.h"
#include "features/games/data/games_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

// Opens the plus menu as a layer over the whole window and starts what its items stand for.
// showMenu clears the plus button's marks, has buildGlassMenu assemble the card and places it;
// menuEntry_ points to the layer while the menu is open. An item first removes the menu and then
// runs its action, mostly a detached coroutine. The "new" marks are read by loadFeatureBadges,
// kept in flags, and cleared as the user opens the menu or the dice tray.
Q_LOGGING_CATEGORY(lcComposerMenu, "zt.chat.composer.menu")

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// The plus button's lead, built on first use. loadFeatureBadges asks about it and showMenu reports
// it as followed, so both must use this same object's values.
const NewItemsLead& dicePlusLead() {
    static const NewItemsLead lead{u"dice.plus"_s, {u"dice_studio"_s, {u"dice_set"_s}}};
    return lead;
}

// Has the same target as the plus button's lead but its own name, so following one in showMenu and
// the other in openDiceTrayFromMenu are separate steps.
const NewItemsLead& diceRowLead() {
    static const NewItemsLead lead{u"dice.row"_s, {u"dice_studio"_s, {u"dice_set"_s}}};
    return lead;
}

// Fills the window: a tap outside the menu closes it (and still reaches nothing else).
class MenuCatcher : public QWidget {
public:
    explicit MenuCatcher(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(u"composer-plus-menu-barrier"_s);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // An accepted press is not passed on to the parent widgets.
        event->accept();
        if (onTap_) {
            // This leads to removeMenu, which hides the layer but defers its deletion, so the
            // catcher still exists when the handler returns.
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

// The frosted card: the blurred picture of what lies behind, the surface at 80 %, a hairline border
// and a soft shadow.
class GlassMenu : public QWidget {
public:
    GlassMenu(QImage behind, QWidget* parent) : QWidget(parent), behind_(std::move(behind)) {
        setObjectName(u"composer-plus-menu"_s);
    }
    // A starting value; buildGlassMenu replaces it with the theme's radius.
    double radius = 16;

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card is drawn 4 px inside the widget, which leaves room for the halos. showMenu
        // allows for this margin when it places the widget.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        // Three faint layers overlap, so the shadow is darkest next to the card. Each is shifted 1
        // px down: the outermost reaches 3 px to the sides, 2 above and 4 below, which just fits
        // the margin.
        for (int i = 3; i >= 1; --i) {
            QPainterPath halo;
            halo.addRoundedRect(box.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
            painter.fillPath(halo, QColor(0, 0, 0, 8));
        }
        painter.save();
        // The clip rounds the picture's corners. It is lifted again before the outline is drawn,
        // which would otherwise lose its outer half.
        painter.setClipPath(shape);
        // Without a picture only the veil is painted, and the card is simply see-through.
        if (!behind_.isNull()) {
            painter.drawImage(box, behind_);
        }
        QColor veil = scheme.surface;
        veil.setAlphaF(0.8f);
        painter.fillPath(shape, veil);
        painter.restore();
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.drawPath(shape);
    }

private:
    QImage behind_;
};

// One item: the icon (in a "new" dot), the label, an optional "New" badge.
class MenuItem : public QWidget {
public:
    MenuItem(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the item, so sliding off before letting go calls the tap
        // off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }
    void paintEvent(QPaintEvent*) override {
        if (underMouse()) {
            QPainter painter(this);
            QColor hover = palette().color(QPalette::WindowText);
            hover.setAlphaF(0.06f);
            painter.fillRect(rect(), hover);
        }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::function<void()> onTap_;
};

}  // namespace

// Tells whether the plus button shows its dot. The picture mark counts only with AI features on,
// since the menu has no picture item without them.
bool MessageInputBarState::plusDotted() const {
    const bool ai = context_.aiFeaturesOn && context_.aiFeaturesOn();
    return diceMenuNew_ || dicePlusLead_ || (pictureMenuNew_ && ai);
}

void MessageInputBarState::refreshPlusDot() {
    // A dot that has not been created yet, or is of another type, gives null and is left alone.
    if (auto* dot = qobject_cast<NewFeatureDot*>(plusDot_)) {
        dot->setShow(plusDotted());
    }
}

void MessageInputBarState::loadFeatureBadges() {
    FeatureDiscoveryService* discovery = context_.discovery;
    try {
        if (discovery == nullptr) {
            // A missing service takes the same way as one that fails: the handler below turns all
            // six marks off, so none is left half loaded.
            throw Exception(u"no discovery service"_s);
        }
        diceMenuNew_ = discovery->isUnseen(u"dice.menu"_s);
        dicePlusLead_ = discovery->showsLead(dicePlusLead());
        pictureMenuNew_ = discovery->isUnseen(u"chat_picture.menu"_s);
        diceTrayNew_ = discovery->isUnseen(u"dice.tray"_s);
        diceRowLead_ = discovery->showsLead(diceRowLead());
        pictureRowNew_ = discovery->isUnseen(u"chat_picture.row"_s);
    } catch (...) {
        diceMenuNew_ = dicePlusLead_ = pictureMenuNew_ = diceTrayNew_ = diceRowLead_ = pictureRowNew_ = false;
    }
    if (plusDot_ != nullptr) {
        refreshPlusDot();
    }
}

// Direct chats have no games item, so nothing is asked for them.
void MessageInputBarState::askGamesOffered() {
    if (view_.isDirect || context_.gamesOffered == nullptr) {
        return;
    }
    context_.gamesOffered->refresh();
}

// Opens or closes the menu, with menuEntry_ as the sign that it is open. During an upload the
// button does nothing.
void MessageInputBarState::toggleMenu() {
    if (uploading_) {
        return;
    }
    if (menuEntry_) {
        removeMenu();
    } else {
        showMenu();
    }
}

// Order matters here: the marks are cleared first, then the card is built while the layer is still
// hidden, and only after that is the layer shown. This way the picture grabbed for the frosted
// look contains neither the layer nor the menu.
void MessageInputBarState::showMenu() {
    askGamesOffered();
    if (FeatureDiscoveryService* discovery = context_.discovery) {
        discovery->markSeen(u"dice.menu"_s);
        discovery->followLead(dicePlusLead());
        // With AI features off the picture item is not in the menu, so its mark is kept until the
        // menu opens with the item in it.
        if (context_.aiFeaturesOn && context_.aiFeaturesOn()) {
            discovery->markSeen(u"chat_picture.menu"_s);
            pictureMenuNew_ = false;
        }
    }
    // Cleared even without a discovery service, so the dot goes out in any case.
    diceMenuNew_ = false;
    dicePlusLead_ = false;
    refreshPlusDot();
    QWidget* host = window();
    auto* layer = new QWidget(host);
    layer->setObjectName(u"composer-plus-menu-layer"_s);
    layer->setGeometry(host->rect());
    layer->setAttribute(Qt::WA_NoSystemBackground);
    // Created before the card, so it lies beneath it: taps on the card reach the items, and taps
    // elsewhere reach the catcher.
    auto* catcher = new MenuCatcher([this] { removeMenu(); }, layer);
    catcher->setGeometry(layer->rect());
    menuEntry_ = layer;
    QWidget* menu = buildGlassMenu();
    menu->setParent(layer);
    const int maxWidth = menuMaxWidth();
    // The lower bound gives way when there is little room, because std::clamp needs its lower
    // bound not to exceed the upper one: with 120 px available the bounds are 120 and 120, not 160
    // and 120.
    const int width = std::clamp(menu->sizeHint().width(), std::min(160, maxWidth), maxWidth);
    const int height = menu->sizeHint().height();
    // Worked through: with the button at (20, 700) and a height of 300, the widget's top is 700 -
    // 16 - 300 + 4 = 388 and its bottom 688. Less the 4 px margin, the visible card ends at 684,
    // which is 16 above the button.
    const QPoint plusTopLeft = plus_->mapTo(host, QPoint(0, 0));
    // Its bottom-left corner 16 px above the plus button's top-left corner (the card has a 4 px shadow
    // margin).
    menu->setGeometry(plusTopLeft.x() - 4, plusTopLeft.y() - 16 - height + 4, width + 8, height);
    layer->show();
    layer->raise();
    menu->show();
    watchBackNavigation();
}

// Called from the mouse handlers of the catcher and the items, which are inside the layer, so the
// layer is hidden at once and deleted later. The pointer is cleared first, so a second call finds
// no menu.
void MessageInputBarState::removeMenu() {
    if (menuEntry_) {
        QWidget* entry = menuEntry_;
        menuEntry_.clear();
        entry->hide();
        entry->deleteLater();
    }
    watchBackNavigation();
}

// The room from the plus button to 8 px before the window's right edge, at most 400. A window 360
// wide with the button at 12 gives 340; one 1000 wide gives 400.
int MessageInputBarState::menuMaxWidth() const {
    const QWidget* host = window();
    const int screenWidth = host->width();
    // Before the button has been laid out it has no usable position, so a left edge of 8 is
    // assumed.
    const int left = plus_->width() > 0 ? plus_->mapTo(host, QPoint(0, 0)).x() : 8;
    return std::clamp(screenWidth - 8 - left, 0, 400);
}

// A missing source and an exception both count as no AI characters, so the notes item is left out
// instead of the menu failing.
bool MessageInputBarState::hasAiCharacters() const {
    try {
        if (!(context_.aiFeaturesOn && context_.aiFeaturesOn())) {
            return false;
        }
        if (!context_.chatCharacters) {
            return false;
        }
        const QList<ChatCharacter> characters = context_.chatCharacters();
        return std::any_of(characters.begin(), characters.end(),
                           [](const ChatCharacter& c) { return c.isAi; });
    } catch (...) {
        return false;
    }
}

// Returns the card without a parent; showMenu puts it into the layer. Which items appear is
// decided now, from the chat and the features, and does not change while the menu is open.
QWidget* MessageInputBarState::buildGlassMenu() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
    const ColorScheme& scheme = theme->scheme;
    const bool ai = context_.aiFeaturesOn && context_.aiFeaturesOn();

    // What lies behind the menu, blurred (sigma 10), for the frosted look.
    QImage behind;
    if (QWidget* host = window()) {
        const QPoint at = plus_->mapTo(host, QPoint(0, 0));
        // Covers up to 420 px above the button. With the button at y 700 this is y 280 to 700, at
        // 300 it is y 0 to 300. At 0 the height is 0, the area is invalid and no picture is taken.
        const QRect area(at.x(), std::max(0, at.y() - 420), 420, std::min(at.y(), 420));
        if (area.isValid() && host->isVisible()) {
            behind = host->grab(area).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            effects::blurImage(behind, 10);
        }
    }
    auto* glass = new GlassMenu(behind, nullptr);
    glass->radius = theme->tokensOrFallback().borderRadius(16);
    auto* column = new QVBoxLayout(glass);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    const QPointer<MessageInputBarState> self(this);
    bool first = true;
    // Used only during this call, so it may capture by reference. What a MenuItem keeps for later
    // is the inner lambda, which copies self and action.
    const auto addItem = [&](Glyph icon, const QString& label, std::function<void()> action, bool dotted,
                             bool isNew, const QString& key) {
        // A divider goes before each item but the first, so leaving out an optional item never
        // leaves two in a row.
        if (!first) {
            auto* divider = new QWidget(glass);
            divider->setFixedHeight(1);
            setThemedStyleSheet(divider, [divider](const ZtTokens&) {
                return u"background: %1"_s.arg(ThemeScope::of(divider)->scheme.outlineVariant.name());
            });
            column->addWidget(divider);
        }
        first = false;
        auto* item = new MenuItem(
            [self, action] {
                // This check also serves the actions passed in below, which use self without
                // testing it.
                if (!self) {
                    return;
                }
                // The menu goes first, so that a dialog or picker opened by the action does not
                // end up with the menu over it. The item itself survives until its handler has
                // returned, as the deletion is deferred.
                self->removeMenu();
                action();
            },
            glass);
        item->setObjectName(key.isEmpty() ? u"composer-menu-"_s + label : key);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        NewFeatureDot::Options options;
        options.size = 8;
        options.inset = -1;
        options.semanticLabel = l10n.featureBadgeNew();
        line->addWidget(new NewFeatureDot(dotted, new GlyphIcon(icon, 20, scheme.primary), options, item));
        auto* text = new QLabel(label, item);
        QFont font = text->font();
        font.setWeight(QFont::Medium);
        text->setFont(font);
        line->addWidget(text, 1);
        if (isNew) {
            line->addWidget(followMadeText(new NewFeatureBadge(l10n.featureBadgeNew(), item),
                                           &AppLocalizations::featureBadgeNew));
        }
        column->addWidget(item);
    };
    const ComposerMedia media = ComposerMedia::here();
    if (media.hasCamera) {
        addItem(
            Glyph::addPhoto, l10n.camera(), [] {}, false, false, u"composer-camera"_s);
    }
    addItem(
        Glyph::photoLibraryOutline, ComposerMedia::libraryLabel(l10n, media.library, true),
        [self] { async::detach(self->pickFromLibrary(), u"[Composer] library"_s); }, false, false,
        u"composer-library"_s);
    if (ai) {
        addItem(
            Glyph::autoAwesome, l10n.chatPictureCreate(),
            [self] { async::detach(self->createPicture(), u"[Composer] picture"_s); }, pictureRowNew_, false,
            u"composer-create-picture"_s);
    }
    addItem(
        Glyph::attachFile, l10n.dmFile(), [self] { async::detach(self->pickFile(), u"[Composer] file"_s); },
        false, false, u"composer-file"_s);
    addItem(
        Glyph::person, l10n.character(), [self] { self->toggleSpeakerPicker(); }, false, false,
        u"composer-character"_s);
    // Only group chats with at least one AI character offer the notes.
    if (!view_.isDirect && hasAiCharacters()) {
        addItem(
            Glyph::smartToyOutline, l10n.aiContext(),
            [self] { async::detach(self->showAiContextDialog(), u"[Composer] AI notes"_s); }, false, false,
            u"composer-ai-notes"_s);
    }
    // The dice row shows either the dot or the "New" badge, not both: the lead's dot waits until
    // the tray's own mark is gone.
    addItem(
        Glyph::casino, l10n.diceRollTitle(),
        [self] { async::detach(self->openDiceTrayFromMenu(), u"[Composer] dice tray"_s); },
        diceRowLead_ && !diceTrayNew_, diceTrayNew_, u"composer-dice"_s);
    addItem(
        Glyph::circleOutline, l10n.coinFlipTitle(),
        [self] { async::detach(self->flipFromMenu(), u"[Composer] flip"_s); }, false, false,
        u"composer-flip"_s);
    // Without a source that could say otherwise, games count as offered.
    const bool gamesOffered = context_.gamesOffered == nullptr || context_.gamesOffered->value();
    if (!view_.isDirect && gamesOffered) {
        addItem(
            Glyph::event, l10n.gamesMenu(),
            [self] {
                if (self->context_.showGamesSheet) {
                    self->context_.showGamesSheet(self, self->view_.chatId, self->view_.onJumpToMessage);
                }
            },
            false, false, u"composer-games"_s);
    }
    return glass;
}

// Opens the dice tray with the composer's text as its starting value and rolls what the user
// chose. The marks are cleared on opening, even if the tray is then closed without a roll.
QCoro::Task<> MessageInputBarState::openDiceTrayFromMenu() {
    if (FeatureDiscoveryService* discovery = context_.discovery) {
        discovery->markSeen(u"dice.tray"_s);
        discovery->followLead(diceRowLead());
    }
    diceTrayNew_ = false;
    diceRowLead_ = false;
    QString text = view_.controller->text().trimmed();
    // For a roll command only its arguments are passed on; other text goes to the tray as it
    // stands, and empty text becomes no value at all.
    if (isRollCommand(text)) {
        text = rollCommandArgs(text);
    }
    std::optional<QString> initial;
    if (!text.isEmpty()) {
        initial = text;
    }
    const QPointer<MessageInputBarState> self(this);
    QCoro::Task<std::optional<DiceRollIntent>> tray = context_.diceTray
                                                          ? context_.diceTray(this, view_.chatId, initial)
                                                          : openDiceTray(this, view_.chatId, initial);
    const std::optional<DiceRollIntent> intent = co_await std::move(tray);
    // No intent means that the tray was left without a choice. The widget is checked too, since
    // the tray may stay open for a long time.
    if (!intent || !self) {
        co_return;
    }
    std::optional<QString> label = intent->label;
    // The first argument says whether the tray started from text in the composer, whether or not
    // that text was a roll command.
    QCoro::Task<> roll = rollDice(initial.has_value(), std::move(label), intent->notation, intent->themeId);
    co_await std::move(roll);
}

// Flips a coin at once, without a dialog. Only a flip command in the composer is used up and lends
// its arguments as the label; other text, such as a draft, is neither cleared nor used.
QCoro::Task<> MessageInputBarState::flipFromMenu() {
    const QString text = view_.controller->text();
    bool clear = false;
    std::optional<QString> label;
    if (isFlipCommand(text)) {
        clear = true;
        // The roll command's helper also splits the arguments off a flip command. Empty arguments
        // leave the label unset.
        const QString args = rollCommandArgs(text);
        if (!args.isEmpty()) {
            label = args;
        }
    }
    QCoro::Task<> flip = flipCoin(clear, std::move(label), u"menu"_s);
    co_await std::move(flip);
}

// Loads the user's notes, lets the user edit them and saves the result. The fresh list is tried
// first and the cached one only if that fails, and the dialog opens even if neither gave anything.
QCoro::Task<> MessageInputBarState::showAiContextDialog() {
    const QPointer<MessageInputBarState> self(this);
    const std::optional<QString> me = context_.myUserId;
    // Taken before the first await, so the text is at hand for a save that fails much later.
    const QString failed = AppLocalizations::of(this).failedToSaveAiContext();
    // What the dialog starts from: the fetched notes, else the cached participant's; none could be read.
    std::optional<QString> current;
    // Tells "read, and there were none" apart from "could not be read"; both leave current empty,
    // but only the first allows an empty save.
    bool read = false;
    if (me && !me->isEmpty()) {
        try {
            if (!context_.services.freshParticipants) {
                // Thrown so that a missing source is logged and followed by the cache, just like a
                // failed request.
                throw Exception(u"no participant source"_s);
            }
            QCoro::Task<QList<ChatParticipant>> fetching = context_.services.freshParticipants(view_.chatId);
            const QList<ChatParticipant> participants = co_await std::move(fetching);
            // A fetched list counts as read even if the user is not in it. The cached list below
            // counts only if the user is found there.
            read = true;
            for (const ChatParticipant& p : participants) {
                if (p.userId == *me) {
                    current = p.aiContext;
                    break;
                }
            }
        } catch (...) {
            const std::exception& error = caughtException();
            qCWarning(lcComposerMenu).noquote()
                << u"⚠️ Could not load notes for AI characters: "_s + failureText(error);
        }
        if (!read && self && context_.services.cachedParticipants) {
            if (const std::optional<QList<ChatParticipant>> cached =
                    context_.services.cachedParticipants(view_.chatId)) {
                for (const ChatParticipant& p : *cached) {
                    if (p.userId == *me) {
                        read = true;
                        current = p.aiContext;
                        break;
                    }
                }
            }
        }
    } else {
        read = true;  // nobody signed in: nothing stored to keep
    }
    if (!self) {
        co_return;
    }
    // The dialog needs a text, so missing notes start as an empty one.
    QCoro::Task<std::optional<QString>> dialog = showAiNotesDialog(this, current.value_or(QString()));
    const std::optional<QString> result = co_await std::move(dialog);
    // No result means that the dialog was dismissed, which is different from an empty text: the
    // latter is a wish to remove the notes.
    if (!result || !self) {
        co_return;
    }
    // Nothing could be read: an empty save would erase notes the user never saw.
    if (!read && result->isEmpty()) {
        // For example, with both sources failing the dialog opens empty; confirming it unchanged
        // ends here, while typed text is still saved.
        co_return;
    }
    try {
        if (!context_.services.saveAiContext) {
            throw Exception(u"Failed to update AI context: not available"_s);
        }
        // Empty notes are passed on as no value, not as an empty string.
        std::optional<QString> notes;
        if (!result->isEmpty()) {
            notes = *result;
        }
        QCoro::Task<void> saving = context_.services.saveAiContext(view_.chatId, std::move(notes));
        co_await std::move(saving);
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcComposerMenu).noquote()
            << u"⚠️ Could not save notes for AI characters: "_s + failureText(error);
        // The failure is logged in any case, but shown only while the composer still exists.
        if (self) {
            showError(failed);
        }
    }
}

}  // namespace zt
