/*
 * Lays out the chat list and the pane by width, and keeps the pane's pages in step with
 * ChatPaneController. A width change sets the controller's visibility and queues a hand-over,
 * which moves the chat between the controller's current chat with its pane page and its pending
 * chat with a full-window route. ChatPane listens to `changed` and rebuilds its stack in sync();
 * in the other direction, its observer reports pages that left, so that popping the chat clears
 * the controller. Hand-overs run on a later event-loop turn and may be queued more than once, so
 * handOver checks the state again before it acts.
 */
#include "features/chat/presentation/pane/chats_tab.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// What marks the pane's own pages among the routes of its navigator.
const QString kPanePage = QStringLiteral("pane-page");

// The placeholder of an empty pane.
class EmptyPane : public QWidget {
public:
    EmptyPane() {
        setObjectName(QStringLiteral("chat-pane-placeholder"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shared pointer is held for the whole paint so that the reference taken from it stays
        // valid.
        const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
        const ToolkitTheme& theme = *heldTheme;
        const QColor ink =
            theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
        const QRectF area = QRectF(rect()).adjusted(32, 32, -32, -32);
        QFont font = painter.font();
        font.setPixelSize(16);
        painter.setFont(font);
        const QString text = AppLocalizations::of(this).chatPaneEmpty();
        const QRectF textBox = painter.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, text);
        // Icon (56), gap (16) and text are centred as one block. In a pane 600 high with text 24
        // high, the area is 536 from y 32, the block is 96, so the icon starts at 32 + 220 = 252
        // and the text at 324.
        const double total = 56 + 16 + textBox.height();
        const double top = area.top() + (area.height() - total) / 2;
        // Only the icon is half faded; the opacity goes back to 1 before the text.
        painter.setOpacity(0.5);
        QColor faded = ink;
        painter.drawPixmap(QRectF(area.center().x() - 28, top, 56, 56).toRect(),
                           glyphIcon(Glyph::forumOutline, faded, 56).pixmap(56, 56));
        painter.setOpacity(1);
        painter.setPen(ink);
        painter.drawText(QRectF(area.left(), top + 72, area.width(), textBox.height()),
                         Qt::AlignHCenter | Qt::TextWordWrap, text);
    }
};

// Tells the pane which of its pages left.
class PaneObserver : public NavigatorObserver {
public:
    explicit PaneObserver(std::function<void(const QString&)> removed) : removed_(std::move(removed)) {}
    void didPop(Route* route, Route*) override { tell(route); }
    void didRemove(Route* route, Route*) override { tell(route); }
    // On a replace it is the old route that left, so that one is told.
    void didReplace(Route*, Route* old) override { tell(old); }

private:
    void tell(Route* route) {
        if (route && removed_)
            removed_(route->settings().arguments.toStringList().value(1));
    }
    std::function<void(const QString&)> removed_;
};

}  // namespace

ChatPane::ChatPane(bool active, QWidget* parent) : ChatPaneScope(parent) {
    setObjectName(QStringLiteral("chat-pane"));
    setActive(active);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new Navigator(this);
    navigator_->setObjectName(QStringLiteral("chat-pane-navigator"));
    layout->addWidget(navigator_);
    // The placeholder goes in first and stays at index 0, which sync() relies on. Its arguments
    // follow the scheme of the pane's pages: the shared mark, then the page's key.
    navigator_->push(std::make_unique<ShownAtOncePageRoute>(
        RouteSettings{placeholderName(), QStringList{kPanePage, QStringLiteral("chat-pane-placeholder")}},
        [] { return new EmptyPane; }));
    navigator_->addObserver(std::make_shared<PaneObserver>([this](const QString& key) { pageRemoved(key); }));
    ChatPaneController::instance().setPaneNavigator(navigator_);
    changed_ = connect(&ChatPaneController::instance(), &ChatPaneController::changed, this, &ChatPane::sync);
    // The controller may already hold a chat from before this pane existed, and no signal would
    // come for it.
    sync();
}

ChatPane::~ChatPane() {
    disconnect(changed_);
    // Cleared only if it is still this pane's navigator, so that a pane registered later is not
    // unset.
    if (ChatPaneController::instance().paneNavigator() == navigator_) {
        ChatPaneController::instance().setPaneNavigator(nullptr);
    }
}

std::optional<QString> ChatPane::shownKey() const {
    Route* top = navigator_->top();
    if (!top || top->name() == placeholderName())
        return std::nullopt;
    const QStringList marks = top->settings().arguments.toStringList();
    // A route pushed over the chat page without the mark also gives none, although the chat is
    // still beneath it.
    if (marks.value(0) != kPanePage)
        return std::nullopt;
    return marks.value(1);
}

void ChatPane::sync() {
    const std::optional<Chat>& chat = ChatPaneController::instance().currentChat();
    const std::optional<QString> wanted = chat ? std::optional<QString>(pageKey(chat->id)) : std::nullopt;
    // The pages: the placeholder, and the chat's page over it; nothing above them survives a switch.
    bool onTop = false;
    // Any depth counts, not just the top: if the wanted page is in the stack, it and the pages
    // above it stay. A change of visibility alone, or the same chat shown again, therefore
    // rebuilds nothing.
    for (Route* r : navigator_->routes())
        onTop = onTop || (wanted && r->settings().arguments.toStringList().value(1) == *wanted);
    if (onTop)
        return;
    const QList<Route*> routes = navigator_->routes();
    // Removes from the top down to index 1, over a copy of the list. The controller already holds
    // the new state here: going from chat 7 to chat 9, the removed page's "chat:7" does not match
    // "chat:9", so pageRemoved leaves the new chat alone.
    for (qsizetype i = routes.size() - 1; i >= 1; --i)
        navigator_->removeRoute(routes[i]);
    if (!chat)
        return;
    // Copied for the builder, since the reference points into the controller, whose chat can
    // change before the page is built.
    const Chat shown = *chat;
    navigator_->push(std::make_unique<ShownAtOncePageRoute>(
        RouteSettings{ChatPaneController::routeName(), QStringList{kPanePage, *wanted}},
        [shown] { return ChatPaneController::chatBuilder(shown); }));
}

void ChatPane::pageRemoved(const QString& key) {
    const std::optional<QString> current = ChatPaneController::instance().currentChatId();
    // Only the page of the current chat counts. Popping it clears the controller, and the
    // `changed` that follows brings sync() back to the placeholder.
    if (current && key == pageKey(*current))
        ChatPaneController::instance().removed();
}

ChatsTab::ChatsTab(QWidget* list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("chats-tab"));
    list_->setParent(this);
    pane_ = new ChatPane(true, this);
    pane_->hide();
    // Catches a chat set on the controller while the window is narrow; it has no visible pane, so
    // it moves to a full-window route.
    connect(&ChatPaneController::instance(), &ChatPaneController::changed, this, [this] {
        if (wide_ && !*wide_ && ChatPaneController::instance().currentChat())
            handOverLater(false);
    });
}

ChatsTab::~ChatsTab() {
    // From here on chats open as routes, as no tab is left to show a pane.
    ChatPaneController::instance().setVisible(false);
}

void ChatsTab::setTabSelected(bool selected) {
    pane_->setActive(selected);
}

void ChatsTab::showEvent(QShowEvent*) {
    layoutFor(width());
}

void ChatsTab::resizeEvent(QResizeEvent*) {
    layoutFor(width());
}

void ChatsTab::layoutFor(int width) {
    ChatPaneController& controller = ChatPaneController::instance();
    const bool wide = width >= kWideFrom;
    // An undecided wide_ does not equal false, so this needs an earlier narrow layout. The block
    // below queues the same hand-over again; the second run finds no pending chat and returns.
    if (wide && wide_ == false && controller.pendingChat())
        handOverLater(true);
    if (!wide_ || *wide_ != wide) {
        const bool decidedBefore = wide_.has_value();
        // Written before setVisible, whose signal can reach the constructor's listener at once,
        // and that listener reads wide_. Going from 900 to 839, it must already see false.
        wide_ = wide;
        controller.setVisible(wide);
        if (decidedBefore)
            handOverLater(wide);
    }
    // Not tied to a width change: a chat still held by the controller in a narrow layout is moved
    // out, on the first layout too.
    if (!wide && controller.currentChat())
        handOverLater(false);
    if (wide) {
        // At width 840 the list takes x 0 to 379, the line x 380, and the pane starts at 381 with
        // a width of 459.
        list_->setGeometry(0, 0, kListWidth, height());
        pane_->setGeometry(kListWidth + 1, 0, std::max(0, width - kListWidth - 1), height());
        pane_->show();
    } else {
        pane_->hide();
        list_->setGeometry(0, 0, width, height());
    }
    update();
}

void ChatsTab::paintEvent(QPaintEvent*) {
    if (!wide_ || !*wide_)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(kListWidth, 0, 1, height()), zt(this).colors.line);
}

void ChatsTab::handOverLater(bool toPane) {
    // After the layout that decided it, never inside it.
    const QPointer<ChatsTab> self(this);
    QTimer::singleShot(0, this, [self, toPane] {
        if (self)
            self->handOver(toPane);
    });
}

void ChatsTab::handOver(bool toPane) {
    ChatPaneController& controller = ChatPaneController::instance();
    Navigator* root = rootNavigatorOf(this);
    if (!root)
        return;
    if (toPane) {
        const std::optional<Chat> pending = controller.pendingChat();
        Route* top = root->top();
        // The pending chat is kept in this case, and the pane stays as it was.
        if (!pending || !top || top->name() != ChatPaneController::routeName())
            return;  // a screen above the chat's route: it stays where it is
        // The route goes before the pane builds its page, so the chat does not have two screens at
        // once. If the window has narrowed again by now, show() still runs, and the constructor's
        // listener queues the way back.
        NavigatorUtils::removeRoutesByName(root, ChatPaneController::routeName());
        controller.setPendingChat(std::nullopt);
        controller.show(*pending);
        return;
    }
    const std::optional<Chat> shown = controller.currentChat();
    // The window may have widened again since this was queued, or an earlier hand-over may have
    // moved the chat already.
    if (!shown || (wide_ && *wide_))
        return;
    // `shown` is a copy, so it outlives removed(), which empties the controller's chat. Keeping it
    // as pending lets the next widening bring it back to the pane.
    controller.setPendingChat(shown);
    controller.removed();
    const Chat chat = *shown;
    NavigatorUtils::pushReplacingSame(root, ChatPaneController::routeName(),
                                      [chat] { return ChatPaneController::chatBuilder(chat); });
}

}  // namespace zt
