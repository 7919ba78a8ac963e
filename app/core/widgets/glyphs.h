#pragma once
// The small line icons of the shared controls, drawn as vector paths in any colour and size
// (24 × 24 design units), so they follow the theme without image files. A glyph's outlined and
// filled forms serve the plain and selected states of navigation destinations.

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <optional>

#include "core/widgets/followed_colour.h"

class QPainter;

namespace zt {

enum class Glyph {
    chatBubbleOutline,
    chatBubble,
    publicOutline,
    publicFilled,
    groupOutline,
    group,
    peopleOutline,
    people,
    personOutline,
    person,
    search,
    clear,
    openInNew,
    shield,
    copy,
    add,
    remove,
    refresh,
    check,
    autoAwesome,
    autoAwesomeOutline,
    cakeOutline,
    filterList,
    forumOutline,
    editNote,
    imageOutline,
    smartToyOutline,
    summarizeOutline,
    brushOutline,
    diamondOutline,
    fontDownloadOutline,
    // Credits and purchases.
    diamond,
    history,
    cart,
    wifiOff,
    phone,
    checkCircle,
    receipt,
    gift,
    play,
    block,
    rocket,
    event,
    casino,
    tag,
    palette,
    undo,
    tune,
    translate,
    arrowBack,
    download,
    send,
    brokenImage,
    hideImageOutline,
    gifBoxOutline,
    errorOutline,
    arrowDown,
    moreVert,
    // Roles and channels.
    dragHandle,
    lock,
    chevronRight,
    workspacePremium,
    personAdd,
    // The same person with a minus beside: removing someone from a list.
    personRemove,
    deleteOutline,
    colorize,
    eventSeat,
    eighteenPlus,
    // Chat menus.
    share,
    logout,
    bell,
    bellOff,
    volumeUp,
    visibility,
    visibilityOff,
    // Chat list: rows, hold menu, sheets.
    pushPin,
    pushPinFilled,
    notificationsOff,
    notificationsActive,
    archive,
    unarchive,
    settings,
    markChatRead,
    mail,
    hourglass,
    folder,
    folderOff,
    createNewFolder,
    driveFileMove,
    deleteForever,
    deleteSweep,
    sort,
    menuBook,
    infoOutline,
    helpOutline,
    mapOutline,
    searchOff,
    alternateEmail,
    // Slots and earning credits.
    emojiEmotionsOutline,
    photoLibraryOutline,
    allInclusive,
    arrowForward,
    addCircleOutline,
    campaign,
    groupAdd,
    link,
    addPhoto,
    circleOutline,
    checkCircleOutline,
    // Help and about.
    favorite,
    description,
    wavingHand,
    // A head in profile with a gear inside (the AI questions' empty page).
    psychology,
    // World: refusals, threads and boosts.
    publicOff,
    personOff,
    callSplit,
    systemUpdate,
    // World: the detail sheet, filters and guidelines.
    flagOutline,
    explore,
    howToReg,
    explicitContent,
    // A blank page with a folded corner: a file of no kind the media history names.
    fileOutline,
    // A diskette: what a save button wears.
    save,
    // Nine squares in a grid of three: the apps, and the icon the app shows.
    apps,
    // Chat settings: the shop's front, a clock, a fading square, a framed picture, a half-filled drop.
    storefront,
    schedule,
    gradient,
    wallpaper,
    opacity,
    // A paper clip: attaching a file.
    attachFile,
};

// Draws `glyph` scaled into `box` in `colour`.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour);

// A pixmap icon of the glyph in one colour (drawn at twice the size for sharp high-density screens).
QIcon glyphIcon(Glyph glyph, const QColor& colour, int size = 24);

// A glyph as a widget of a fixed size, drawn in its palette's window-text colour unless given one,
// so a container that sets the colour of its content colours the glyph too. A given colour that is
// one of the theme's in effect (its ink, muted ink, primary… at any opacity) stays that token when the
// theme changes; any other colour stays as given.
class GlyphIcon : public QWidget {
    Q_OBJECT

public:
    explicit GlyphIcon(Glyph glyph, int size = 24, std::optional<QColor> colour = std::nullopt,
                       QWidget* parent = nullptr);

    Glyph glyph() const { return glyph_; }
    void setColor(std::optional<QColor> colour);
    QColor effectiveColor() const;

    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    FollowedColour colour_;
};

}  // namespace zt
