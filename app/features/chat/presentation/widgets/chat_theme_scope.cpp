/*
 * Gives a widget subtree the theme of its chat and supplies colours and shadows that suit the
 * chat's background. Both classes are markers attached as direct QObject children of a widget, and
 * lookups climb the parent widgets until they meet one. ChatThemeScope installs its theme again
 * whenever ChatThemes changes. The colour helpers combine the nearest theme with the nearest
 * background marker, each looked up on its own from the same widget.
 */
#include "features/chat/presentation/widgets/chat_theme_scope.h"

#include <QWidget>

#include "core/theme/chat_themes.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"

namespace zt {

namespace {

// A widget carries at most one scope of a kind, else the lookup would pick one of them: a newer
// scope replaces the one already there.
template <typename Scope>
void replaceOthers(QWidget* owner, const Scope* newer) {
    // The newer scope is already a child of the owner, so it is in this list and has to be
    // skipped. Only direct children are searched, which leaves scopes on nested widgets alone.
    for (Scope* older : owner->findChildren<Scope*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (older != newer) {
            delete older;
        }
    }
}

// The search starts at the widget itself, so its own scope wins over one further up. A null
// context gives null.
template <typename Scope>
Scope* nearest(const QWidget* context) {
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        if (auto* found = w->findChild<Scope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return found;
        }
    }
    return nullptr;
}

// The caller's `hold` shares ownership of the theme and must live as long as the returned
// reference is used.
const ToolkitTheme& themeOf(const QWidget* context, std::shared_ptr<const ToolkitTheme>& hold) {
    hold = ThemeScope::of(context);
    return *hold;
}

}  // namespace

ChatThemeScope::ChatThemeScope(QWidget* owner, QString chatId, ChatThemes* themes)
    : QObject(owner), owner_(owner), chatId_(std::move(chatId)), themes_(themes) {
    // Older scopes go before the theme is applied, which also ends their connections, so they
    // cannot install another chat's theme later.
    replaceOthers(owner_, this);
    if (themes_) {
        connect(themes_, &ChatThemes::changed, this, &ChatThemeScope::apply);
    }
    apply();
}

// Also runs from the constructor, where `applied` goes out before a caller can have connected to
// it.
void ChatThemeScope::apply() {
    std::optional<ThemeSpec> spec;
    if (themes_) {
        spec = themes_->themeFor(chatId_);
    }
    // Without a theme of its own the owner carries none and the surrounding theme shows through.
    ThemeScope::install(owner_, spec ? ThemeEngine::build(*spec) : nullptr);
    Q_EMIT applied();
}

ChatThemeScope* ChatThemeScope::markerOf(const QWidget* context) {
    return nearest<ChatThemeScope>(context);
}

QWidget* ChatThemeScope::carry(const QWidget* context, QWidget* child) {
    const ChatThemeScope* marker = markerOf(context);
    if (marker == nullptr || child == nullptr) {
        return child;
    }
    // Not stored, because the child becomes its parent and deletes it. A null themes() is passed
    // on as it is.
    new ChatThemeScope(child, marker->chatId(), marker->themes());
    return child;
}

ChatBackgroundTheme::ChatBackgroundTheme(QWidget* owner, bool hasBackground)
    : QObject(owner), hasBackground_(hasBackground) {
    replaceOthers(owner, this);
}

void ChatBackgroundTheme::setHasBackground(bool hasBackground) {
    if (hasBackground == hasBackground_) {
        return;
    }
    hasBackground_ = hasBackground;
    Q_EMIT changed(hasBackground_);
}

ChatBackgroundTheme* ChatBackgroundTheme::maybeOf(const QWidget* context) {
    return nearest<ChatBackgroundTheme>(context);
}

// No marker above the widget counts as no picture.
bool ChatBackgroundTheme::hasBackgroundOf(const QWidget* context) {
    const ChatBackgroundTheme* scope = maybeOf(context);
    return scope != nullptr && scope->hasBackground();
}

QColor ChatBackgroundTheme::metadataColor(const QWidget* context) {
    std::shared_ptr<const ToolkitTheme> hold;
    const ToolkitTheme& theme = themeOf(context, hold);
    if (hasBackgroundOf(context)) {
        // White at 70 % on dark themes; grey 300 on light ones.
        return theme.isDark() ? QColor(255, 255, 255, 179) : QColor(0xE0, 0xE0, 0xE0);
    }
    // Falls back to the plain on-surface colour when the scheme leaves the variant unset, which is
    // an invalid QColor.
    return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}

QColor ChatBackgroundTheme::dividerColor(const QWidget* context) {
    std::shared_ptr<const ToolkitTheme> hold;
    const ToolkitTheme& theme = themeOf(context, hold);
    if (hasBackgroundOf(context)) {
        // The last argument is alpha out of 255: 0.38 × 255 ≈ 97 and 0.54 × 255 ≈ 138.
        return theme.isDark() ? QColor(255, 255, 255, 97) : QColor(255, 255, 255, 138);
    }
    return theme.scheme.outlineVariant;
}

// Black at 60 % (0x99 = 153 of 255) over a picture, 20 % (0x33 = 51) otherwise. fromRgba() is
// needed to keep that alpha; building a QColor straight from the number would make it opaque.
QList<ChatBackgroundTheme::Shadow> ChatBackgroundTheme::metadataShadows(const QWidget* context) {
    if (hasBackgroundOf(context)) {
        return {Shadow{QColor::fromRgba(0x99000000), QPointF(0, 1), 3}};
    }
    return {Shadow{QColor::fromRgba(0x33000000), QPointF(0, 1), 2}};
}

}  // namespace zt
