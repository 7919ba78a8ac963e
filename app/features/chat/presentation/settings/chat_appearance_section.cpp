/*
 * Builds the thumbnail and background tiles and the opacity slider from a chat and the viewer's
 * rights, and passes the user's changes on. setChat stores new data and lets rebuild make the
 * widgets afresh, so the optional ones are null whenever the rights or the chat's pictures do not
 * call for them. The slider writes opacity_ and hands it to saveOpacity, which runs one request at
 * a time and keeps the newest waiting value in pendingOpacity_. Tile taps open a sheet through the
 * replaceable functions in sheets, and its answer goes to the owner through actions_.
 */
#include "features/chat/presentation/settings/chat_appearance_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "core/errors/app_exception.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {
// Ten positions: 0.1, 0.2, …, 1.0.
constexpr int kSteps = 10;

int positionOf(double opacity) {
    return std::clamp(int(std::lround(opacity * kSteps)), 1, kSteps);
}
}  // namespace

// opacity_ is read from chat_ and not from the parameter, which has been moved from by then. This
// relies on chat_ being declared before opacity_, as members are initialised in that order.
AppearanceSectionContent::AppearanceSectionContent(Chat chat, AppearanceRights rights,
                                                   PictureSheetServices services, Actions actions,
                                                   QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      rights_(rights),
      services_(std::move(services)),
      actions_(std::move(actions)),
      opacity_(chat_.backgroundOpacity) {
    setObjectName(u"chat-appearance-content"_s);
    sheets.background = [](QWidget* context, QString chatId, QStringList images, int selected,
                           bool offerMature, PictureSheetServices s) {
        return showBackgroundSheet(context, std::move(chatId), std::move(images), selected, offerMature,
                                   std::move(s));
    };
    sheets.thumbnail = [](QWidget* context, QString chatId, std::optional<QString> thumbnail,
                          bool offerMature, PictureSheetServices s) {
        return showThumbnailSheet(context, std::move(chatId), std::move(thumbnail), offerMature,
                                  std::move(s));
    };
    // rebuild takes this layout back with layout() and a static_cast, so it has to exist, as a
    // QVBoxLayout, before the first call.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(10);
    rebuild();
}

QString AppearanceSectionContent::percentText(double opacity) {
    // Rounded because a product can fall just short: 0.29 * 100 is slightly under 29 in binary and
    // would be cut to 28.
    return QString::number(std::lround(opacity * 100)) + u'%';
}

bool AppearanceSectionContent::offerMature() const {
    // Offered only to the owner of a discoverable chat that is not marked mature yet.
    return rights_.isOwner && chat_.discoverable && !chat_.mature;
}

void AppearanceSectionContent::setChat(const Chat& chat, AppearanceRights rights) {
    // Another device's change moves the slider; a chat with the same opacity leaves it where it is, and
    // so does any chat while the user's own value is being saved (its answer would snap it back).
    const bool opacityChanged = !(chat.backgroundOpacity == chat_.backgroundOpacity) && !saving_;
    // Both comparisons need the old chat_ and rights_, so they come before the assignments.
    const bool same = chat == chat_ && rights == rights_;
    chat_ = chat;
    rights_ = rights;
    if (opacityChanged) {
        // Has to precede rebuild, which places the new slider by opacity_ and not by the chat.
        opacity_ = chat.backgroundOpacity;
    }
    if (!same) {
        rebuild();
    } else if (opacityChanged && slider_) {
        slider_->setValue(positionOf(opacity_));
    }
}

void AppearanceSectionContent::rebuild() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt hands the layout item to the caller, which must delete it; the widget inside is not
    // owned by the item and is retired on its own.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
    // Cleared because the steps below may leave them out; saveOpacity and moveSlider test slider_
    // and progress_ for null.
    hint_ = nullptr;
    opacityBox_ = nullptr;
    slider_ = nullptr;
    percent_ = nullptr;
    progress_ = nullptr;

    const QPointer<AppearanceSectionContent> self(this);
    tiles_ = new QWidget(this);
    auto* row = new QHBoxLayout(tiles_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Without the right the tile gets an empty function in place of a tap handler. The handler
    // holds a guarded pointer and does nothing once the section is gone.
    thumbnail_ = followMadeText(new ImageTile(texts.thumbnail(), chat_.thumbnail,
                                              rights_.canEditInfo ? std::function<void()>([self] {
                                                  if (self) {
                                                      async::detach(self->showThumbnailModal(),
                                                                    u"AppearanceThumbnail"_s);
                                                  }
                                              })
                                                                  : std::function<void()>(),
                                              tiles_),
                                &AppLocalizations::thumbnail);
    thumbnail_->setObjectName(u"chat-appearance-thumbnail"_s);
    background_ = followMadeText(new ImageTile(texts.background(), chat_.currentBackgroundImage(),
                                               rights_.canEditBackgrounds ? std::function<void()>([self] {
                                                   if (self) {
                                                       async::detach(self->showBackgroundModal(),
                                                                     u"AppearanceBackground"_s);
                                                   }
                                               })
                                                                          : std::function<void()>(),
                                               tiles_),
                                 &AppLocalizations::background);
    background_->setObjectName(u"chat-appearance-background"_s);
    row->addWidget(thumbnail_, 1);
    row->addWidget(background_, 1);
    column->addWidget(tiles_);

    if (rights_.canEditInfo || rights_.canEditBackgrounds) {
        hint_ =
            followMadeText(plainLabel(texts.tapToChange(), 12, QFont::Normal, tokens.colors.inkMuted, this),
                           &AppLocalizations::tapToChange);
        hint_->setObjectName(u"chat-appearance-hint"_s);
        column->addWidget(hint_);
    }
    // No slider without a picture to fade or the right to change it; the opacity pointers then
    // stay null.
    if (chat_.backgroundImages.isEmpty() || !rights_.canEditBackgrounds) {
        return;
    }
    opacityBox_ = new QWidget(this);
    opacityBox_->setObjectName(u"chat-appearance-opacity"_s);
    auto* box = new QVBoxLayout(opacityBox_);
    box->setContentsMargins(0, 6, 0, 0);
    box->setSpacing(4);
    box->addWidget(followMadeText(
        plainLabel(texts.backgroundOpacity(), 14, QFont::DemiBold, tokens.colors.ink, opacityBox_),
        &AppLocalizations::backgroundOpacity));
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new GlyphIcon(Glyph::opacity, 20, tokens.colors.inkMuted, opacityBox_));
    slider_ = new QSlider(Qt::Horizontal, opacityBox_);
    slider_->setObjectName(u"chat-appearance-opacity-slider"_s);
    slider_->setRange(1, kSteps);
    slider_->setPageStep(1);
    // Set before valueChanged is connected, so placing the slider does not send a save.
    slider_->setValue(positionOf(opacity_));
    line->addWidget(slider_, 1);
    percent_ = plainLabel(percentText(opacity_), 13, QFont::Medium, tokens.colors.ink, opacityBox_);
    percent_->setObjectName(u"chat-appearance-opacity-value"_s);
    // As wide as the longest text, so the slider keeps its length when "90%" turns into "100%".
    percent_->setMinimumWidth(QFontMetrics(percent_->font()).horizontalAdvance(u"100%"_s) + 2);
    line->addWidget(percent_);
    box->addLayout(line);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // Position 3 becomes 0.3 and shows as "30%". During a drag the handler stops after
        // updating the texts, and sliderReleased below does the saving.
        opacity_ = position / double(kSteps);
        percent_->setText(percentText(opacity_));
        slider_->setToolTip(percentText(opacity_));
        // A keyboard step or a click on the track is a release at once.
        if (!slider_->isSliderDown()) {
            async::detach(saveOpacity(opacity_), u"AppearanceOpacity"_s);
        }
    });
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { async::detach(saveOpacity(opacity_), u"AppearanceOpacity"_s); });
    progress_ = new QProgressBar(opacityBox_);
    progress_->setObjectName(u"chat-appearance-opacity-saving"_s);
    // An empty range makes the bar a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    // A rebuild in the middle of a save replaces the bar, so the new one takes up the running
    // state.
    progress_->setVisible(saving_);
    box->addWidget(progress_);
    column->addWidget(opacityBox_);
}

void AppearanceSectionContent::moveSlider(double opacity) {
    if (!slider_) {
        return;
    }
    // While the slider counts as held, setValue only updates opacity_ and the texts; letting go
    // emits sliderReleased, which saves once. moveSlider(0.34) goes to position 3 and saves 0.3.
    slider_->setSliderDown(true);
    slider_->setValue(positionOf(opacity));
    slider_->setSliderDown(false);
}

// Sends value and then whatever newer value arrived meanwhile, until none is left. If 0.4, 0.5 and
// 0.6 come in while 0.3 is being saved, each overwrites the one before and the next request
// carries 0.6.
QCoro::Task<> AppearanceSectionContent::saveOpacity(double value) {
    if (saving_) {
        // A burst of steps (keys, the wheel): the newest waits and is saved next, so the last one wins.
        pendingOpacity_ = value;
        co_return;
    }
    const QPointer<AppearanceSectionContent> self(this);
    saving_ = true;
    if (progress_) {
        progress_->setVisible(true);
    }
    const QString chatId = chat_.id;
    std::optional<Chat> saved;
    bool failed = false;
    for (;;) {
        // Reset for each request, so the error shown at the end speaks of the last value only.
        failed = false;
        try {
            ChatRepository* repository = services_.repository;
            if (!repository) {
                throw std::runtime_error("no chat repository");
            }
            ChatUpdate update;
            update.backgroundOpacity = value;
            QCoro::Task<Chat> saving = repository->updateChat(chatId, update);
            Chat answer = co_await std::move(saving);
            // Assigned only on success, so saved keeps the last good answer even when a later
            // request fails.
            saved = std::move(answer);
        } catch (...) {
            qInfo().noquote() << u"[Appearance] opacity not saved: "_s + caughtFailureText();
            failed = true;
        }
        // Checked before the next turn, which reads services_ again and would otherwise touch a
        // deleted section.
        if (!self) {
            co_return;
        }
        // Taken and cleared in one step, so a value arriving during the next request is told apart
        // from this one. A value equal to the one just sent ends the loop.
        const std::optional<double> next = std::exchange(self->pendingOpacity_, std::nullopt);
        if (!next || *next == value) {
            break;
        }
        value = *next;
    }
    // Down before the callback, so a setChat made from it may take over the saved opacity.
    self->saving_ = false;
    if (saved && self->actions_.onChatUpdated) {
        const auto updated = self->actions_.onChatUpdated;
        updated(*saved);
    }
    // The callback may have deleted the section.
    if (!self) {
        co_return;
    }
    if (failed) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUpdateBackground());
    }
    // Looked up again through self, because a rebuild during the save may have replaced the bar or
    // left it out.
    if (self->progress_) {
        self->progress_->setVisible(false);
    }
}

QCoro::Task<> AppearanceSectionContent::showBackgroundModal() {
    const QPointer<AppearanceSectionContent> self(this);
    QCoro::Task<QVariant> shown = sheets.background(this, chat_.id, chat_.backgroundImages,
                                                    chat_.selectedBackgroundIndex, offerMature(), services_);
    const QVariant answer = co_await std::move(shown);
    if (!self) {
        co_return;
    }
    // An int is the index the user chose. An invalid QVariant, as from a sheet closed without a
    // choice, has another type and leads to a refresh.
    if (answer.typeId() == QMetaType::Int) {
        if (self->actions_.onBackgroundSelected) {
            self->actions_.onBackgroundSelected(answer.toInt());
        }
    } else if (self->actions_.onRefresh) {
        self->actions_.onRefresh();
    }
}

QCoro::Task<> AppearanceSectionContent::showThumbnailModal() {
    const QPointer<AppearanceSectionContent> self(this);
    QCoro::Task<bool> shown = sheets.thumbnail(this, chat_.id, chat_.thumbnail, offerMature(), services_);
    const bool changed = co_await std::move(shown);
    // Nothing is reloaded when the sheet reports no change or the section went away while it was
    // open.
    if (self && changed && self->actions_.onRefresh) {
        self->actions_.onRefresh();
    }
}

}  // namespace zt
