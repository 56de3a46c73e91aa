/*
 * Fixed display texts as compile-time constants: MakePreview picks a problem text when it has no
 * picture, and DurationText and AudioText build the facts from the shorter words.
 */
#pragma once
// What the preview area says instead of a picture, and the words of its line of facts.

namespace reelhound::preview::msg {

inline constexpr char kNoVideo[] = "No picture: the stream holds no MPEG video";
inline constexpr char kEndsEarly[] = "No picture: the stream ends before its first picture";
inline constexpr char kNotDecoded[] = "No picture: the video does not decode";
// The figure repeats kHeadCap (4 << 20), so change both together.
inline constexpr char kTooFar[] = "No picture in the first 4 MB of the stream";
inline constexpr char kReadFailed[] = "No picture: the disc could not be read there";
// A prefix: MakePreview appends the decoder's error, so the trailing space must stay.
inline constexpr char kNoDecoder[] = "No picture: ";
inline constexpr char kLengthUnknown[] = "No picture: the stream's length is not known yet";
inline constexpr char kBadRow[] = "No picture: the row names no stream on the disc";
inline constexpr char kNoPlugin[] = "No picture: no plugin is initialized";
inline constexpr char kDiscNotOpen[] = "No picture: the disc does not open";

inline constexpr char kNoAudio[] = "no audio";
inline constexpr char kSonyAdpcm[] = "Sony ADPCM";
inline constexpr char kSonyPcm[] = "Sony PCM";
inline constexpr char kMpegAudio[] = "MPEG audio";
inline constexpr char kAc3[] = "AC-3";
inline constexpr char kMono[] = "mono";
inline constexpr char kStereo[] = "stereo";
// Covers NaN as well as negative durations, because DurationText tests !(seconds >= 0.0).
inline constexpr char kUnknownDuration[] = "?:??";

}  // namespace reelhound::preview::msg
