/*
 * Turns a service's pin map into row rebuilds that happen when the pinned state of a row's own
 * chat flips. `ChatPinsSource` passes on the service's signal and reads the map afresh on each
 * call, keeping no copy. A `PinnedChat` compares that map with the flag it last built for, and on
 * a difference asks its builder for a new row and swaps it into its layout.
 */
#include "features/chat/presentation/settings/pinned_chat.h"

#include <QVBoxLayout>

#include "core/services/chat_places_service.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "libs/locator/locator.h"

namespace zt {

ChatPinsSource::ChatPinsSource(ChatPlacesService* places, QObject* parent)
    : QObject(parent), places_(places) {
    if (places) {
        connect(places, &ChatPlacesService::pinsChanged, this, &ChatPinsSource::changed);
    }
}

QHash<QString, ChatPin> ChatPinsSource::value() const {
    return places_ ? places_->pins() : QHash<QString, ChatPin>();
}

ChatPinsSource& chatPins(ChatPlacesService* places) {
    // Never destroyed: rows may still listen while the process ends.
    static ChatPinsSource* const empty = new ChatPinsSource(nullptr);
    static QHash<ChatPlacesService*, QPointer<ChatPinsSource>>* const sources =
        new QHash<ChatPlacesService*, QPointer<ChatPinsSource>>();
    if (!places) {
        return *empty;
    }
    // The child source dies with its service and the pointer here turns null, so a later service
    // at the same address gets a new source.
    QPointer<ChatPinsSource>& source = (*sources)[places];
    if (!source) {
        // Lives as long as its service.
        source = new ChatPinsSource(places, places);
    }
    return *source;
}

ChatPinsSource& chatPins() {
    locator::Locator& registry = locator::locator();
    return chatPins(registry.isRegistered<ChatPlacesService>() ? &registry.get<ChatPlacesService>()
                                                               : nullptr);
}

PinnedChat::PinnedChat(QString chatId, Builder builder, ChatPinsSource& pins, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    setChatId(chatId, pins);
}

void PinnedChat::setChatId(const QString& chatId, ChatPinsSource& pins) {
    chatId_ = chatId;
    // The old connection goes first, or the row would still react to the source it left.
    if (pins_ != &pins) {
        QObject::disconnect(connection_);
        pins_ = &pins;
        connection_ = connect(&pins, &ChatPinsSource::changed, this, &PinnedChat::follow);
    }
    const bool now = pins.value().contains(chatId_);
    // Without the `!row_` test an unpinned chat would get no row at first, as `pinned_` already
    // starts false.
    if (!row_ || now != pinned_) {
        pinned_ = now;
        build();
    }
}

void PinnedChat::follow() {
    const bool now = pins_ && pins_->value().contains(chatId_);
    // Another chat's pin leaves this row as it is.
    if (now != pinned_) {
        pinned_ = now;
        build();
    }
}

void PinnedChat::build() {
    QWidget* fresh = builder_ ? builder_(this, pinned_) : new QWidget(this);
    if (row_) {
        delete layout()->replaceWidget(row_, fresh);  // the layout hands back the old item
        retireWidget(row_);
    } else {
        layout()->addWidget(fresh);
    }
    row_ = fresh;
    ++builds_;
}

}  // namespace zt
