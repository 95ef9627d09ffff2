#pragma once

#include <vector>

#include "platform/render/PixelBox.h"

namespace vorlix {

// The pixels a turned rectangle covers, for filling it row by row. The rule:
//
// - its corners are moved to whole pixels, toward zero;
// - it is the two triangles (0, 1, 2) and (0, 2, 3) of its corners (a triangle of no area
//   covers nothing);
// - a pixel is covered when its centre lies inside one of them; a centre on an edge belongs
//   to the triangle when the edge is a top edge (level, the triangle below it) or a left edge
//   (the triangle to its right).
//
// So shapes that share an edge, the two triangles among them, cover each pixel along it once:
// nothing is blended twice and nothing is left out.
class TurnedSpans {
public:
    // The covered pixels inside `clip` as boxes, appended to `out`: one or two per row, from
    // the top, with runs of rows of the same span joined into one box.
    static void Find(const float (&corners)[8], const PixelBox& clip, std::vector<PixelBox>& out);
};

}  // namespace vorlix
