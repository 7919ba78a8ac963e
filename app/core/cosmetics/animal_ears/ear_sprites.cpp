#include "core/cosmetics/animal_ears/ear_sprites.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace zt::cosmetics {

namespace {

// An ear's width profile: the edges at the first sample, at the widest one and at the tip, blended
// smoothly from the base to the widest and by (u^shape) from the widest to the tip.
struct Edges {
    double edgeA, edgeB;
};

struct Profile {
    double a0, a1;
    int widest;
    Edges base, wide, tip;
    double shape;
};

std::vector<EarSample> samplesOf(const Profile& p) {
    constexpr int n = 20;
    std::vector<EarSample> out;
    for (int i = 0; i < n; ++i) {
        const double along = p.a0 + (p.a1 - p.a0) * i / (n - 1);
        double a, b;
        if (i <= p.widest) {
            const double u = double(i) / p.widest;
            const double s = u * u * (3 - 2 * u);
            a = p.base.edgeA + (p.wide.edgeA - p.base.edgeA) * s;
            b = p.base.edgeB + (p.wide.edgeB - p.base.edgeB) * s;
        } else {
            const double s = std::pow(double(i - p.widest) / (n - 1 - p.widest), p.shape);
            a = p.wide.edgeA + (p.tip.edgeA - p.wide.edgeA) * s;
            b = p.wide.edgeB + (p.tip.edgeB - p.wide.edgeB) * s;
        }
        out.push_back({along, a, b});
    }
    // The given rows hold exactly.
    out.front() = {p.a0, p.base.edgeA, p.base.edgeB};
    out[size_t(p.widest)].edgeA = p.wide.edgeA;
    out[size_t(p.widest)].edgeB = p.wide.edgeB;
    out.back() = {p.a1, p.tip.edgeA, p.tip.edgeB};
    return out;
}

// One polygon of 40 points: up the first edge, down the second.
std::vector<QPointF> silhouette(const std::vector<EarSample>& samples) {
    std::vector<QPointF> out;
    for (const EarSample& s : samples) {
        out.emplace_back(s.edgeA, s.along);
    }
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        out.emplace_back(it->edgeB, it->along);
    }
    return out;
}

EarSprite make(int page, QPointF card, QPointF chat, QPointF anchor, double angle, double length, double side,
               bool inFront, std::vector<EarSample> samples) {
    EarSprite s;
    s.page = page;
    s.cardRoot = card;
    s.chatRoot = chat;
    s.anchor = anchor;
    s.restAngle = angle;
    s.length = length;
    s.side = side;
    s.inFront = inFront;
    s.samples = std::move(samples);
    s.outlines = {silhouette(s.samples)};
    return s;
}

// The right ear's samples from the left's: the strip mirrored across the spine.
std::vector<EarSample> mirrored(const std::vector<EarSample>& left, double a0) {
    std::vector<EarSample> out;
    const double step = (left.back().along - left.front().along) / double(left.size() - 1);
    for (size_t i = 0; i < left.size(); ++i) {
        out.push_back({a0 + step * double(i), -left[i].edgeB, -left[i].edgeA});
    }
    return out;
}

QPointF chatOf(QPointF card, QPointF offset) {
    return card * (96.0 / 180.0) + offset;
}

struct Tables {
    std::vector<EarSprite> ears;   // (kind, side) in kind order
    std::vector<EarSprite> roots;  // the puppy's left and right
};

const Tables& tables() {
    static const Tables t = [] {
        Tables out;
        const auto pair = [&](int page, QPointF card, double mirrorX, QPointF offset, QPointF anchor,
                              double angle, double length, bool inFront, const Profile& profile) {
            const auto left = samplesOf(profile);
            const QPointF rightCard(2 * mirrorX - card.x(), card.y());
            out.ears.push_back(
                make(page, card, chatOf(card, offset), anchor, angle, length, -1, inFront, left));
            out.ears.push_back(make(page, rightCard, chatOf(rightCard, offset),
                                    QPointF(-anchor.x(), anchor.y()), M_PI - angle, length, 1, inFront,
                                    mirrored(left, profile.a0)));
        };
        // Puppy: soft flaps hanging down the sides of the head, in front of the avatar.
        pair(1, {105, 94}, 167.26, {2, 2}, {-0.5, -0.8}, 2.05, 0.9, true,
             {-0.12, 1.0, 13, {-0.2, 0.18}, {-0.3, 0.3}, {-0.12, 0.12}, 2.0});
        // Wolf: the rows of the record table, tall and pointed.
        {
            const Profile wolf{-0.4416,          1.0109,           5,  {-0.2015, -0.0275},
                               {-0.418, 0.4128}, {-0.054, 0.0524}, 0.9};
            const auto left = samplesOf(wolf);
            out.ears.push_back(make(0, {636.33, 196.18}, {344.98, 106.5}, {-0.6448, -0.7644}, -1.821, 1.0637,
                                    -1, false, left));
            out.ears.push_back(make(0, {826.05, 196.18}, {448.02, 106.5}, {0.6448, -0.7644}, -1.317, 1.0647,
                                    1, false, mirrored(left, -0.4408)));
        }
        // Fox: broad at the base, sharply pointed.
        pair(0, {150, 232}, 270, {6, 2}, {-0.58, -0.8}, -1.98, 0.98, false,
             {-0.36, 1.0, 5, {-0.22, 0.02}, {-0.46, 0.4}, {-0.03, 0.03}, 1.15});
        // Bunny: long, narrow and rounded at the tip.
        pair(0, {1090, 285}, 1190, {6, 2}, {-0.32, -0.92}, -1.78, 1.5, false,
             {-0.18, 1.0, 9, {-0.1, 0.06}, {-0.17, 0.17}, {-0.06, 0.06}, 2.2});
        // The puppy's roots: short stubs behind the head where the flaps fold over.
        const Profile stub{-0.2406, 1.0328, 4, {-0.35, 0.35}, {-0.45, 0.45}, {-0.25, 0.25}, 1};
        const auto left = samplesOf(stub);
        out.roots.push_back(
            make(1, {28.96, 37.88}, {17.31, 22.07}, {-0.4473, -0.8664}, -2.1746, 0.1788, -1, false, left));
        out.roots.push_back(make(1, {305.56, 37.88}, {168.56, 22.07}, {0.4473, -0.8664}, -0.967, 0.1788, 1,
                                 false, mirrored(left, -0.2406)));
        return out;
    }();
    return t;
}

}  // namespace

const EarSprite& EarSprite::ear(EarKind kind, int side) {
    return tables().ears[size_t(2 * int(kind) + std::clamp(side, 0, 1))];
}

const EarSprite* EarSprite::root(EarKind kind, int side) {
    return kind == EarKind::Puppy ? &tables().roots[size_t(std::clamp(side, 0, 1))] : nullptr;
}

std::vector<const EarSprite*> EarSprite::all() {
    std::vector<const EarSprite*> out;
    for (const EarSprite& s : tables().ears) {
        out.push_back(&s);
    }
    for (const EarSprite& s : tables().roots) {
        out.push_back(&s);
    }
    return out;
}

void EarPose::set(double b, double from, double t, double n) {
    bend = b;
    bendFrom = from;
    turn = t;
    narrow = n;
}

double EarPose::distance(const EarPose& o) const {
    return std::max({std::abs(turn - o.turn), 0.7 * std::abs(bend - o.bend), std::abs(narrow - o.narrow),
                     std::abs(bendFrom - o.bendFrom)});
}

const EarPose& EarPose::rest() {
    static const EarPose pose;
    return pose;
}

QString earKindName(EarKind kind) {
    switch (kind) {
        case EarKind::Puppy:
            return QStringLiteral("puppy");
        case EarKind::Wolf:
            return QStringLiteral("wolf");
        case EarKind::Fox:
            return QStringLiteral("fox");
        case EarKind::Bunny:
            return QStringLiteral("bunny");
    }
    return {};
}

}  // namespace zt::cosmetics
