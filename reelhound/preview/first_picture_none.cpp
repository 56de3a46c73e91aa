// The first-picture decoder of a build without FFmpeg's libraries: never ready, so the preview
// area says why instead of showing a picture.

#include "reelhound/preview/first_picture.h"

namespace reelhound::preview {

struct FirstPictureDecoder::Codec {};

FirstPictureDecoder::FirstPictureDecoder() : error_("this build has no MPEG video decoder") {}
FirstPictureDecoder::~FirstPictureDecoder() = default;
bool FirstPictureDecoder::Ready() const { return false; }
double FirstPictureDecoder::FrameRate() const { return 0; }
bool FirstPictureDecoder::Feed(const uint8_t*, size_t) { return false; }
bool FirstPictureDecoder::Finish() { return false; }

}  // namespace reelhound::preview
