/*
 * Paints the glow around marked texts from prebuilt images, so that an unchanged screen repaints
 * without blurring anything. On each paint HaloBake gathers the paragraphs below it, and
 * HaloBakeUse turns them, the halo and the pixel ratio into a key and finds or builds the bake for
 * it. The halo image goes beneath the children. The cover image, drawn by a widget raised above
 * them, repeats those parts of a later word's halo that fall on earlier glyphs. Bakes are shared
 * through one unlocked least-recently-used cache, and user counts decide when an evicted bake
 * gives up its pixels.
 */
#include "core/cosmetics/baked_halo.h"

#include <QChildEvent>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <list>

#include "core/cosmetics/step_image.h"
#include "libs/canvas/blur.h"

namespace zt {

namespace {

// A radius of 10 gives 6.2735. Zero or less gives 0 rather than 0.5, so an unblurred shadow stays
// sharp.
double sigmaOf(const TextShadow& shadow) {
    return shadow.blurRadius > 0 ? 0.57735 * shadow.blurRadius + 0.5 : 0;
}

// The index holds list iterators, which stay valid while other entries come and go. An entry must
// be added to and removed from both together.
struct BakeCache {
    std::list<std::pair<HaloBakeKey, std::shared_ptr<HaloBaked>>> order;  // oldest first
    QHash<HaloBakeKey, decltype(order)::iterator> index;
    int lookups = 0;
};

BakeCache& cache() {
    static BakeCache bakes;
    return bakes;
}

// Frees the pixels while the object lives on for whoever still points to it; drawBakeImage skips
// the null images left behind.
void releaseImages(HaloBaked& bake) {
    bake.halo = QImage();
    bake.cover = QImage();
}

// A new QImage has undefined pixels, so the fill is needed before anything is blended onto it.
QImage blankImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The bounds are in logical units, w and h in device pixels rounded up: 40.5 wide at ratio 1.5 is
// 60.75, so w is 61.
struct Frame {
    QRectF bounds;
    double ratio;
    int w;
    int h;
};

// The glyph coverage of one paragraph, in white, clipped to its box as the view shows it.
QImage glyphs(const Frame& f, const HaloParagraph& p) {
    QImage mask = blankImage(f.w, f.h);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale comes first so that the translation counts in logical units. With bounds starting
    // at x = -20 and ratio 2, a word at x = 5 lands on pixel 50.
    painter.scale(f.ratio, f.ratio);
    painter.translate(-f.bounds.topLeft());
    painter.setClipRect(QRectF(p.offset, p.size));
    paintParagraph(painter, p, p.offset, QColor(Qt::white));
    return mask;
}

// Every shadow of `halo` of the glyphs, in list order.
QImage haloOf(const Frame& f, const QImage& mask, const QList<TextShadow>& halo) {
    QImage out = blankImage(f.w, f.h);
    QPainter painter(&out);
    // Shadows that differ only in their offset (the hairlines) share one blurred image.
    QRgb lastColour = 0;
    double lastBlur = -1;
    QImage tinted;
    for (const TextShadow& shadow : halo) {
        // Compares with the previous shadow alone, so sharing needs equal shadows to be neighbours
        // in the list.
        if (tinted.isNull() || shadow.color.rgba() != lastColour || shadow.blurRadius != lastBlur) {
            tinted = mask;
            {
                // The tint keeps the mask's alpha and replaces its white. The scope ends this
                // painter before the blur works on the same image.
                QPainter tint(&tinted);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(tinted.rect(), shadow.color);
            }
            // The blur and the offset below are applied to device pixels, as neither image carries
            // a scale, so both are multiplied by the ratio.
            const double sigma = sigmaOf(shadow) * f.ratio;
            canvas::blurImage(tinted, sigma, sigma, canvas::TileMode::Decal);
            lastColour = shadow.color.rgba();
            lastBlur = shadow.blurRadius;
        }
        painter.drawImage(shadow.offset * f.ratio, tinted);
    }
    return out;
}

// Tests j's box grown by r against k's. Edges that merely touch do not count: with j starting at
// 100 and r = 10, a k ending at 90 is no overlap.
bool overlaps(const QRectF& j, double r, const QRectF& k) {
    return j.left() - r < k.right() && j.right() + r > k.left() && j.top() - r < k.bottom() &&
           j.bottom() + r > k.top();
}

// Builds both images for a key, or returns null when there are no words or the frame is empty or
// too large. All masks and halos share one frame, so they combine at 0, 0 without further offsets.
std::shared_ptr<HaloBaked> makeBake(const HaloBakeKey& key) {
    const double r = HaloBake::reach(key.halo);
    QRectF bounds;
    for (const HaloParagraph& p : key.words) {
        bounds = bounds.united(QRectF(p.offset, p.size).adjusted(-r, -r, r, r));
    }
    if (key.words.empty()) {
        return nullptr;
    }
    const double ratio = key.pixelRatio;
    const double wf = std::ceil(bounds.width() * ratio);
    const double hf = std::ceil(bounds.height() * ratio);
    // The negated form also rejects NaN, and the size is checked as a double because converting an
    // out-of-range value to int is undefined.
    if (!(wf > 0) || !(hf > 0) || wf > HaloBake::kMaxPixels || hf > HaloBake::kMaxPixels) {
        return nullptr;
    }
    const Frame f{bounds, ratio, int(wf), int(hf)};
    std::vector<QImage> masks;
    std::vector<QImage> halos;
    for (const HaloParagraph& p : key.words) {
        masks.push_back(glyphs(f, p));
        halos.push_back(haloOf(f, masks.back(), key.halo));
    }
    auto bake = std::make_shared<HaloBaked>();
    bake->halo = blankImage(f.w, f.h);
    {
        QPainter painter(&bake->halo);
        for (const QImage& halo : halos) {
            painter.drawImage(0, 0, halo);
        }
    }
    // List order is paint order, so a word's halo can cover the words before it. The first word
    // has none before it and is skipped.
    for (size_t j = 1; j < key.words.size(); ++j) {
        const QRectF box(key.words[j].offset, key.words[j].size);
        // Collects the earlier glyphs as a stencil; their white is replaced below by j's halo, and
        // just their alpha remains.
        QImage under = blankImage(f.w, f.h);
        bool any = false;
        {
            QPainter painter(&under);
            for (size_t k = 0; k < j; ++k) {
                if (overlaps(box, r, QRectF(key.words[k].offset, key.words[k].size))) {
                    painter.drawImage(0, 0, masks[k]);
                    any = true;
                }
            }
            if (any) {
                // j's halo wherever it lies on the earlier glyphs.
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.drawImage(0, 0, halos[j]);
            }
        }
        // When no word overlaps an earlier one the cover stays null, which saves a full image and
        // its drawing.
        if (!any) {
            continue;
        }
        if (bake->cover.isNull()) {
            bake->cover = blankImage(f.w, f.h);
        }
        QPainter painter(&bake->cover);
        painter.drawImage(0, 0, under);
    }
    // Uses the rounded-up pixel size, not the bounds, so one image pixel maps to one device pixel:
    // 61 pixels at ratio 1.5 make 40.67 units, not 40.5.
    bake->rect = QRectF(bounds.topLeft(), QSizeF(f.w / ratio, f.h / ratio));
    return bake;
}

void drawBakeImage(QPainter& painter, const QImage& image, const QRectF& rect, QPointF offset) {
    if (image.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect.translated(offset), image, QRectF(image.rect()));
    painter.restore();
}

bool paintsThroughStepImage(const QWidget* widget) {
    return widget->findChild<cosmetics::StepImage*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace

// Whatever is mixed in here must also count in the keys' equality, or equal keys could hash
// differently and miss each other in the index.
size_t qHash(const HaloBakeKey& key, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.pixelRatio);
    for (const TextShadow& s : key.halo) {
        seed = combine(seed, s.color.rgba());
        seed = combine(seed, s.offset.x());
        seed = combine(seed, s.offset.y());
        seed = combine(seed, s.blurRadius);
    }
    for (const HaloParagraph& p : key.words) {
        seed = combine(seed, p.text);
        seed = combine(seed, p.font);
        seed = combine(seed, p.offset.x());
        seed = combine(seed, p.offset.y());
        seed = combine(seed, p.size.width());
        seed = combine(seed, p.size.height());
        seed = combine(seed, p.width);
        seed = combine(seed, p.maxLines);
    }
    return seed;
}

// ---- HaloBakeUse ----

HaloBakeUse::~HaloBakeUse() {
    release();
}

void HaloBakeUse::update(const std::vector<HaloWords>& words, const QList<TextShadow>& halo,
                         double pixelRatio) {
    HaloBakeKey key{pixelRatio, halo, {}};
    for (const HaloWords& w : words) {
        // Boxes are matched to placeholders by position, so a paragraph whose counts differ is
        // left out.
        if (!HaloBake::marks(w.paragraph.shadows) || w.paragraph.placeholderCount() != w.boxes.size()) {
            continue;
        }
        // Each inline object takes its box in the layout, so the halo of the text after it lands
        // under the glyphs the view shows.
        HaloParagraph laid = w.paragraph;
        laid.objects.clear();
        for (const QSizeF& box : w.boxes) {
            // An invalid box still takes an empty slot, which keeps the boxes after it matched to
            // their own placeholders.
            laid.objects.append(box.isValid() ? box : QSizeF(0, 0));
        }
        key.words.push_back(std::move(laid));
    }
    if (key.words.empty()) {
        use(std::nullopt, nullptr);
        return;
    }
    // The key is kept even when no bake could be made, so a halo that is too large is not
    // attempted again on each paint.
    if (key_ && *key_ == key) {
        return;
    }
    BakeCache& bakes = cache();
    ++bakes.lookups;
    std::shared_ptr<HaloBaked> bake;
    if (const auto found = bakes.index.find(key); found != bakes.index.end()) {
        // A hit is taken out here and appended again below, which keeps the least recently used
        // bake at the front.
        bake = (*found)->second;
        bakes.order.erase(*found);
        bakes.index.erase(found);
    } else {
        bake = makeBake(key);
        if (bake) {
            while (int(bakes.order.size()) >= HaloBake::kCapacity) {
                auto& [oldKey, old] = bakes.order.front();
                // A bake still on screen keeps its images; the flag tells use() to free them when
                // the last user leaves.
                old->evicted = true;
                if (old->users <= 0) {
                    releaseImages(*old);
                }
                // oldKey refers into the list node, so the index entry has to go before the node
                // is popped.
                bakes.index.remove(oldKey);
                bakes.order.pop_front();
            }
        }
    }
    if (bake) {
        bakes.order.emplace_back(key, bake);
        bakes.index.insert(key, std::prev(bakes.order.end()));
    }
    use(std::move(key), std::move(bake));
}

// User counts change nowhere else. An unchanged bake just takes the new key, leaving its count
// alone.
void HaloBakeUse::use(std::optional<HaloBakeKey> key, std::shared_ptr<HaloBaked> bake) {
    if (bake == bake_) {
        key_ = std::move(key);
        return;
    }
    if (bake_) {
        --bake_->users;
        // A bake still in the cache keeps its images at zero users, ready for the next hit.
        if (bake_->users <= 0 && bake_->evicted) {
            releaseImages(*bake_);
        }
    }
    key_ = std::move(key);
    bake_ = std::move(bake);
    if (bake_) {
        ++bake_->users;
    }
}

void HaloBakeUse::release() {
    use(std::nullopt, nullptr);
}

void HaloBakeUse::paintHalo(QPainter& painter, QPointF offset) const {
    if (bake_) {
        drawBakeImage(painter, bake_->halo, bake_->rect, offset);
    }
}

void HaloBakeUse::paintCover(QPainter& painter, QPointF offset) const {
    if (bake_) {
        drawBakeImage(painter, bake_->cover, bake_->rect, offset);
    }
}

// ---- HaloBake ----

// Raised over the content: draws the cover image, lets every input through.
class HaloBake::Cover : public QWidget {
public:
    explicit Cover(HaloBake* bake) : QWidget(bake), bake_(bake) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        bake_->use_.paintCover(painter);
    }

private:
    HaloBake* bake_;
};

const TextShadows& HaloBake::marker() {
    static const TextShadows list = std::make_shared<const QList<TextShadow>>();
    return list;
}

// Three sigmas plus the offset's length, applied on all sides whatever the offset's direction.
// Radius 10 with offset (3, 4) gives 18.82 + 5 = 23.82, rounded up to 24, plus 1 makes 25.
int HaloBake::reach(const QList<TextShadow>& halo) {
    double widest = 0;
    for (const TextShadow& s : halo) {
        widest = std::max(widest, 3 * sigmaOf(s) + std::hypot(s.offset.x(), s.offset.y()));
    }
    return int(std::ceil(widest)) + 1;
}

HaloBake::HaloBake(QList<TextShadow> halo, double pixelRatio, QWidget* child, QWidget* parent)
    : QWidget(parent), halo_(std::move(halo)), ratio_(pixelRatio), child_(child), cover_(new Cover(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) {
        layout->addWidget(child);
    }
    // The cover is outside the layout, so resizeEvent gives it its size.
    cover_->raise();
}

HaloBake::~HaloBake() = default;

// Just schedules a repaint; paintEvent then picks the bake for the new value.
void HaloBake::setHalo(const QList<TextShadow>& halo) {
    if (halo != halo_) {
        halo_ = halo;
        update();
    }
}

void HaloBake::setPixelRatio(double ratio) {
    if (ratio != ratio_) {
        ratio_ = ratio;
        update();
    }
}

// Walks the children depth first in their stacking order, which makeBake relies on to tell earlier
// words from later ones.
std::vector<HaloWords> HaloBake::collect() const {
    std::vector<HaloWords> words;
    const std::function<void(const QWidget*)> visit = [&](const QWidget* widget) {
        for (const QObject* object : widget->children()) {
            const auto* w = qobject_cast<const QWidget*>(object);
            if (w == nullptr || w == cover_ || w->isHidden() || w->isWindow()) {
                continue;
            }
            // Skips the whole subtree: a nested HaloBake collects its own texts.
            if (qobject_cast<const HaloBake*>(w) != nullptr || paintsThroughStepImage(w)) {
                continue;
            }
            if (const auto* text = dynamic_cast<const HaloText*>(w)) {
                HaloWords item{text->haloParagraph(), text->haloObjectBoxes()};
                if (marks(item.paragraph.shadows)) {
                    // Moves the offset into this widget's coordinates, in which the bake's rect is
                    // later drawn.
                    item.paragraph.offset = QPointF(w->mapTo(this, QPoint(0, 0))) + item.paragraph.offset;
                    words.push_back(std::move(item));
                }
            }
            visit(w);
        }
    };
    visit(this);
    return words;
}

void HaloBake::paintEvent(QPaintEvent*) {
    const std::optional<QRectF> before = use_.current() ? std::optional(use_.current()->rect) : std::nullopt;
    // Used for comparison alone. use_ holds the old bake until its replacement exists, so the two
    // cannot share an address.
    const auto* was = use_.current().get();
    use_.update(collect(), halo_, ratio_);
    if (use_.current().get() != was) {
        // A partial repaint (one label changed) may not reach all of the new halo.
        QRectF dirty = use_.current() ? use_.current()->rect : QRectF();
        if (before) {
            dirty = dirty.united(*before);
        }
        // Covers the old halo as well, to erase it. The repaint this asks for finds the same key
        // and bake, so it does not ask again.
        update(dirty.toAlignedRect());
        cover_->update();
    }
    QPainter painter(this);
    use_.paintHalo(painter);
}

void HaloBake::hideEvent(QHideEvent* event) {
    // Lets an evicted bake free its pixels while hidden. This also clears the key, so the next
    // paint goes back to the cache.
    use_.release();
    QWidget::hideEvent(event);
}

void HaloBake::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cover_->setGeometry(rect());
    cover_->raise();
}

bool HaloBake::event(QEvent* event) {
    // The raise is queued because the event arrives while the child is still being added. With
    // this widget as context, the call is dropped if the widget goes first.
    if (event->type() == QEvent::ChildAdded) {
        // Children added later stay under the cover.
        QMetaObject::invokeMethod(
            this, [this] { cover_->raise(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

int HaloBake::cacheSize() {
    return int(cache().order.size());
}

// Counts hits and misses alike, but not updates whose key was unchanged or had no words.
int HaloBake::cacheLookups() {
    return cache().lookups;
}

// Bakes in use are flagged, not emptied, so widgets showing them go on painting. The lookup count
// is kept.
void HaloBake::clearCache() {
    BakeCache& bakes = cache();
    for (auto& [key, bake] : bakes.order) {
        bake->evicted = true;
        if (bake->users <= 0) {
            releaseImages(*bake);
        }
    }
    bakes.order.clear();
    bakes.index.clear();
}

}  // namespace zt
