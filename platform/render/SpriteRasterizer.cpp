/*
 * Turns a sprite and a size into RGBA pixels, taking the alpha of a shape with an edge from how
 * far the pixel's centre lies from it. IconDistance builds icons from the distance helpers: min
 * joins shapes, max keeps what they share, and max with a negated distance cuts one out of
 * another. Coverage turns the distance into alpha, and Put stores it. Rasterize sends the cell
 * through RoundedFill, which copies repeated rows, and the other sprites through a per-pixel loop.
 * Icons are measured in halves of the shorter side, so their distances are scaled back to pixels
 * before Coverage.
 */
#include "platform/render/SpriteRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vorlix {
namespace {

struct P {
    float x;
    float y;
};

P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator*(P a, float s) {
    return {a.x * s, a.y * s};
}
float Dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float Length(P a) {
    return std::sqrt(Dot(a, a));
}

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// Signed distances: negative inside, in the units of the point.

float Circle(P p, P c, float r) {
    return Length(p - c) - r;
}

// qx and qy tell how far the point lies beyond the centre of the nearest corner's circle on each
// axis. With half size 10 x 10 and radius 2, the offset (10, 0) gives qx = 2, qy = -8 and 2 + 0 -
// 2 = 0, on the edge; the middle gives 0 - 8 - 2 = -10.
float RoundedBox(P p, P c, P halfSize, float radius) {
    const P d = p - c;
    const float qx = std::abs(d.x) - halfSize.x + radius;
    const float qy = std::abs(d.y) - halfSize.y + radius;
    const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// h is where the point projects onto the segment, held to 0..1 so that past an end the distance is
// to that end, which rounds it. a and b must differ, as their squared distance is the divisor.
float Capsule(P p, P a, P b, float r) {
    const P pa = p - a;
    const P ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Length(pa - ba * h) - r;
}

// Exact distance to a simple polygon, sign by the even-odd rule.
template <std::size_t N>
float Polygon(P p, const std::array<P, N>& v) {
    float best = Dot(p - v[0], p - v[0]);
    bool inside = false;
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        const P e = v[j] - v[i];
        const P w = p - v[i];
        const P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        best = std::min(best, Dot(b, b));
        // Half open in y, so where the outline passes through a vertex level with the point, just
        // one of the two edges meeting there counts. A level edge is neither up nor down, which
        // keeps the division below from being by zero.
        const bool up = v[i].y <= p.y && p.y < v[j].y;
        const bool down = v[j].y <= p.y && p.y < v[i].y;
        if (up || down) {
            const float crossX = v[i].x + (p.y - v[i].y) / (v[j].y - v[i].y) * (v[j].x - v[i].x);
            if (p.x < crossX) {
                inside = !inside;
            }
        }
    }
    const float d = std::sqrt(best);
    return inside ? -d : d;
}

// A ring segment with round ends from angle `from` to `to` (radians, to > from, y down so
// growing angles turn clockwise on screen).
float Arc(P p, P c, float radius, float halfThickness, float from, float to) {
    const P d = p - c;
    float angle = std::atan2(d.y, d.x);
    const float turn = 2.0f * std::numbers::pi_v<float>;
    // atan2 gives -π..π, so the angle is moved into the one turn that starts at `from`; only then
    // does `angle <= to` tell the arc from its gap. For Restart, -45 to 245 degrees, a point
    // straight up comes as -90, becomes 270 and falls in the gap.
    while (angle < from) {
        angle += turn;
    }
    while (angle >= from + turn) {
        angle -= turn;
    }
    if (angle <= to) {
        return std::abs(Length(d) - radius) - halfThickness;
    }
    // In the gap the nearest part of the arc is one of its two ends, and distances to those points
    // give the round caps.
    const P e0 = c + P{std::cos(from), std::sin(from)} * radius;
    const P e1 = c + P{std::cos(to), std::sin(to)} * radius;
    return std::min(Length(p - e0), Length(p - e1)) - halfThickness;
}

float Speaker(P p) {
    static const std::array<P, 6> body{{{-0.72f, -0.24f},
                                        {-0.38f, -0.24f},
                                        {0.02f, -0.6f},
                                        {0.02f, 0.6f},
                                        {-0.38f, 0.24f},
                                        {-0.72f, 0.24f}}};
    return Polygon(p, body) - 0.04f;
}

// Icons in units: the square of the bitmap spans -1..1 on both axes, y down.
float IconDistance(Sprite sprite, P p) {
    switch (sprite) {
        case Sprite::TeleportRing:
            return std::abs(Length(p) - 0.78f) - 0.11f;
        case Sprite::Arrow: {
            static const std::array<P, 7> arrow{{{-0.74f, -0.16f},
                                                 {0.04f, -0.16f},
                                                 {0.04f, -0.52f},
                                                 {0.74f, 0.0f},
                                                 {0.04f, 0.52f},
                                                 {0.04f, 0.16f},
                                                 {-0.74f, 0.16f}}};
            return Polygon(p, arrow) - 0.04f;
        }
        case Sprite::Incorrect:
            return std::min(Capsule(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.15f),
                            Capsule(p, {-0.55f, 0.55f}, {0.55f, -0.55f}, 0.15f));
        case Sprite::Win:
            return std::min(Capsule(p, {-0.6f, 0.02f}, {-0.2f, 0.42f}, 0.14f),
                            Capsule(p, {-0.2f, 0.42f}, {0.6f, -0.42f}, 0.14f));
        case Sprite::Restart: {
            const float from = -45.0f * DEG;
            const float to = 245.0f * DEG;
            const float radius = 0.56f;
            // The arrowhead sits on the arc's clockwise end: its base reaches 0.27 to both sides
            // across the band, whose half thickness is 0.1, and its tip lies 0.34 further along
            // the tangent, the way the angle grows.
            const P end{std::cos(to) * radius, std::sin(to) * radius};
            const P tangent{-std::sin(to), std::cos(to)};
            const P normal{std::cos(to), std::sin(to)};
            const std::array<P, 3> head{
                {end + normal * 0.27f, end + tangent * 0.34f, end - normal * 0.27f}};
            return std::min(Arc(p, {0.0f, 0.0f}, radius, 0.1f, from, to), Polygon(p, head) - 0.02f);
        }
        case Sprite::Hints: {
            static const std::array<P, 4> neck{
                {{-0.27f, 0.1f}, {0.27f, 0.1f}, {0.2f, 0.42f}, {-0.2f, 0.42f}}};
            float d = std::min(Circle(p, {0.0f, -0.24f}, 0.5f), Polygon(p, neck) - 0.02f);
            d = std::min(d, Capsule(p, {-0.19f, 0.57f}, {0.19f, 0.57f}, 0.075f));
            return std::min(d, Capsule(p, {-0.11f, 0.76f}, {0.11f, 0.76f}, 0.075f));
        }
        case Sprite::HintsOn: {
            // The bulb at three quarters, lowered, under five short rays.
            constexpr float SCALE = 0.75f;
            const P bulbOffset{0.0f, 0.22f};
            // Dividing the point by SCALE shrinks the bulb, but the distance comes back in the
            // bulb's own units. Multiplying by SCALE restores the icon's; without it the edge ramp
            // would have the wrong width.
            float d = IconDistance(Sprite::Hints, (p - bulbOffset) * (1.0f / SCALE)) * SCALE;
            const P centre = bulbOffset + P{0.0f, -0.24f} * SCALE;
            // With y down, 180 to 360 degrees is the upper half. The shrunken glass has a radius
            // of 0.5 · 0.75 = 0.375 and the rays begin at 0.55 - 0.06 = 0.49, so a gap stays
            // between them.
            for (const float degrees : {180.0f, 225.0f, 270.0f, 315.0f, 360.0f}) {
                const P direction{std::cos(degrees * DEG), std::sin(degrees * DEG)};
                d = std::min(
                    d, Capsule(p, centre + direction * 0.55f, centre + direction * 0.78f, 0.06f));
            }
            return d;
        }
        case Sprite::Share: {
            const P a{0.46f, -0.56f};
            const P b{-0.48f, 0.0f};
            const P c{0.46f, 0.56f};
            float d = std::min({Circle(p, a, 0.21f), Circle(p, b, 0.21f), Circle(p, c, 0.21f)});
            return std::min({d, Capsule(p, a, b, 0.065f), Capsule(p, b, c, 0.065f)});
        }
        case Sprite::SoundOn: {
            const float from = -48.0f * DEG;
            const float to = 48.0f * DEG;
            return std::min({Speaker(p), Arc(p, {0.02f, 0.0f}, 0.34f, 0.075f, from, to),
                             Arc(p, {0.02f, 0.0f}, 0.62f, 0.075f, from, to)});
        }
        case Sprite::SoundOff:
            return std::min({Speaker(p), Capsule(p, {0.3f, -0.21f}, {0.72f, 0.21f}, 0.08f),
                             Capsule(p, {0.3f, 0.21f}, {0.72f, -0.21f}, 0.08f)});
        case Sprite::SignIn: {
            const float head = Circle(p, {0.0f, -0.4f}, 0.32f);
            // max with a half plane cuts the circle flat at y = 0.78. The shoulders start at 0.9 -
            // 0.74 = 0.16, clear of the head, which ends at -0.08.
            const float body = std::max(Circle(p, {0.0f, 0.9f}, 0.74f), p.y - 0.78f);
            return std::min(head, body);
        }
        case Sprite::SignInOff: {
            // The person with a gap cut along the stroke, so the stroke reads on top.
            const float stroke = Capsule(p, {-0.78f, -0.78f}, {0.78f, 0.78f}, 0.08f);
            // 0.1 - stroke is positive closer than 0.1 to the stroke, so max removes the person
            // there. The stroke is joined last, or the cut would take it too.
            return std::min(std::max(IconDistance(Sprite::SignIn, p), 0.1f - stroke), stroke);
        }
        case Sprite::Leaderboard:
            // Centre plus half height is 0.76 for each bar (0.4 + 0.36, 0 + 0.76, 0.22 + 0.54),
            // which stands them on one line; change the two numbers together.
            return std::min({RoundedBox(p, {-0.56f, 0.4f}, {0.18f, 0.36f}, 0.06f),
                             RoundedBox(p, {0.0f, 0.0f}, {0.18f, 0.76f}, 0.06f),
                             RoundedBox(p, {0.56f, 0.22f}, {0.18f, 0.54f}, 0.06f)});
        case Sprite::ChevronRight:
            return std::min(Capsule(p, {-0.22f, -0.56f}, {0.3f, 0.0f}, 0.12f),
                            Capsule(p, {0.3f, 0.0f}, {-0.22f, 0.56f}, 0.12f));
        case Sprite::ChevronLeft:
            return IconDistance(Sprite::ChevronRight, {-p.x, p.y});
        case Sprite::Privacy: {
            static const std::array<P, 8> shield{{{-0.64f, -0.6f},
                                                  {0.0f, -0.86f},
                                                  {0.64f, -0.6f},
                                                  {0.62f, 0.02f},
                                                  {0.36f, 0.52f},
                                                  {0.0f, 0.86f},
                                                  {-0.36f, 0.52f},
                                                  {-0.62f, 0.02f}}};
            const float outline = std::abs(Polygon(p, shield)) - 0.075f;
            const float check = std::min(Capsule(p, {-0.26f, 0.0f}, {-0.06f, 0.22f}, 0.08f),
                                         Capsule(p, {-0.06f, 0.22f}, {0.3f, -0.22f}, 0.08f));
            return std::min(outline, check);
        }
        default:
            // One unit is at least half a pixel, so this distance gives no coverage: a value
            // without a shape comes out transparent.
            return 1.0f;
    }
}

std::uint8_t Byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Coverage of a pixel whose centre lies `distancePx` from the edge (one-pixel ramp).
float Coverage(float distancePx) {
    // A centre on the edge gets 0.5, half a pixel inside is full and half a pixel outside is none.
    return std::clamp(0.5f - distancePx, 0.0f, 1.0f);
}

// Rows of RGBA pixels `pitch` bytes apart: a bitmap's, or a locked texture's.
struct Rows {
    std::uint8_t* pixels;
    int width;
    int height;
    std::ptrdiff_t pitch;

    std::uint8_t* At(int x, int y) const { return pixels + y * pitch + std::ptrdiff_t{x} * 4; }
};

void Put(const Rows& out, int x, int y, float value, float alpha) {
    std::uint8_t* px = out.At(x, y);
    // The colour isn't multiplied by alpha, so edge pixels keep their brightness and alpha alone
    // carries the shape.
    const std::uint8_t v = Byte(value);
    px[0] = v;
    px[1] = v;
    px[2] = v;
    px[3] = Byte(alpha);
}

// A rounded box filling the bitmap, as the per-pixel loop draws it, row by row. Rows are
// mirror images top to bottom (a pixel centre's offset from the middle is exact), and every
// row between the corners' rows is the same: there the distance depends on x alone, or lies
// at least `radius` inside, where coverage is full once the radius is half a pixel. So only
// the corners' rows are computed: a card costs a tenth of the per-pixel loop.
void RoundedFill(const Rows& out, P half, float radius) {
    const int height = out.height;
    const auto rowOf = [&](int y) { return out.At(0, y); };
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    int between = -1;  // a row between the corners, once computed
    for (int y = 0; y < (height + 1) / 2; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        // For 300 x 100 with radius 18, rows 0 to 17 cross the corners, row 18 is computed as the
        // first between them, 19 to 49 copy it and 50 to 99 are mirrored: 19 computed rows of 100.
        const bool middle = radius >= 0.5f && std::abs(py - half.y) - half.y + radius <= 0.0f;
        if (middle && between >= 0) {
            std::memcpy(rowOf(y), rowOf(between), rowBytes);
            continue;
        }
        // Each row is its own mirror image, and in a row through the corners the part
        // between them is at one distance from the edge: one pixel of it is computed.
        std::uint8_t* row = rowOf(y);
        const int halfWidth = (out.width + 1) / 2;
        // Not the same as !middle: with a radius under half a pixel, a row between the corners is
        // neither and has its left half computed pixel by pixel.
        const bool cornerRow = std::abs(py - half.y) - half.y + radius > 0.0f;
        int flat = -1;
        for (int x = 0; x < halfWidth; ++x) {
            const P px{static_cast<float>(x) + 0.5f, py};
            if (cornerRow && std::abs(px.x - half.x) - half.x + radius <= 0.0f) {
                if (flat >= 0) {
                    std::memcpy(row + x * 4, row + flat * 4, 4);
                    continue;
                }
                flat = x;
            }
            Put(out, x, y, 1.0f, Coverage(RoundedBox(px, half, half, radius)));
        }
        // halfWidth is rounded up so that an odd width's middle column is computed: at width 5,
        // columns 0 to 2 are, then 3 copies 1 and 4 copies 0.
        for (int x = halfWidth; x < out.width; ++x) {
            std::memcpy(row + x * 4, row + (out.width - 1 - x) * 4, 4);
        }
        if (middle) {
            between = y;
        }
    }
    for (int y = (height + 1) / 2; y < height; ++y) {
        std::memcpy(rowOf(y), rowOf(height - 1 - y), rowBytes);
    }
}

}  // namespace

std::string_view SpriteName(Sprite sprite) {
    static constexpr std::string_view NAMES[] = {
        "None",     "Cell",    "Block",       "TeleportRing", "Arrow",        "Incorrect",
        "Win",      "Restart", "Hints",       "HintsOn",      "Share",        "SoundOn",
        "SoundOff", "SignIn",  "Leaderboard", "ChevronLeft",  "ChevronRight", "Particle",
        "SignInOff", "Privacy"};
    // This checks the count alone. The names must also stand in the enum's order, since the value
    // is the index.
    static_assert(std::size(NAMES) == SPRITE_COUNT, "a sprite without a name");
    const auto index = static_cast<std::size_t>(sprite);
    return index < std::size(NAMES) ? NAMES[index] : std::string_view("?");
}

// These are the sprites Rasterize draws from both width and height; the others use the shorter
// side alone. A new stretching sprite has to be added in both places.
bool SpriteRasterizer::FillsRect(Sprite sprite) {
    return sprite == Sprite::None || sprite == Sprite::Cell || sprite == Sprite::Block;
}

void SpriteRasterizer::Rasterize(Sprite sprite, int width, int height, Bitmap& out) {
    out.Reset(width, height, 4);
    if (!out.empty()) {
        Rasterize(sprite, out.width(), out.height(), out.data(), out.pitch());
    }
}

void SpriteRasterizer::Rasterize(Sprite sprite, int width, int height, std::uint8_t* pixels,
                                 int pitch) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const Rows out{pixels, width, height, pitch};
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float side = std::min(w, h);
    const P half{w * 0.5f, h * 0.5f};
    if (sprite == Sprite::Cell) {
        RoundedFill(out, half, side * 0.18f);
        return;
    }

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const P px{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            switch (sprite) {
                case Sprite::None:
                    Put(out, x, y, 1.0f, 1.0f);
                    break;
                case Sprite::Cell:
                    Put(out, x, y, 1.0f, Coverage(RoundedBox(px, half, half, side * 0.18f)));
                    break;
                case Sprite::Block: {
                    const float alpha = Coverage(RoundedBox(px, half, half, side * 0.28f));
                    // A soft glossy band over the upper part, inset from the rim, so the
                    // block reads as a raised piece rather than another tile.
                    const float inset = side * 0.11f;
                    // In a 100 x 100 block the inset is 11, the centre's y is 11 + 39 · 0.55 =
                    // 32.45 and the half height 21.45, so the band runs from y = 11 to about 54,
                    // just past the middle.
                    const P glossCenter{half.x, inset + (half.y - inset) * 0.55f};
                    const P glossHalf{half.x - inset, (half.y - inset) * 0.55f};
                    // The same ramp as Coverage but 6 % of the side wide, which makes the band's
                    // edge soft. The floor of one pixel keeps small blocks from getting a ramp
                    // sharper than Coverage's.
                    const float gloss =
                        std::clamp(0.5f - RoundedBox(px, glossCenter, glossHalf, side * 0.18f) /
                                              std::max(1.0f, side * 0.06f),
                                   0.0f, 1.0f);
                    Put(out, x, y, 0.84f + 0.16f * gloss, alpha);
                    break;
                }
                case Sprite::Particle: {
                    // u has length 1 at the edge of the largest centred circle. Alpha is (1 -
                    // r²)², so 0.5625 halfway out, and it flattens to zero at the edge, which
                    // therefore needs no ramp.
                    const P u = (px - half) * (2.0f / side);
                    const float fall = std::clamp(1.0f - Dot(u, u), 0.0f, 1.0f);
                    Put(out, x, y, 1.0f, fall * fall);
                    break;
                }
                default: {
                    const float unit = side * 0.5f;
                    // Into icon units and back: in a 64 x 64 bitmap unit is 32, so a stroke of
                    // half thickness 0.11 comes out 3.52 pixels to each side. On the longer axis u
                    // passes ±1, where the icon leaves its margin.
                    const P u = (px - half) * (1.0f / unit);
                    Put(out, x, y, 1.0f, Coverage(IconDistance(sprite, u) * unit));
                    break;
                }
            }
        }
    }
}

}  // namespace vorlix
