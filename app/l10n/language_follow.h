#pragma once
// Texts a screen takes from the catalogue, kept up with the language. A screen that reads its texts
// once while it builds keeps them in the old language after a language picked at run time (or after
// the signed-in account's own choice is applied, once the screens are already made); with these the
// widget reads them again from the catalogue in effect for it, without building anything anew, so
// what the user typed, chose and scrolled to stays.
//
//     followText(retry, &AppLocalizations::retry);
//     followPlaceholder(search, &AppLocalizations::searchChats);
//     followToolTip(sort, &AppLocalizations::sortBy);
//     followText(label, [](const AppLocalizations& t) { return t.chatsEmptyBrowseWorld(t.world()); });
//     followLanguage(this, [this](const AppLocalizations&) { reshow(); }, "rows");
//
// Each `apply` runs at once and again after each change of the language of the owner's tree: the
// catalogue of the nearest LocalizationScope above the owner changes, or the owner is shown or moved
// under a scope of another language than the one it was last given. A later call for the same owner
// and slot replaces the earlier one (a label showing another state); an empty slot always adds. The
// property helpers stand aside once the widget's own code set that property to something else since
// (it then shows a state they do not know). What is applied lives as long as the owner. An owner
// below no scope yet gets the catalogue of the scope made or changed last (English before any), and
// its own once it is put under one. UI thread only.

#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <type_traits>

#include "l10n/app_localizations.h"

class QObject;
class QWidget;

namespace zt {

using LanguageApply = std::function<void(const AppLocalizations&)>;
// A text made from the catalogue: a key (`&AppLocalizations::retry`) or a lambda over it.
using CatalogueText = std::function<QString(const AppLocalizations&)>;

void followLanguage(QObject* owner, LanguageApply apply, QByteArray slot = {});
// `changed` runs after each change only, not at once: for a screen that already shows its texts and
// shows them again by its own means (its rows made anew from its state, its labels refreshed).
void followLanguageChanges(QObject* owner, std::function<void()> changed, QByteArray slot = {});
// Forgets what was applied under `slot` (it stays as it was last applied).
void unfollowLanguage(QObject* owner, const QByteArray& slot);
// The catalogue an owner follows now (see above for owners below no scope).
const AppLocalizations& followedCatalogue(const QObject* owner);

namespace l10n_detail {
// Applies `text` through `set` now and after each change, unless `get` shows that someone else set
// the property since.
void followProperty(QObject* owner, QByteArray slot, CatalogueText text,
                    std::function<void(const QString&)> set, std::function<QString()> get);
}  // namespace l10n_detail

// Each returns the widget, so that what a helper makes can be wrapped where it is made:
//     column->addWidget(followMadeText(dialogText(texts.ok(), body), &AppLocalizations::ok));

// `setText` of a label, button, action or anything with setText/text. Not for editable fields: their
// text is the user's.
template <class W>
W* followText(W* widget, CatalogueText text) {
    if (widget == nullptr) {
        return widget;
    }
    l10n_detail::followProperty(
        widget, QByteArrayLiteral("text"), std::move(text),
        [widget](const QString& v) { widget->setText(v); }, [widget] { return widget->text(); });
    return widget;
}

// Follows the first of `made` and its parts (labels, buttons, field placeholders, group titles, tool
// tips) that shows `text` now: for what a helper or a composite widget made from the words.
void followTextWithin(QObject* made, const CatalogueText& text);

// A widget just made showing `text` (a helper's label, a button made with its words, a tile holding
// them in one of its parts): follows it from now on. One that shows something else (its maker dressed
// the words) is left as it is.
template <class W>
W* followMadeText(W* widget, const CatalogueText& text) {
    if constexpr (std::is_base_of_v<QObject, W>) {
        followTextWithin(widget, text);
    }
    return widget;
}

// `setPlaceholderText` of a line, text or plain text edit.
template <class W>
W* followPlaceholder(W* field, CatalogueText text) {
    if (field == nullptr) {
        return field;
    }
    l10n_detail::followProperty(
        field, QByteArrayLiteral("placeholder"), std::move(text),
        [field](const QString& v) { field->setPlaceholderText(v); },
        [field] { return field->placeholderText(); });
    return field;
}

// `setToolTip` of a widget or an action.
template <class W>
W* followToolTip(W* widget, CatalogueText text) {
    if (widget == nullptr) {
        return widget;
    }
    l10n_detail::followProperty(
        widget, QByteArrayLiteral("toolTip"), std::move(text),
        [widget](const QString& v) { widget->setToolTip(v); }, [widget] { return widget->toolTip(); });
    return widget;
}

// `setTitle` of a menu or a group box.
template <class W>
W* followTitle(W* widget, CatalogueText text) {
    if (widget == nullptr) {
        return widget;
    }
    l10n_detail::followProperty(
        widget, QByteArrayLiteral("title"), std::move(text),
        [widget](const QString& v) { widget->setTitle(v); }, [widget] { return widget->title(); });
    return widget;
}

void followAccessibleName(QWidget* widget, CatalogueText text);
void followWindowTitle(QWidget* widget, CatalogueText text);

}  // namespace zt
