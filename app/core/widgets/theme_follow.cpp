#include "core/widgets/theme_follow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "core/theme/theme_scope.h"

namespace zt {

namespace {

// Watches its parent widget's palette changes and applies what was asked again, in order.
class ThemeFollower : public QObject {
public:
    explicit ThemeFollower(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("zt-theme-follower"));
        widget->installEventFilter(this);
        // Qt hands a new application palette down later, and not to every widget (not to one with a
        // style sheet of its own): the application theme's own signal comes at once.
        connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, [this] { runAll(); });
        // Nor does a chat's palette reach a widget with a style sheet below it, once it has one.
        connect(&ThemeScope::app(), &ThemeScope::ownedThemeChanged, this, [this](QWidget* owner) {
            if (owner == widget_ || owner->isAncestorOf(widget_)) {
                runAll();
            }
        });
    }

    static ThemeFollower* of(QWidget* widget, bool make) {
        for (QObject* child : widget->children()) {
            if (auto* follower = dynamic_cast<ThemeFollower*>(child)) {
                return follower;
            }
        }
        return make ? new ThemeFollower(widget) : nullptr;
    }

    void add(QByteArray slot, ThemeApply apply) {
        const ZtTokens tokens = zt(widget_);
        if (!slot.isEmpty()) {
            for (auto& entry : entries_) {
                if (entry.first == slot) {
                    entry.second = std::move(apply);
                    run(entry.second, tokens);
                    return;
                }
            }
        }
        entries_.append({std::move(slot), std::move(apply)});
        run(entries_.last().second, tokens);
    }

    void remove(const QByteArray& slot) {
        entries_.removeIf([&](const auto& entry) { return entry.first == slot; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::PaletteChange && !applying_) {
            runAll();
        }
        return false;
    }

private:
    void runAll() {
        const ZtTokens tokens = zt(widget_);
        // A copy: an apply may ask for more (a rebuilt part following the theme in turn).
        const auto entries = entries_;
        for (const auto& entry : entries) {
            run(entry.second, tokens);
        }
    }

    void run(const ThemeApply& apply, const ZtTokens& tokens) {
        // Setting a palette role sends the widget a palette change of its own: not a new theme.
        const bool was = applying_;
        applying_ = true;
        apply(tokens);
        applying_ = was;
    }

    QWidget* widget_;
    QList<std::pair<QByteArray, ThemeApply>> entries_;
    bool applying_ = false;
};

}  // namespace

void followTheme(QWidget* widget, ThemeApply apply, QByteArray slot) {
    if (widget == nullptr || !apply) {
        return;
    }
    ThemeFollower::of(widget, true)->add(std::move(slot), std::move(apply));
}

void unfollowTheme(QWidget* widget, const QByteArray& slot) {
    if (widget == nullptr) {
        return;
    }
    if (ThemeFollower* follower = ThemeFollower::of(widget, false)) {
        follower->remove(slot);
    }
}

void paintRole(QWidget* widget, QPalette::ColorRole role, TokenColour colour) {
    if (widget == nullptr || !colour) {
        return;
    }
    // The colours painted so far: a role that shows another colour was painted by someone else (a
    // state of the widget), which a theme change leaves to them. One of them may come back without
    // anyone painting it: setting a style sheet again gives the widget back the palette it had when
    // the sheet came.
    auto painted = std::make_shared<QList<QColor>>();
    followTheme(
        widget,
        [widget, role, painted, colour = std::move(colour)](const ZtTokens& tokens) {
            QPalette p = widget->palette();
            if (!painted->isEmpty() && !painted->contains(p.color(QPalette::Active, role))) {
                return;
            }
            const QColor wanted = colour(tokens);
            if (!painted->contains(wanted)) {
                // A few themes' worth.
                if (painted->size() >= 8) {
                    painted->removeFirst();
                }
                painted->append(wanted);
            }
            if (widget->testAttribute(Qt::WA_SetPalette) && p.color(QPalette::Active, role) == wanted &&
                p.color(QPalette::Inactive, role) == wanted && p.color(QPalette::Disabled, role) == wanted) {
                return;
            }
            p.setColor(role, wanted);
            widget->setPalette(p);
        },
        QByteArrayLiteral("role:") + QByteArray::number(int(role)));
}

void paintRole(QWidget* widget, QPalette::ColorRole role, QColor ThemeColors::*field, qreal alpha) {
    paintRole(widget, role, tokenColour(field, alpha));
}

void followRole(QWidget* widget, QPalette::ColorRole role, const QColor& taken) {
    if (widget == nullptr || !taken.isValid()) {
        return;
    }
    const bool background = role == QPalette::Window || role == QPalette::Base || role == QPalette::Button ||
                            role == QPalette::AlternateBase;
    if (TokenColour colour = tokenColourOf(zt(widget), taken, background)) {
        paintRole(widget, role, std::move(colour));
        return;
    }
    unfollowTheme(widget, QByteArrayLiteral("role:") + QByteArray::number(int(role)));
    QPalette p = widget->palette();
    p.setColor(role, taken);
    widget->setPalette(p);
}

void setThemedIcon(QAbstractButton* button, Glyph glyph, TokenColour colour, int size) {
    if (button == nullptr || !colour) {
        return;
    }
    // The icon set last: one the button's own code swapped in since (another state) stays.
    auto set = std::make_shared<qint64>(0);
    followTheme(
        button,
        [button, glyph, size, set, colour = std::move(colour)](const ZtTokens& tokens) {
            if (*set != 0 && button->icon().cacheKey() != *set) {
                return;
            }
            button->setIcon(glyphIcon(glyph, colour(tokens), size));
            *set = button->icon().cacheKey();
        },
        QByteArrayLiteral("icon"));
}

void setThemedIcon(QAbstractButton* button, Glyph glyph, QColor ThemeColors::*field, int size) {
    setThemedIcon(button, glyph, tokenColour(field), size);
}

void followIcon(QAbstractButton* button, Glyph glyph, const QColor& taken, int size) {
    if (button == nullptr) {
        return;
    }
    if (TokenColour colour = tokenColourOf(zt(button), taken)) {
        setThemedIcon(button, glyph, std::move(colour), size);
        return;
    }
    unfollowTheme(button, QByteArrayLiteral("icon"));
    button->setIcon(glyphIcon(glyph, taken, size));
}

void setThemedPixmap(QLabel* label, Glyph glyph, TokenColour colour, int size) {
    if (label == nullptr || !colour) {
        return;
    }
    auto set = std::make_shared<qint64>(0);
    followTheme(
        label,
        [label, glyph, size, set, colour = std::move(colour)](const ZtTokens& tokens) {
            if (*set != 0 && label->pixmap().cacheKey() != *set) {
                return;
            }
            label->setPixmap(glyphIcon(glyph, colour(tokens), size).pixmap(size, size));
            *set = label->pixmap().cacheKey();
        },
        QByteArrayLiteral("pixmap"));
}

void setThemedPixmap(QLabel* label, Glyph glyph, QColor ThemeColors::*field, int size) {
    setThemedPixmap(label, glyph, tokenColour(field), size);
}

void setThemedStyleSheet(QWidget* widget, ThemedSheet sheet) {
    if (widget == nullptr || !sheet) {
        return;
    }
    // The sheet set last: one the widget's own code set since (another state) stays.
    auto set = std::make_shared<std::optional<QString>>();
    followTheme(
        widget,
        [widget, set, sheet = std::move(sheet)](const ZtTokens& tokens) {
            if (*set && widget->styleSheet() != **set) {
                return;
            }
            const QString made = sheet(tokens);
            *set = made;
            if (widget->styleSheet() != made) {
                widget->setStyleSheet(made);
            }
        },
        QByteArrayLiteral("sheet"));
}

}  // namespace zt
