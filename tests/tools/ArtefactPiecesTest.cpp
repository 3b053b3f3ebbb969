// The artefact's corner pieces of the staged pack as the journal and the story's dialogs show
// them: a corner keeps the tablet's rounded rim, and nothing of the piece's square box (no edge
// line, no shadow) shows outside that rim.

#include "engine/render/ImageDecoders.h"
#include "tools/lib/ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The tablet of 4 x 3 pieces, each `side` units square, is drawn with its rim on a rectangle
// 4 units in from its edge whose corners are rounded by a tenth of its height. The distance
// of a point from that rim: above 0 outside it.
double OutsideRim(double x, double y, double side) {
    const double w = 4 * side, h = 3 * side, r = h * 0.1;
    const double dx = std::abs(x - w / 2) - (w / 2 - 4 - r), dy = std::abs(y - h / 2) - (h / 2 - 4 - r);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) - r;
}

bool Load(const std::string& name, ZelvEngine::DecodedImage& image) {
    const char* pack = std::getenv("ZELV_CONTENT");
    if (!pack) return false;
    std::vector<uint8_t> bytes;
    return content::ReadBytes(std::string(pack) + "/other/images/other/" + name, bytes) &&
           ZelvEngine::DecodePng(bytes.data(), bytes.size(), {}, image);
}

struct Corner {
    int piece, col, row;
};
constexpr Corner kCorners[] = {{1, 0, 0}, {4, 3, 0}, {9, 0, 2}, {12, 3, 2}};
constexpr double kClear = 3;  // beyond the rim's own stroke and its antialiasing

// The journal's piece is the tablet's cut itself: clear outside the rim.
TEST(ArtefactPieces, AJournalCornerPieceIsClearOutsideTheTabletsRim) {
    for (const Corner& c : kCorners) {
        SCOPED_TRACE("piece " + std::to_string(c.piece));
        ZelvEngine::DecodedImage image;
        ASSERT_TRUE(Load("sp_art_piece_" + std::to_string(c.piece) + "_img.png", image));
        const double side = image.Width();
        int shown = 0;
        for (uint32_t y = 0; y < image.Height(); ++y)
            for (uint32_t x = 0; x < image.Width(); ++x)
                if (OutsideRim(c.col * side + x + 0.5, c.row * side + y + 0.5, side) > kClear)
                    shown += image.Row(y)[size_t(x) * 4 + 3] > 8 ? 1 : 0;
        EXPECT_EQ(shown, 0) << "pixels drawn outside the rim";
    }
}

// A dialog's card lays the piece (0.62 of the card's side, in its middle) on a pale glow, its
// shadow a little right and down: where neither the piece nor its shadow reaches, over white
// the card is as light as the glow alone.
TEST(ArtefactPieces, ADialogsCornerCardShowsOnlyItsGlowOutsideTheTabletsRim) {
    for (const Corner& c : kCorners) {
        SCOPED_TRACE("card " + std::to_string(c.piece));
        ZelvEngine::DecodedImage image;
        ASSERT_TRUE(Load("sp_dlg_piece_" + std::to_string(c.piece) + ".png", image));
        const double box = std::min(image.Width(), image.Height()) * 0.62;
        const double left = (image.Width() - box) / 2, top = (image.Height() - box) / 2, unit = box / 90;
        const double shadowX = 0.03 * 90, shadowY = 0.04 * 90;
        int dark = 0;
        for (uint32_t y = 0; y < image.Height(); ++y)
            for (uint32_t x = 0; x < image.Width(); ++x) {
                const double u = (x + 0.5 - left) / unit, v = (y + 0.5 - top) / unit;
                if (u < 0 || v < 0 || u > 90 || v > 90) continue;
                const double tx = c.col * 90 + u, ty = c.row * 90 + v;
                if (OutsideRim(tx, ty, 90) <= kClear || OutsideRim(tx - shadowX, ty - shadowY, 90) <= kClear)
                    continue;
                const uint8_t* p = image.Row(y) + size_t(x) * 4;  // BGRA, not premultiplied
                const auto over = [&](int k) { return (p[k] * p[3] + 255 * (255 - p[3])) / 255; };
                dark += (3 * over(2) + 6 * over(1) + over(0)) / 10 < 225 ? 1 : 0;
            }
        EXPECT_EQ(dark, 0) << "pixels darker than the glow outside the rim";
    }
}

}  // namespace
