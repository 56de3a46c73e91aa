/*
 * Gives each format id one row, the id being the array index, so rows and ids have to stay in the
 * same order. Probes judge the head bytes alone; where a row has only a probe extension, the file
 * name decides. The adapters bring readers and scanners with different parameters to the pointer
 * types a row holds. A row with neither probe nor probe extension offers recognition nothing to
 * match: it is a raw format, the second of a pair, or the end of the table.
 */
#include "quavern/formats/format_table.h"

#include "media/program_stream.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/header_formats.h"

namespace quavern {

namespace {

// RF64 is the same layout with 64-bit sizes in a "ds64" chunk.
bool IsWav(const uint8_t* head) {
    // Bytes 4 to 7 hold the RIFF size and are not compared. The form type at byte 8 has to match
    // too, because AVI and other files also begin with RIFF.
    return (HasTag(head, "RIFF") || HasTag(head, "RF64")) && HasTag(head + 8, "WAVE");
}
// "pGAV": the little-endian variant, magic and numbers reversed.
bool IsVag(const uint8_t* head) { return HasTag(head, "VAGp") || HasTag(head, "pGAV"); }
// Differs from VAGp only in the fourth byte, so no head satisfies both probes and the order of the
// two rows does not matter.
bool IsVagi(const uint8_t* head) { return HasTag(head, "VAGi"); }
bool IsSs2(const uint8_t* head) { return HasTag(head, "SShd"); }
// A pack header (of either MPEG form, with its stuffing) followed directly by the system header,
// as every PSS starts.
bool IsPss(const uint8_t* head) {
    // Both units have to be found in the 96 probe bytes; the walker gets no more.
    media::mpeg::ProgramStreamWalker walker(head, kHeaderProbeSize);
    media::mpeg::Unit unit;
    // Refusing a nonzero skipped pins the pack to byte 0; otherwise a pack somewhere inside other
    // data would pass.
    if (!walker.Next(unit) || unit.skipped != 0 || unit.kind != media::mpeg::UnitKind::Pack) return false;
    return walker.Next(unit) && unit.skipped == 0 && unit.kind == media::mpeg::UnitKind::SystemHeader;
}

// The WAV reader walks the whole file's chunks; the others need the head only.
ReadStatus ReadWav(AudioStreamDesc& d, const uint8_t*, platform::ByteSource& source) { return ParseWavFile(d, source); }
// The 64-byte VAG header, like the 40-byte SS2 one, fits in the 96-byte probe.
ReadStatus ReadVag(AudioStreamDesc& d, const uint8_t* head, platform::ByteSource&) { return ParseVagHeader(d, head); }
// The parser places the audio against the end of the file, which takes the size; without it the
// audio is assumed to start after the padded header.
ReadStatus ReadVagi(AudioStreamDesc& d, const uint8_t* head, platform::ByteSource& source) {
    return ParseVagiHeader(d, head, source.Size());
}
ReadStatus ReadSs2(AudioStreamDesc& d, const uint8_t* head, platform::ByteSource&) { return ParseSs2Header(d, head); }

ReadStatus ScanPss(StreamList& list, const std::string& path, const std::string& title, platform::ByteSource& source,
                   const PlayerSettings& settings, const ScanObserver& observer) {
    return ScanPssFile(list, path, title, source, settings, observer);
}
// ScanVasFile takes no settings; the parameter is there only to fit ContainerScan, as in ScanStz.
ReadStatus ScanVas(StreamList& list, const std::string& path, const std::string& title, platform::ByteSource& source,
                   const PlayerSettings&, const ScanObserver& observer) {
    return ScanVasFile(list, path, title, source, observer);
}
ReadStatus ScanStz(StreamList& list, const std::string& path, const std::string& title, platform::ByteSource& source,
                   const PlayerSettings&, const ScanObserver& observer) {
    return ScanStzFile(list, path, title, source, observer);
}

}  // namespace

// The rows of a PCM/ADPCM pair share one recogniser, on the first row.
const FormatRow FormatTable[kFormatCount + 1] = {
    {"WAV - Microsoft RIFF - Uncompressed PCM", true, true, "WAVU", false, FMT_WAV, "wav", nullptr,
     InputKind::Wav, IsWav, nullptr, ReadWav, nullptr},
    {"PSS - PS2 Movie Audio Stream - Uncompressed PCM", true, false, nullptr, false, FMT_SS2_PCM, nullptr, nullptr,
     InputKind::Container, IsPss, nullptr, nullptr, ScanPss},
    {"PSS - PS2 Movie Audio Stream - Compressed ADPCM", true, false, nullptr, true, FMT_SS2_ADPCM, nullptr, nullptr,
     InputKind::Container, nullptr, nullptr, nullptr, nullptr},
    {"SS2 - Sony PS2 Sound - Uncompressed PCM", true, true, "SS2U", false, FMT_SS2_PCM, "ss2", "ads",
     InputKind::Headed, IsSs2, nullptr, ReadSs2, nullptr},
    {"SS2 - Sony PS2 Sound - Compressed ADPCM", true, true, "SS2C", true, FMT_SS2_ADPCM, "ss2", "ads",
     InputKind::Headed, nullptr, nullptr, nullptr, nullptr},
    {"VAS - SS2 Archive - Compressed ADPCM", true, false, nullptr, true, FMT_SS2_ADPCM, nullptr, nullptr,
     InputKind::Container, nullptr, "vas", nullptr, ScanVas},
    {"STZ - SS2 Archive - Compressed ADPCM", true, false, nullptr, true, FMT_SS2_ADPCM, nullptr, nullptr,
     InputKind::Container, nullptr, "stz", nullptr, ScanStz},
    {"VAG - Sony PSX Sound - Compressed ADPCM", true, true, "VAGC", true, FMT_VAG, "vag", nullptr,
     InputKind::Headed, IsVag, nullptr, ReadVag, nullptr},
    {"RAW - Raw Sound Data - Uncompressed PCM", true, true, "RAWU", false, FMT_RAW_PCM, "raw", nullptr,
     InputKind::Raw, nullptr, nullptr, nullptr, nullptr},
    {"RAW - Raw Sound Data - Compressed ADPCM", true, true, "RAWC", true, FMT_RAW_ADPCM, "raw", nullptr,
     InputKind::Raw, nullptr, nullptr, nullptr, nullptr},
    {"VAGi - Interleaved VAG - Compressed ADPCM", true, false, nullptr, true, FMT_SS2_ADPCM, nullptr, nullptr,
     InputKind::Headed, IsVagi, nullptr, ReadVagi, nullptr},
    {nullptr, false, false, nullptr, false, FMT_WAV, nullptr, nullptr, InputKind::Raw, nullptr, nullptr, nullptr,
     nullptr},
};

}  // namespace quavern
