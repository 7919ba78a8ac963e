#include "core/theme/theme_scope.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <optional>

#include "core/theme/zt_style.h"

namespace zt {

namespace {

struct Scopes {
    std::shared_ptr<const ToolkitTheme> app;
    std::optional<QString> defaultFamily;  // the application font family before any theme
    QHash<const QWidget*, std::shared_ptr<const ToolkitTheme>> owners;
};

Scopes& scopes() {
    static Scopes held;
    return held;
}

// A widget with a style sheet of its own took a whole palette when it was polished, which a new
// palette above it does not reach (a sort button kept the old theme's text and face colours): its
// sheet is set again, which polishes it, and those below it, in the palette in effect then. That is
// on the next turn, once Qt has handed the new palette down to the widgets around it. `within`:
// below that widget only, else every widget.
void repolishStyleSheets(QWidget* within = nullptr) {
    const bool everywhere = within == nullptr;
    const QPointer<QWidget> owner(within);
    QMetaObject::invokeMethod(
        &ThemeScope::app(),
        [everywhere, owner] {
            if (!everywhere && !owner) {
                return;
            }
            const QWidgetList widgets =
                everywhere ? QApplication::allWidgets() : owner->findChildren<QWidget*>();
            for (QWidget* widget : widgets) {
                if (!widget->styleSheet().isEmpty()) {
                    widget->setStyleSheet(widget->styleSheet());
                }
            }
        },
        Qt::QueuedConnection);
}

QFont withFamily(QFont font, const QString& family, const QString& otherwise) {
    font.setFamily(family.isEmpty() ? otherwise : family);
    return font;
}

}  // namespace

ThemeScope& ThemeScope::app() {
    static ThemeScope notifier;
    return notifier;
}

void ThemeScope::setAppTheme(std::shared_ptr<const ToolkitTheme> theme) {
    if (!theme) {
        return;
    }
    Scopes& held = scopes();
    if (held.app == theme) {
        return;
    }
    const std::shared_ptr<const ToolkitTheme> previous = held.app;
    held.app = std::move(theme);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (qobject_cast<ZtStyle*>(QApplication::style()) == nullptr) {
            QApplication::setStyle(new ZtStyle());
        }
        if (!held.defaultFamily) {
            held.defaultFamily = QApplication::font().family();
        }
        QApplication::setPalette(held.app->palette());
        QToolTip::setPalette(held.app->palette());
        if (previous) {
            repolishStyleSheets();
        }
        if (!previous || previous->fontFamily != held.app->fontFamily) {
            QApplication::setFont(
                withFamily(QApplication::font(), held.app->fontFamily, *held.defaultFamily));
        }
        QFont tip = withFamily(QApplication::font(), held.app->fontFamily, *held.defaultFamily);
        tip.setPixelSize(int(held.app->tooltip.textSize));
        QApplication::setFont(tip, "QTipLabel");
    }
    Q_EMIT app().appThemeChanged();
}

std::shared_ptr<const ToolkitTheme> ThemeScope::appTheme() {
    return scopes().app;
}

void ThemeScope::install(QWidget* owner, std::shared_ptr<const ToolkitTheme> theme) {
    if (owner == nullptr) {
        return;
    }
    Scopes& held = scopes();
    const bool known = held.owners.contains(owner);
    if (!theme) {
        if (known) {
            held.owners.remove(owner);
            owner->setPalette(QPalette());
            owner->setFont(QFont());
            repolishStyleSheets(owner);
            Q_EMIT app().ownedThemeChanged(owner);
        }
        return;
    }
    if (!known) {
        QObject::connect(owner, &QObject::destroyed, &app(), [owner] { scopes().owners.remove(owner); });
    }
    const bool changed = known && held.owners.value(owner) != theme;
    held.owners.insert(owner, theme);
    owner->setPalette(theme->palette());
    if (changed) {
        repolishStyleSheets(owner);
    }
    QFont font = owner->font();
    if (!theme->fontFamily.isEmpty()) {
        font.setFamily(theme->fontFamily);
        owner->setFont(font);
    } else if (font.resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved)) {
        // A theme without a font of its own wears the font around it, not the one the owner's
        // previous theme set.
        font.setResolveMask(font.resolveMask() & ~uint(QFont::FamilyResolved | QFont::FamiliesResolved));
        owner->setFont(font);
    }
    owner->update();
    if (!known || changed) {
        Q_EMIT app().ownedThemeChanged(owner);
    }
}

void ThemeScope::installFrom(QWidget* owner, const QWidget* from,
                             std::shared_ptr<const ToolkitTheme> otherwise) {
    if (owner == nullptr) {
        return;
    }
    if (from == nullptr) {
        install(owner, std::move(otherwise));
        return;
    }
    install(owner, of(from));
    const QPointer<const QWidget> source(from);
    const QPointer<QWidget> target(owner);
    const auto again = [source, target] {
        if (source && target) {
            install(target, of(source));
        }
    };
    QObject::connect(&app(), &ThemeScope::appThemeChanged, owner, again);
    QObject::connect(&app(), &ThemeScope::ownedThemeChanged, owner, [source, again](QWidget* changed) {
        if (source && changed != nullptr && (changed == source || changed->isAncestorOf(source))) {
            again();
        }
    });
}

std::shared_ptr<const ToolkitTheme> ThemeScope::ownedBy(const QWidget* owner) {
    return scopes().owners.value(owner);
}

std::shared_ptr<const ToolkitTheme> ThemeScope::of(const QWidget* widget) {
    const Scopes& held = scopes();
    if (!held.owners.isEmpty()) {
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (const auto found = held.owners.constFind(w); found != held.owners.constEnd()) {
                return *found;
            }
        }
    }
    if (held.app) {
        return held.app;
    }
    const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
    return std::make_shared<const ToolkitTheme>(ToolkitTheme::fromPalette(palette));
}

ZtTokens zt(const QWidget* widget) {
    return ThemeScope::of(widget)->tokensOrFallback();
}

}  // namespace zt
