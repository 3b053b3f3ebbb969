// The contrast of texts against what they are drawn over: the pictures of their own movie
// (a button's through every point of its highlight's tint), and the board.

#include "tools/lib/CheckerRules.h"

#include "game/effects/HightLightAnim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace content::checker {
namespace {

constexpr int kTintSteps = 8;      // points of the highlight's blink measured
constexpr double kReadable = 4.5;  // the least contrast a text reads at

struct Pose {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    int alpha = 100;
};

// A track of a movie as it is drawn: a text or a picture, its keys from its first frame on.
struct Layer {
    bool text = false;
    std::string name, definition, words, align, valign;
    uint32_t colour = 0;
    float width = 0, height = 0, regx = 0, regy = 0, size = 0;
    int depth = 0, create = 0, death = 1;
    std::vector<Pose> poses;
    bool Alive(int f) const { return f >= create && f < death && !poses.empty(); }
    const Pose& At(int f) const {
        return poses[static_cast<size_t>(std::clamp(f - create, 0, static_cast<int>(poses.size()) - 1))];
    }
};

double Luminance(uint32_t rgb) {
    auto channel = [](uint32_t v) {
        const double c = double(v & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Ratio(double contrast) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f:1", contrast);
    return ratio;
}

Layer ReadLayer(const TiXmlElement& t) {
    Layer l;
    l.text = Attr(t, "type") == "text";
    l.name = Attr(t, "instancename");
    l.definition = Attr(t, "definition");
    l.words = Attr(t, "text");
    l.align = t.Attribute("align") ? t.Attribute("align") : "left";
    l.valign = t.Attribute("valign") ? t.Attribute("valign") : "top";
    t.QueryFloatAttribute("size", &l.size);
    if (const char* c = t.Attribute("color")) l.colour = uint32_t(std::strtoul(c, nullptr, 16)) & 0xFFFFFF;
    t.QueryFloatAttribute("width", &l.width);
    t.QueryFloatAttribute("height", &l.height);
    t.QueryFloatAttribute("regx", &l.regx);
    t.QueryFloatAttribute("regy", &l.regy);
    t.QueryIntAttribute("depth", &l.depth);
    t.QueryIntAttribute("create", &l.create);
    t.QueryIntAttribute("death", &l.death);
    for (const TiXmlElement* k = t.FirstChildElement("Frame"); k; k = k->NextSiblingElement("Frame")) {
        Pose p;
        k->QueryIntAttribute("alpha", &p.alpha);
        if (const char* m = k->Attribute("transform"))
            std::sscanf(m, "%f,%f,%f,%f,%f,%f", &p.a, &p.b, &p.c, &p.d, &p.tx, &p.ty);
        l.poses.push_back(p);
    }
    return l;
}

// A movie's tracks from the bottom up.
std::vector<Layer> Layers(const TiXmlElement& movie) {
    std::vector<Layer> layers;
    for (const TiXmlElement* t = movie.FirstChildElement("Instance"); t;
         t = t->NextSiblingElement("Instance"))
        layers.push_back(ReadLayer(*t));
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& x, const Layer& y) { return x.depth < y.depth; });
    return layers;
}

// ------------------------------------------------------------------ over the movie's pictures

// A picture drawn under a text at one frame.
struct Under {
    const Layer* layer;
    const ZelvEngine::DecodedImage* picture;
    Atlas part;
};

// A text right under a copy of itself is its shadow.
bool IsShadow(const std::vector<Layer>& layers, size_t ti) {
    const Layer& t = layers[ti];
    return std::any_of(layers.begin() + long(ti) + 1, layers.end(), [&](const Layer& o) {
        return o.text && o.words == t.words && !o.poses.empty() &&
               std::abs(o.poses[0].tx - t.poses[0].tx) <= 4 && std::abs(o.poses[0].ty - t.poses[0].ty) <= 4;
    });
}

// The (nearly) opaque pictures under the text layer ti at frame f, from the bottom up.
std::vector<Under> PicturesUnder(Pack& pack, const std::vector<Layer>& layers, size_t ti, int f) {
    std::vector<Under> under;
    for (size_t i = 0; i < ti; ++i) {
        const Layer& l = layers[i];
        if (l.text || !l.Alive(f) || l.At(f).alpha < 90) continue;
        if (const ZelvEngine::DecodedImage* picture = pack.Picture(l.definition))
            under.push_back({&l, picture, pack.PartOf(l.definition, *picture)});
    }
    return under;
}

// What makes one scene differ from another for a text: its pose and those of the pictures.
std::string SceneKey(const Layer& t, int f, const std::vector<Under>& under) {
    std::string key = std::to_string(f == t.create);
    for (const Under& u : under) {
        const Pose& p = u.layer->At(f);
        key += u.layer->name + ":" + std::to_string(p.tx) + "," + std::to_string(p.ty) + "," +
               std::to_string(p.a);
    }
    const Pose& tp = t.At(f);
    return key + std::to_string(tp.tx) + "," + std::to_string(tp.ty);
}

struct Box {
    float x, y, w, h;
};

// Where the glyphs stand in the text's box: its lines at about 0.55 of the size a letter and
// 1.2 a line, placed as the text is aligned.
Box GlyphBox(const Layer& t) {
    size_t lines = 1, longest = 0, run = 0;
    for (size_t i = 0; i < t.words.size(); ++i) {
        if (t.words.compare(i, 2, "\\n") == 0) {
            ++lines;
            run = 0;
            ++i;
            continue;
        }
        longest = std::max(longest, ++run);
    }
    const float size = t.size > 0 ? t.size : 20.0f;
    const float gw = std::min(t.width, 0.55f * size * float(longest));
    const float gh = std::min(t.height, 1.2f * size * float(lines));
    const float gx = t.align == "center" ? (t.width - gw) / 2 : t.align == "right" ? t.width - gw : 0;
    const float gy = t.valign == "center" ? (t.height - gh) / 2 : t.valign == "bottom" ? t.height - gh : 0;
    return {gx, gy, gw, gh};
}

// The topmost opaque pixel of the pictures at a point of the movie at frame f, or nullptr.
const uint8_t* PixelUnder(const std::vector<Under>& under, int f, float x, float y) {
    for (auto it = under.rbegin(); it != under.rend(); ++it) {
        const Pose& p = it->layer->At(f);
        const float det = p.a * p.d - p.b * p.c;
        if (std::abs(det) < 1e-6f) continue;
        const float dx = x - p.tx, dy = y - p.ty;
        const float qx = (p.d * dx - p.c * dy) / det + it->layer->regx;
        const float qy = (-p.b * dx + p.a * dy) / det + it->layer->regy;
        if (qx < 0 || qy < 0 || qx >= it->part.w || qy >= it->part.h) continue;
        const float px = qx + it->part.x, py = qy + it->part.y;
        const ZelvEngine::DecodedImage& img = *it->picture;
        if (px >= float(img.Width()) || py >= float(img.Height())) continue;
        const uint8_t* px4 = img.Row(uint32_t(py)) + size_t(uint32_t(px)) * 4;
        if (px4[3] >= 200) return px4;
    }
    return nullptr;
}

// A colour against a pixel (RGBA), at the worst point of a highlight's tint when tinted.
double WorstUnderTint(uint32_t colour, const uint8_t* px4, bool tinted) {
    double worst = 1e9;
    for (int step = 0; step <= (tinted ? kTintSteps : 0); ++step) {
        uint32_t rgb = 0;
        for (int shift : {16, 8, 0}) {
            const uint32_t add = (CHightLightAnim::kTintPeak >> shift & 0xFF) * uint32_t(step) / kTintSteps;
            const uint32_t sum = px4[shift == 16 ? 2 : shift == 8 ? 1 : 0] + add;
            rgb |= std::min(sum, 255u) << shift;
        }
        worst = std::min(worst, Contrast(colour, rgb));
    }
    return worst;
}

// The contrast nine in ten of the picture's pixels under the glyphs reach at frame f, or
// nothing when the box lies mostly over what is behind the movie.
std::optional<double> MeasureText(const Layer& t, const Box& glyphs, int f, const std::vector<Under>& under,
                                  bool tinted) {
    const Pose& tp = t.At(f);
    std::vector<double> contrasts;
    int all = 0;
    for (float v = glyphs.y + 1; v < glyphs.y + glyphs.h; v += 3)
        for (float u = glyphs.x + 1; u < glyphs.x + glyphs.w; u += 3) {
            ++all;
            const float x = tp.a * (u - t.regx) + tp.c * (v - t.regy) + tp.tx;
            const float y = tp.b * (u - t.regx) + tp.d * (v - t.regy) + tp.ty;
            if (const uint8_t* px4 = PixelUnder(under, f, x, y))
                contrasts.push_back(WorstUnderTint(t.colour, px4, tinted));
        }
    // Mostly over the picture: the rest of the box shows what lies behind the movie.
    if (all == 0 || contrasts.size() * 10 < size_t(all) * 6) return std::nullopt;
    std::sort(contrasts.begin(), contrasts.end());
    return contrasts[contrasts.size() / 10];
}

// The text layer ti through its frames, once per distinct scene; the first frame it cannot
// be read at is reported.
void CheckTextOverPictures(Pack& pack, const MovieElement& m, const std::vector<Layer>& layers, size_t ti,
                           bool tinted) {
    const Layer& t = layers[ti];
    const Box glyphs = GlyphBox(t);
    std::string last;
    for (int f = t.create; f < t.death; ++f) {
        if (t.At(f).alpha < 90) continue;
        const std::vector<Under> under = PicturesUnder(pack, layers, ti, f);
        const std::string key = SceneKey(t, f, under);
        if (under.empty() || key == last) continue;
        last = key;
        const std::optional<double> worst = MeasureText(t, glyphs, f, under, tinted);
        if (!worst || *worst >= kReadable) continue;
        pack.Fail()(m.file, "contrast",
                    "definition \"" + m.name + "\": the text \"" + t.words + "\" stands at " + Ratio(*worst) +
                        " on the picture behind it at frame " + std::to_string(f) +
                        (tinted ? " (at the worst point of a highlight's tint)" : "") +
                        " (4.5:1 is needed to read it)");
        return;
    }
}

// ------------------------------------------------------------------ over the board

// Where a text stands at rest (its last key; the engine gives text tracks no registration point).
std::pair<float, float> RestingAt(const Layer& l) { return {l.poses.back().tx, l.poses.back().ty}; }

// The text layer ti of a movie drawn over the board: a fill over a ring of copies of itself
// reaching past it on all four sides, each at 4.5:1 against it.
void CheckOutline(const Pack& pack, const MovieElement& m, const std::vector<Layer>& layers, size_t ti) {
    const Layer& t = layers[ti];
    // Plain names, not a structured binding: clang 14 cannot capture a binding in a lambda.
    const std::pair<float, float> rest = RestingAt(t);
    const float x = rest.first, y = rest.second;
    const float reach = std::max(1.5f, (t.size > 0 ? t.size : 20.0f) / 24.0f);
    auto copy = [&](const Layer& o) {
        if (!o.text || o.words != t.words || o.poses.empty()) return false;
        const auto [ox, oy] = RestingAt(o);
        return std::abs(ox - x) <= t.size / 4 + 1 && std::abs(oy - y) <= t.size / 4 + 1;
    };
    // A copy above it is its fill: this one is part of that one's ring.
    if (std::any_of(layers.begin() + long(ti) + 1, layers.end(), copy)) return;
    bool left = false, right = false, up = false, down = false;
    double worst = 21;
    for (size_t i = 0; i < ti; ++i) {
        if (!copy(layers[i])) continue;
        const auto [ox, oy] = RestingAt(layers[i]);
        left = left || ox <= x - reach;
        right = right || ox >= x + reach;
        up = up || oy <= y - reach;
        down = down || oy >= y + reach;
        worst = std::min(worst, Contrast(t.colour, layers[i].colour));
    }
    const std::string at =
        "definition \"" + m.name + "\": the text \"" + t.words + "\" is drawn over the board";
    if (!(left && right && up && down))
        pack.Fail()(m.file, "contrast",
                    at + " without an outline on every side (copies of itself under it) to read on any tile");
    else if (worst < kReadable)
        pack.Fail()(m.file, "contrast",
                    at + " with an outline at " + Ratio(worst) + " against it (4.5:1 is needed to read it)");
}

}  // namespace

// Text over a picture of its own movie is measured on the picture: wherever both stand
// (nearly) opaque, nine in ten of the picture's pixels under the text's box stand at 4.5:1
// or more against the text's colour. Text over pictures of other movies, or over whatever
// lies behind its movie, cannot be measured here; a text right under a copy of itself is
// its shadow.
void CheckContrast(Pack& pack) {
    for (const MovieElement& m : pack.Movies()) {
        const std::vector<Layer> layers = Layers(*m.element);
        // A button may be highlighted: its pictures blink up to the tint's peak under a
        // caption that keeps its colour, and it must read at every point of the blink.
        const Definition* def = pack.Find(m.name);
        const bool tinted = def && def->movieClass == "CButtonControl";
        for (size_t ti = 0; ti < layers.size(); ++ti) {
            const Layer& t = layers[ti];
            if (!t.text || t.words.empty() || t.width <= 0 || t.height <= 0 || IsShadow(layers, ti)) continue;
            CheckTextOverPictures(pack, m, layers, ti, tinted);
        }
    }
}

// A text drawn over the board (required.xml's <OverBoard> movies and the movies they show)
// meets tiles, chips and effects of every colour, none of them in its movie: it brings its
// own ground, an outline.
void CheckBoardText(Pack& pack, const TiXmlElement& required) {
    std::vector<std::string> open;
    for (const TiXmlElement* e = required.FirstChildElement("OverBoard"); e;
         e = e->NextSiblingElement("OverBoard"))
        if (e->GetText()) open.push_back(e->GetText());
    std::set<std::string> seen;
    while (!open.empty()) {
        const std::string name = open.back();
        open.pop_back();
        const MovieElement* m = pack.Movie(name);
        if (!seen.insert(name).second || !m) continue;
        const std::vector<Layer> layers = Layers(*m->element);
        for (size_t ti = 0; ti < layers.size(); ++ti) {
            const Layer& t = layers[ti];
            if (!t.text && !t.definition.empty()) open.push_back(t.definition);
            if (t.text && !t.words.empty() && !t.poses.empty()) CheckOutline(pack, *m, layers, ti);
        }
    }
}

}  // namespace content::checker
