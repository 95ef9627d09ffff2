#pragma once

namespace vorlix {

// How big sprite bitmaps are made, so sprites stay crisp at any window size without
// rasterising during animations:
//
// - A sprite drawn at the same whole-pixel size on two frames in a row is rasterised at
//   exactly that size and copied 1:1 (crisp, and the fast copy on the software
//   renderer). Window resizes and canvas-scale changes simply produce new steady sizes.
// - A size not seen on the frame before (the very first frame, or a size that changes
//   every frame while an animation scales the element) is drawn scaled from a "bucket"
//   bitmap: the next size up on a ladder of exact sizes to 16 px, then steps of 2^(1/8)
//   (about 9 %), capped at MAX_SIZE. An animation therefore builds a few dozen bitmaps per
//   sprite at most, once, and reuses them on every later run.
class SpriteSizing {
public:
    static constexpr int MAX_SIZE = 1024;

    // The smallest ladder size not below `size` (MAX_SIZE at most; 1 at least).
    static int Bucket(int size);
    // Bucket dimensions for a width × height sprite: its larger side goes to its bucket,
    // the other side follows in proportion.
    static void BucketSize(int width, int height, int& bucketWidth, int& bucketHeight);
};

}  // namespace vorlix
