#include "l10n/language_follow.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "l10n/localizations.h"

namespace zt {

namespace {

const AppLocalizations& englishCatalogue() {
    static const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(u"en");
    return *english;
}

const LocalizationScope* scopeFollowedBy(const QObject* owner) {
    if (const LocalizationScope* scope = LocalizationScope::nearest(owner)) {
        return scope;
    }
    return LocalizationScope::latest();
}

// Keeps what an owner asked for and applies it again whenever the language of its tree changes.
class LanguageFollower : public QObject {
public:
    explicit LanguageFollower(QObject* owner) : QObject(owner), owner_(owner) {
        setObjectName(QStringLiteral("zt-language-follower"));
        if (owner->isWidgetType()) {
            // Shown, or moved into another tree: the scope above it may be another one by now.
            owner->installEventFilter(this);
        }
        connect(&LocalizationScopes::all(), &LocalizationScopes::languageChanged, this,
                [this](LocalizationScope* scope) {
                    // Only an owner under the scope: one out of every tree just now (a page held
                    // aside) catches up when it is put back or shown.
                    if (LocalizationScope::nearest(owner_) == scope) {
                        runAll();
                    }
                });
    }

    static LanguageFollower* of(QObject* owner, bool make) {
        for (QObject* child : owner->children()) {
            if (auto* follower = dynamic_cast<LanguageFollower*>(child)) {
                return follower;
            }
        }
        return make ? new LanguageFollower(owner) : nullptr;
    }

    void add(QByteArray slot, LanguageApply apply) {
        const AppLocalizations& texts = followedCatalogue(owner_);
        applied_ = texts.localeName();
        if (!slot.isEmpty()) {
            for (auto& entry : entries_) {
                if (entry.first == slot) {
                    entry.second = std::move(apply);
                    const LanguageApply run = entry.second;
                    run(texts);
                    return;
                }
            }
        }
        entries_.append({std::move(slot), std::move(apply)});
        const LanguageApply run = entries_.last().second;
        run(texts);
    }

    void remove(const QByteArray& slot) {
        entries_.removeIf([&](const auto& entry) { return entry.first == slot; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
            const LocalizationScope* scope = LocalizationScope::nearest(owner_);
            if (scope != nullptr && scope->localizations().localeName() != applied_) {
                runAll();
            }
        }
        return false;
    }

private:
    void runAll() {
        const AppLocalizations& texts = followedCatalogue(owner_);
        applied_ = texts.localeName();
        // A copy: an apply may ask for more (a part made again following the language in turn), and
        // may end the owner (a row rebuilt): stop then.
        const auto entries = entries_;
        const QPointer<QObject> alive(this);
        for (const auto& entry : entries) {
            entry.second(texts);
            if (!alive) {
                return;
            }
        }
    }

    QObject* owner_;
    QList<std::pair<QByteArray, LanguageApply>> entries_;
    QString applied_;
};

}  // namespace

const AppLocalizations& followedCatalogue(const QObject* owner) {
    if (const LocalizationScope* scope = scopeFollowedBy(owner)) {
        return scope->localizations();
    }
    return englishCatalogue();
}

void followLanguage(QObject* owner, LanguageApply apply, QByteArray slot) {
    if (owner == nullptr || !apply) {
        return;
    }
    LanguageFollower::of(owner, true)->add(std::move(slot), std::move(apply));
}

void followLanguageChanges(QObject* owner, std::function<void()> changed, QByteArray slot) {
    if (owner == nullptr || !changed) {
        return;
    }
    auto first = std::make_shared<bool>(true);
    followLanguage(
        owner,
        [first, changed = std::move(changed)](const AppLocalizations&) {
            if (std::exchange(*first, false)) {
                return;
            }
            changed();
        },
        std::move(slot));
}

void unfollowLanguage(QObject* owner, const QByteArray& slot) {
    if (owner == nullptr) {
        return;
    }
    if (LanguageFollower* follower = LanguageFollower::of(owner, false)) {
        follower->remove(slot);
    }
}

namespace l10n_detail {

void followProperty(QObject* owner, QByteArray slot, CatalogueText text,
                    std::function<void(const QString&)> set, std::function<QString()> get) {
    if (owner == nullptr || !text) {
        return;
    }
    // A label that shows its text cut to its width declares the whole text as its `fullText`
    // property: that is what follows (its shown text is the cut one, which it makes again from the
    // whole text on each resize).
    if (slot == "text" && owner->metaObject()->indexOfProperty("fullText") >= 0) {
        set = [owner](const QString& v) { owner->setProperty("fullText", v); };
        get = [owner] { return owner->property("fullText").toString(); };
    }
    // What was set last: a property that shows another text since was set by the owner's own code (a
    // state of the widget), which a language change leaves to it.
    auto shown = std::make_shared<std::optional<QString>>();
    followLanguage(
        owner,
        [shown, text = std::move(text), set = std::move(set),
         get = std::move(get)](const AppLocalizations& texts) {
            if (*shown && get() != **shown) {
                return;
            }
            const QString wanted = text(texts);
            set(wanted);
            // What the property reads back (a button keeps the text as given, a window title too).
            *shown = get();
        },
        std::move(slot));
}

}  // namespace l10n_detail

void followTextWithin(QObject* made, const CatalogueText& text) {
    if (made == nullptr || !text) {
        return;
    }
    const QString now = text(followedCatalogue(made));
    if (now.isEmpty()) {
        return;
    }
    QList<QObject*> parts{made};
    parts.append(made->findChildren<QObject*>());
    for (QObject* part : parts) {
        if (auto* label = qobject_cast<QLabel*>(part);
            label && label->metaObject()->indexOfProperty("fullText") >= 0 &&
            label->property("fullText").toString() == now) {
            followText(label, text);
            return;
        }
        // A painted text of the app's own widgets (a clamped text, a field's floating label), which
        // they declare as a property. Not the text of an editable field: that is the user's.
        if (!part->inherits("QLineEdit") && !part->inherits("QTextEdit") &&
            !part->inherits("QPlainTextEdit") && !part->inherits("QLabel") &&
            !part->inherits("QAbstractButton") && !part->inherits("QAction")) {
            for (const char* name : {"text", "label"}) {
                if (part->metaObject()->indexOfProperty(name) >= 0 &&
                    part->property(name).toString() == now) {
                    const QByteArray property(name);
                    l10n_detail::followProperty(
                        part, property, text,
                        [part, property](const QString& v) { part->setProperty(property.constData(), v); },
                        [part, property] { return part->property(property.constData()).toString(); });
                    return;
                }
            }
        }
        if (auto* label = qobject_cast<QLabel*>(part); label && label->text() == now) {
            followText(label, text);
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(part); button && button->text() == now) {
            followText(button, text);
            return;
        }
        if (auto* action = qobject_cast<QAction*>(part); action && action->text() == now) {
            followText(action, text);
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(part); line && line->placeholderText() == now) {
            followPlaceholder(line, text);
            return;
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(part); edit && edit->placeholderText() == now) {
            followPlaceholder(edit, text);
            return;
        }
        if (auto* edit = qobject_cast<QTextEdit*>(part); edit && edit->placeholderText() == now) {
            followPlaceholder(edit, text);
            return;
        }
        if (auto* box = qobject_cast<QGroupBox*>(part); box && box->title() == now) {
            followTitle(box, text);
            return;
        }
        if (auto* widget = qobject_cast<QWidget*>(part); widget && widget->toolTip() == now) {
            followToolTip(widget, text);
            return;
        }
    }
}

void followAccessibleName(QWidget* widget, CatalogueText text) {
    if (widget == nullptr) {
        return;
    }
    l10n_detail::followProperty(
        widget, QByteArrayLiteral("accessibleName"), std::move(text),
        [widget](const QString& v) { widget->setAccessibleName(v); },
        [widget] { return widget->accessibleName(); });
}

void followWindowTitle(QWidget* widget, CatalogueText text) {
    if (widget == nullptr) {
        return;
    }
    l10n_detail::followProperty(
        widget, QByteArrayLiteral("windowTitle"), std::move(text),
        [widget](const QString& v) { widget->setWindowTitle(v); },
        [widget] { return widget->windowTitle(); });
}

}  // namespace zt
