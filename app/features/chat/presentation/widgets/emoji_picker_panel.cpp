/*
 * Builds a tab bar over a stack of pages and keeps the two in step. The constructor does nearly
 * all the work: it decides from the callbacks and options how many tabs there are, makes the
 * buttons, then the pages, and finds or creates the state holder behind the GIFs page. A button
 * and its page share one index, and setCurrentTab changes the page, the checked button and the
 * icon colours together. Picks do not pass through the panel: the tabs get the host's callbacks
 * directly.
 */
#include "features/chat/presentation/widgets/emoji_picker_panel.h"

#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "features/chat/presentation/widgets/picker/picker_parts.h"
#include "features/emojis/data/gif_repository.h"
#include "features/emojis/presentation/bloc/gif_bloc.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The tab bar's selection spans the whole tab: a filled underline as wide as the button.
class PickerTabButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The base class paints first, so the underline lies over the button's own background: on a
    // button 40 high it covers the rows from 38 to 40.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!isChecked())
            return;
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 2, width(), 2), zt(this).colors.primary);
    }
};

}  // namespace

EmojiPickerPanel::EmojiPickerPanel(Callbacks callbacks, Options options, PickerServices services,
                                   QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), options_(options), services_(std::move(services)) {
    setObjectName(u"emoji-picker-panel"_s);
    setAutoFillBackground(false);
    // Rounded up so that a fractional height loses nothing, 99.2 becoming 100, while a negative
    // one becomes 0.
    setFixedHeight(int(std::ceil(std::max(0.0, options_.height))));
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    // The free pixel at the top is where paintEvent draws the hairline.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    tabBar_ = new QWidget(this);
    tabBar_->setObjectName(u"emoji-picker-tabs"_s);
    tabBar_->setFixedHeight(int(PickerMetrics::kTabBarHeight));
    auto* tabs = new QHBoxLayout(tabBar_);
    tabs->setContentsMargins(0, 0, 0, 1);
    tabs->setSpacing(0);
    const bool gifs = bool(callbacks_.onGifSelected);
    const QList<std::pair<Glyph, QString>> kinds = {{Glyph::emojiEmotionsOutline, u"emoji"_s},
                                                    {Glyph::photoLibraryOutline, u"stickers"_s},
                                                    {Glyph::gifBoxOutline, u"gifs"_s}};
    // The order here has to match the order in which the pages are added to the stack below,
    // because the index goes to both.
    for (int i = 0; i < (gifs ? 3 : 2); ++i) {
        auto* button = new PickerTabButton(tabBar_);
        button->setObjectName(u"emoji-picker-tab-"_s + kinds.at(i).second);
        button->setIcon(glyphIcon(kinds.at(i).first, tokens.colors.inkMuted, 22));
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tabs->addWidget(button, 1);
        tabButtons_.append(button);
        // Listens to clicked and not to toggled, since setCurrentTab changes the checked state
        // itself and would set off toggled again. A click on the current tab unchecks its button,
        // and this call checks it again.
        connect(button, &QToolButton::clicked, this, [this, i] { setCurrentTab(i); });
    }
    // Hidden instead of left out, so tabCount still counts its buttons; a hidden widget takes no
    // room in the layout.
    tabBar_->setVisible(!options_.compact);
    column->addWidget(tabBar_);

    auto* bodyHolder = new QWidget(this);
    body_ = new QStackedLayout(bodyHolder);
    column->addWidget(bodyHolder, 1);

    // Every tab is built now, so its start-up work runs at opening and its state survives switches.
    const double tabHeight = this->tabHeight();
    // The frame is made without a child because the tab needs it as parent first. It keeps the tab
    // at its full height even where the panel is lower, and the rest is cut off.
    emojiFrame_ = new AtLeastFrame(tabHeight, nullptr, bodyHolder);
    emojiTab_ = new EmojiTab(services_, callbacks_.onEmojiSelected, callbacks_.onCustomEmojiSelected,
                             options_.compact, options_.keyboardOpen, tabHeight, emojiFrame_);
    emojiFrame_->setChild(emojiTab_);
    body_->addWidget(emojiFrame_);
    auto* stickersFrame = new AtLeastFrame(tabHeight, nullptr, bodyHolder);
    stickersTab_ =
        new StickersTab(services_, callbacks_.onStickerSelected, options_.keyboardOpen, stickersFrame);
    stickersFrame->setChild(stickersTab_);
    body_->addWidget(stickersFrame);
    if (gifs) {
        // The host's state holder comes first and is only borrowed. One is created, and owned
        // here, when the host gave none but did give a repository.
        gifBloc_ = services_.gifBloc;
        if (!gifBloc_ && services_.gifs) {
            ownGifBloc_ = std::make_unique<GifBloc>(*services_.gifs);
            gifBloc_ = ownGifBloc_.get();
        }
        if (gifBloc_) {
            gifsTab_ = new GifsTab(*gifBloc_, services_.clockOrDefault(), callbacks_.onGifSelected,
                                   options_.compact, options_.keyboardOpen, bodyHolder);
            body_->addWidget(gifsTab_);
        }
    }
    setCurrentTab(0);
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete the GIFs tab would outlive a state holder owned by the panel. One borrowed from the host
// is left open.
EmojiPickerPanel::~EmojiPickerPanel() {
    // The tabs listen to the holder; they go first.
    delete gifsTab_;
    gifsTab_ = nullptr;
    if (ownGifBloc_)
        ownGifBloc_->close();
}

int EmojiPickerPanel::tabCount() const {
    return int(tabButtons_.size());
}

void EmojiPickerPanel::setCurrentTab(int index) {
    // The limit is the number of pages: with two of them, index 2 changes nothing and the current
    // tab stays.
    if (index < 0 || index >= body_->count())
        return;
    current_ = index;
    body_->setCurrentIndex(index);
    const ZtTokens tokens = zt(this);
    // Same order as the list in the constructor; a tab added or moved there has to be changed here
    // too.
    const QList<Glyph> glyphs = {Glyph::emojiEmotionsOutline, Glyph::photoLibraryOutline,
                                 Glyph::gifBoxOutline};
    for (int i = 0; i < tabButtons_.size(); ++i) {
        tabButtons_.at(i)->setChecked(i == index);
        tabButtons_.at(i)->setIcon(
            glyphIcon(glyphs.at(i), i == index ? tokens.colors.primary : tokens.colors.inkMuted, 22));
    }
}

double EmojiPickerPanel::tabHeight() const {
    return pickerTabHeight(options_.height, options_.compact);
}

// Asks whether the bar was hidden on purpose. Its visibility would also be false while the window
// is not shown yet.
bool EmojiPickerPanel::tabBarShown() const {
    return !tabBar_->isHidden();
}

QSize EmojiPickerPanel::sizeHint() const {
    return QSize(360, int(std::ceil(options_.height)));
}

void EmojiPickerPanel::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.fillRect(rect(), tokens.colors.surface);
    QColor line = tokens.colors.line;
    line.setAlphaF(0.2);
    painter.fillRect(QRectF(0, 0, width(), 1), line);
    if (tabBarShown()) {
        QColor under = tokens.colors.line;
        // The bar starts one pixel down, below the hairline, so this is its last row, which the
        // tab layout's bottom margin leaves free. With a bar 40 high the line is at y = 40.
        painter.fillRect(QRectF(0, 1 + PickerMetrics::kTabBarHeight - 1, width(), 1), under);
    }
}

}  // namespace zt
