#pragma once
// The painter contract of everything drawn round a round avatar: borders, headwear and creatures,
// avatar effects and the picture painters.
//
//     auto border = borderArtFor(look.border);            // an AvatarArt or null
//     {
//         AvatarArt::RoomLoan loan(*border, effect->hasHeadRoom() ? effect->headRoom(r) : nullptr);
//         border->paintBack(canvas, centre, r, t);           // under the avatar picture
//         border->paintFront(canvas, centre, r, t);          // over it
//         border->paintOrnaments(canvas, centre, r, t);      // right after the front
//     }                                                      // room is null again, even on a throw
//
// A decoration view never knows which painter it holds; every operation has a default that draws
// nothing, so a painter overrides only what it draws. `t` is the cosmetic clock time in seconds when
// the view animates, else the art's `stillTime`; a painter accepts any t (negative too) and draws a
// complete, stable picture for it. `room` is the keep-clear region of the headwear worn with a
// border, lent for one decoration pass and cleared after it (`RoomLoan`); only the pass writes it.
//
// Layout rule for every avatar decoration: painting may reach 0.75 r + 6 beyond the avatar's box
// (`kReachFactor`, `kReachPadding`); layout and input keep the avatar's box.
//
// Painters are plain objects used by one thread at a time: the UI thread, or, for an art whose
// `drawsOnWorkers` holds, a worker drawing a painted row's next frame with an instance of its own.

#include <QPointF>
#include <memory>

namespace zt::canvas {
class Canvas;
class Path;
}  // namespace zt::canvas

namespace zt::cosmetics {

class HeadRoom;

class AvatarArt {
public:
    static constexpr double kReachFactor = 0.75;
    static constexpr double kReachPadding = 6;
    // How far painting may reach beyond the avatar's box at this radius.
    static double reachBeyond(double radius) { return kReachFactor * radius + kReachPadding; }

    AvatarArt() = default;
    virtual ~AvatarArt();
    AvatarArt(const AvatarArt&) = delete;
    AvatarArt& operator=(const AvatarArt&) = delete;

    // Lent by the decoration pass while it paints this art; null otherwise.
    std::shared_ptr<HeadRoom> room;

    // The side of the avatar's rim that a pass worn with a border lets an effect's back through: the
    // disc (under the picture) or what lies outside it (over the border's front); `whole` otherwise.
    enum class BackSide { whole, disc, outside };
    // Lent by the decoration pass while `paintBack` draws under the clip of that side.
    BackSide backSide = BackSide::whole;
    // Whether the back at t draws anything the clip of `side` lets through, on a raster canvas (a
    // pass asks before it clips, and skips the clip and the call on false). True unless overridden,
    // or unless the art keeps the default back that draws nothing (it learns so on its first call).
    virtual bool backShowsOn(const canvas::Canvas& canvas, BackSide side, QPointF centre, double radius,
                             double t);
    // The clip a pass lends, instead of clipping the canvas, to an art that takes it (`takesBackClip`)
    // while `paintBack` draws: the back is to be drawn as under `path` moved by `offset` (canvas
    // units). An art laying its shapes by hand cuts each shape's coverage by the clip's (so
    // shapes stacked across the clip's edge blend there as under it); otherwise it clips the canvas.
    struct BackClip {
        const canvas::Path* path = nullptr;
        QPointF offset;
    };
    BackClip backClip;
    // Whether `paintBack` honours a lent `backClip` (false: the pass clips the canvas itself).
    virtual bool takesBackClip() const { return false; }
    // For a back drawn through the canvas: saves `canvas` and clips it to the lent `backClip`, and
    // says whether it did (the caller restores then); false, touching nothing, when none is lent.
    bool clipToBackClip(canvas::Canvas& canvas) const;
    // Lends `clip` to `art` for its lifetime (see `backClip`).
    class BackClipLoan {
    public:
        BackClipLoan(AvatarArt& art, BackClip clip) : art_(art) { art_.backClip = clip; }
        ~BackClipLoan() { art_.backClip = BackClip(); }
        BackClipLoan(const BackClipLoan&) = delete;
        BackClipLoan& operator=(const BackClipLoan&) = delete;

    private:
        AvatarArt& art_;
    };
    // Whether a part lying within `reach` of `at` can leave a pixel under the clip of `side` about
    // `centre`, as `canvas` places it: anything nearer the rim than three device pixels shows, and on
    // canvases other than a raster one under a plain scale and shift everything shows (so recorded
    // and logged drawings keep every call).
    static bool showsOn(const canvas::Canvas& canvas, BackSide side, QPointF centre, double radius,
                        QPointF at, double reach);

    // True exactly for the arts that override `headRoom`.
    virtual bool hasHeadRoom() const { return false; }
    // The keep-clear region of this art at this radius, about the avatar centre.
    virtual std::shared_ptr<HeadRoom> headRoom(double radius);
    // Behind the avatar picture.
    virtual void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t);
    // Over the avatar picture.
    virtual void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t);
    // A further layer right after `paintFront`.
    virtual void paintOrnaments(canvas::Canvas& canvas, QPointF centre, double radius, double t);
    // The time at which the art is drawn when it does not move.
    virtual double stillTime() const { return 1.2; }
    // Whether the view may keep the drawing in a held or baked image.
    virtual bool canCache() const { return true; }
    // Whether an instance of its own may draw on a worker thread while the UI thread draws others
    // (nothing it reads is shared unguarded between instances, and nothing of it is GUI-only).
    virtual bool drawsOnWorkers() const { return true; }

    // Lends `room` to `art` for its lifetime and clears it at the end, also when painting throws.
    class RoomLoan {
    public:
        RoomLoan(AvatarArt& art, std::shared_ptr<HeadRoom> room) : art_(art) { art_.room = std::move(room); }
        ~RoomLoan() { art_.room.reset(); }
        RoomLoan(const RoomLoan&) = delete;
        RoomLoan& operator=(const RoomLoan&) = delete;

    private:
        AvatarArt& art_;
    };

    // Lends `side` to `art` for its lifetime (see `backSide`).
    class BackSideLoan {
    public:
        BackSideLoan(AvatarArt& art, BackSide side) : art_(art) { art_.backSide = side; }
        ~BackSideLoan() { art_.backSide = BackSide::whole; }
        BackSideLoan(const BackSideLoan&) = delete;
        BackSideLoan& operator=(const BackSideLoan&) = delete;

    private:
        AvatarArt& art_;
    };

private:
    bool plainBack_ = false;
};

}  // namespace zt::cosmetics
