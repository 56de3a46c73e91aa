#pragma once
// Small audio files for the window tests, written byte by byte or through the engine's writers.

#include <string>

namespace quavern::ui::test {

// Mono VAG, 22050 Hz.
void WriteVagFile(const std::string& path);
// Stereo SS2 ADPCM, 44100 Hz, interleave 0x400.
void WriteStereoSs2File(const std::string& path);
// A PSS movie with two PCM audio streams numbered 0x0A (mono 48000 Hz) and 0x1F (stereo 44100 Hz,
// interleave 0x200).
void WriteTwoStreamPssFile(const std::string& path);
// Headerless 16-bit noise, two seconds: detected as raw PCM.
void WriteRawPcmFile(const std::string& path);

}  // namespace quavern::ui::test
