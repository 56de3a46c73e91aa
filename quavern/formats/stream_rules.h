#pragma once
// The shape a descriptor must have before a stream is read or written: 1 or 2 channels, 16 bits,
// a usable frequency and interleave. Headers from outside (a 6-channel WAV, a zero frequency in
// a broken SS2 header) reach the descriptors unchecked, so the reader and writer refuse them
// here with a clear message instead of producing garbage or huge buffers.

#include <cstdint>
#include <string>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/user_services.h"

namespace quavern {

inline constexpr int32_t kMaxStreamFrequency = 384000;
inline constexpr uint32_t kMaxInterleave = 0x100000;  // bounds the chunk buffers

// "" when the descriptor can be streamed, else the message.
std::string StreamShapeProblem(const AudioStreamDesc& desc);
// Shows the problem through services.ShowError and returns false.
bool CheckStreamShape(const AudioStreamDesc& desc, UserServices& services);

// Stereo streams that are stored in per-channel runs rather than frame by frame.
bool IsBlockInterleavedPcm(const AudioStreamDesc& desc);

}  // namespace quavern
