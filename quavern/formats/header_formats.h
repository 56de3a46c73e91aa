#pragma once
// The three headed formats: WAV (RIFF), VAG and SS2. Parsers take the first 96 bytes of a file
// and fill an input descriptor; writers put a header in front of a new output file and complete
// its size fields when the file is finished.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/system.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/read_status.h"
#include "quavern/formats/user_services.h"

namespace quavern {

inline constexpr size_t kHeaderProbeSize = 96;
inline constexpr int64_t kWavHeaderSize = 44;
inline constexpr int64_t kSs2HeaderSize = 40;
inline constexpr int64_t kVagHeaderSize = 64;
inline constexpr size_t kWavListChunkSize = 62;
// The interleave field of a mono SS2 written (at least this): readers refuse 0, and take it as
// the size of a packet, so one block lets them read every block.
inline constexpr uint32_t kMonoSs2Interleave = 0x10;

// bytes: kHeaderProbeSize bytes (zero beyond the end of a shorter file). They fill format,
// frequency, bitsPerSample, channels, interleave (SS2), dataOffset and dataSize; a rejection
// returns a refused status with its message.
// ParseWavHeader walks the chunks inside the probe only; ParseWavFile walks the whole file.
ReadStatus ParseWavHeader(AudioStreamDesc& desc, const uint8_t* bytes);
ReadStatus ParseVagHeader(AudioStreamDesc& desc, const uint8_t* bytes);
// Stereo interleaved VAG ("VAGi"): frequency, channels and interleave from the header; the audio
// fills the end of the file (fileSize, when known), else starts at the header padded to a whole
// interleave.
ReadStatus ParseVagiHeader(AudioStreamDesc& desc, const uint8_t* bytes, int64_t fileSize = -1);
ReadStatus ParseSs2Header(AudioStreamDesc& desc, const uint8_t* bytes);

// The RIFF chunks of a WAV file in any order, each padded to an even size: "fmt " and "data" are
// taken, every other chunk skipped. PCM (plain or WAVE_FORMAT_EXTENSIBLE) of 8, 16, 24 and 32 bits
// and 32-bit float are accepted; storedSample says which. A data chunk may run past the end of a
// cut file. A failed read returns "Unable to read input file." with the system's code.
ReadStatus ParseWavFile(AudioStreamDesc& desc, platform::ByteSource& source);

// The header bytes as written at the start of a new output file (size fields still 0).
std::array<uint8_t, kWavHeaderSize> MakeWavHeader(const AudioStreamDesc& out);
std::array<uint8_t, kSs2HeaderSize> MakeSs2Header(const AudioStreamDesc& out);
std::array<uint8_t, kVagHeaderSize> MakeVagHeader(const AudioStreamDesc& out, uint32_t vagVersion);
// The "cue " and "smpl" chunks of a WAV output's loop (HasLoop), put after the information list.
std::vector<uint8_t> MakeWavLoopChunks(const AudioStreamDesc& out);
// The information list chunk appended after the audio of a WAV file.
std::array<uint8_t, kWavListChunkSize> MakeWavListChunk(const platform::LocalTime& date);

// Write the header at the start of the just-created file. A failed write shows
// "Unable to write output file." with the system's reason and returns false.
bool WriteWavHeader(platform::File& file, const AudioStreamDesc& out, UserServices& services);
bool WriteSs2Header(platform::File& file, const AudioStreamDesc& out, UserServices& services);
bool WriteVagHeader(platform::File& file, const AudioStreamDesc& out, const PlayerSettings& settings,
                    UserServices& services);

// Complete the size fields from out.dataSize (the audio bytes written); the file position is
// expected at the end of the audio.
bool FinishWavFile(platform::File& file, const AudioStreamDesc& out, UserServices& services);
bool FinishSs2File(platform::File& file, const AudioStreamDesc& out, UserServices& services);
bool FinishVagFile(platform::File& file, const AudioStreamDesc& out, UserServices& services);

}  // namespace quavern
