#include <algorithm>
#include <cstdio>
#include <cstring>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/header_io.h"

namespace quavern {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr size_t kFmtBytesRead = 40;  // the extensible layout; later bytes are not needed
// "smpl": nine 32-bit fields (the number of loops at 28), then 24 bytes per loop.
constexpr uint32_t kSmplLoopAt = 36;
constexpr uint32_t kSmplBodySize = 36 + 24;
constexpr uint32_t kCueBodySize = 4 + 24;
// Bytes 2..15 of the sub-format GUID shared by every WAVE_FORMAT_EXTENSIBLE sub-format.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A chunk id is four printable characters; anything else means the walk lost its way.
bool IsChunkId(const uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

// The format tag the samples really have: the sub-format's for WAVE_FORMAT_EXTENSIBLE, 0 when
// that layout is incomplete or its GUID is not one of the wave family.
uint16_t EffectiveTag(const uint8_t* fmt, uint32_t fmtSize) {
    uint16_t tag = GetLe16(fmt);
    if (tag != kTagExtensible) return tag;
    if (fmtSize < kFmtBytesRead || GetLe16(fmt + 16) < 22) return 0;
    if (std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0) return 0;
    return GetLe16(fmt + 24);
}

// Which stored sample the tag and container size name; false when it is none the reader knows.
bool StoredSampleFor(uint16_t tag, uint16_t bits, StoredSample& sample) {
    if (tag == kTagFloat) {
        sample = SAMPLE_F32;
        return bits == 32;
    }
    switch (bits) {
        case 8: sample = SAMPLE_U8; return true;
        case 16: sample = SAMPLE_S16; return true;
        case 24: sample = SAMPLE_S24; return true;
        case 32: sample = SAMPLE_S32; return true;
        default: return false;
    }
}

}  // namespace

ReadStatus ParseWavFile(AudioStreamDesc& desc, platform::ByteSource& source) {
    int64_t size = source.Size();
    if (size < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    uint8_t fmt[kFmtBytesRead] = {};
    uint32_t fmtSize = 0;
    bool haveFmt = false, haveData = false, broken = false;
    int64_t dataOffset = 0, dataSize = 0;
    // RF64 keeps sizes beyond 32 bits in its "ds64" chunk; the data chunk's own field is then all ones.
    int64_t ds64DataSize = -1;
    int64_t pos = 12;
    int64_t loopStart = 0, loopEnd = 0;
    bool haveLoop = false;
    // A "smpl" chunk may follow the audio; once the two wanted chunks are in, whatever the walk
    // meets after them only ends it, so trailing junk does not matter.
    while (!(haveFmt && haveData && haveLoop) && pos + 8 <= size) {
        uint8_t head[8];
        int64_t got = source.ReadAt(pos, head, sizeof head);
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        if (got < 8 || !IsChunkId(head)) {
            broken = !(haveFmt && haveData);
            break;
        }
        uint32_t n = GetLe32(head + 4);
        int64_t body = pos + 8;
        if (HasTag(head, "fmt ") && !haveFmt) {
            if (n < 16 || body + n > size) {
                broken = true;
                break;
            }
            size_t want = std::min<size_t>(n, kFmtBytesRead);
            got = source.ReadAt(body, fmt, want);
            if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            if (got < static_cast<int64_t>(want)) {
                broken = true;
                break;
            }
            fmtSize = n;
            haveFmt = true;
        } else if (HasTag(head, "ds64") && pos == 12 && n >= 24) {
            uint8_t sizes[16];
            got = source.ReadAt(body, sizes, sizeof sizes);
            if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            if (got == static_cast<int64_t>(sizeof sizes)) {
                uint64_t declared = GetLe32(sizes + 8) | (static_cast<uint64_t>(GetLe32(sizes + 12)) << 32);
                if (declared < (uint64_t{1} << 62)) ds64DataSize = static_cast<int64_t>(declared);
            }
        } else if (HasTag(head, "smpl") && !haveLoop && n >= kSmplLoopAt + 16) {
            uint8_t loop[16];
            got = source.ReadAt(body + kSmplLoopAt, loop, sizeof loop);
            if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            haveLoop = true;
            // The first loop: its start and its last sample, both counted in sample frames.
            uint32_t first = GetLe32(loop + 8), last = GetLe32(loop + 12);
            if (got == static_cast<int64_t>(sizeof loop) && last >= first) {
                loopStart = first;
                loopEnd = static_cast<int64_t>(last) + 1;
            }
        } else if (HasTag(head, "data") && !haveData) {
            // A cut file keeps its declared size; the reader stops at the end of the file. Writers
            // that cannot seek back (ffmpeg into a pipe) leave 0xFFFFFFFF: the audio runs to the end.
            dataOffset = body;
            dataSize = n != 0xFFFFFFFFu ? n : ds64DataSize >= 0 ? ds64DataSize : std::max<int64_t>(0, size - body);
            haveData = true;
            pos = body + dataSize + (dataSize & 1);
            continue;
        }
        pos = body + static_cast<int64_t>(n) + (n & 1);
    }
    if (broken || !haveFmt || !haveData) return ReadStatus::Refused(msg::kInvalidWav);
    uint16_t tag = EffectiveTag(fmt, fmtSize);
    if (tag != kTagPcm && tag != kTagFloat) return ReadStatus::Refused(msg::kWavCompressed);
    desc.format = FMT_WAV;
    desc.channels = GetLe16(fmt + 2);
    desc.frequency = static_cast<int32_t>(GetLe32(fmt + 4));
    desc.bitsPerSample = 16;  // what the reader delivers, whatever is stored
    StoredSample stored = SAMPLE_S16;
    if (!StoredSampleFor(tag, GetLe16(fmt + 14), stored)) return ReadStatus::Refused(msg::kWavSampleSize);
    desc.storedSample = stored;
    desc.dataOffset = dataOffset;
    desc.dataSize = dataSize;
    desc.loopStart = loopStart;
    desc.loopEnd = loopEnd;
    return ReadStatus::Ok();
}

ReadStatus ParseWavHeader(AudioStreamDesc& desc, const uint8_t* bytes) {
    platform::MemoryByteSource probe(bytes, kHeaderProbeSize);
    return ParseWavFile(desc, probe);
}

std::array<uint8_t, kWavHeaderSize> MakeWavHeader(const AudioStreamDesc& out) {
    std::array<uint8_t, kWavHeaderSize> h{};
    uint16_t blockSize = static_cast<uint16_t>(out.channels * out.bitsPerSample / 8);
    PutTag(&h[0], "RIFF");
    PutTag(&h[8], "WAVE");
    PutTag(&h[12], "fmt ");
    PutLe32(&h[16], 16);
    PutLe16(&h[20], 1);
    PutLe16(&h[22], out.channels);
    PutLe32(&h[24], static_cast<uint32_t>(out.frequency));
    PutLe32(&h[28], static_cast<uint32_t>(out.frequency) * blockSize);
    PutLe16(&h[32], blockSize);
    PutLe16(&h[34], out.bitsPerSample);
    PutTag(&h[36], "data");
    return h;
}

std::array<uint8_t, kWavListChunkSize> MakeWavListChunk(const platform::LocalTime& date) {
    std::array<uint8_t, kWavListChunkSize> c{};
    PutTag(&c[0], "LIST");
    PutLe32(&c[4], 54);
    PutTag(&c[8], "INFO");
    PutTag(&c[12], "INAM");
    PutLe32(&c[16], 21);
    std::snprintf(reinterpret_cast<char*>(&c[20]), 21, "%s", msg::kWavSoftwareName);
    PutTag(&c[42], "ICRD");
    PutLe32(&c[46], 11);
    char text[32];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", date.year, date.month, date.day);
    std::memcpy(&c[50], text, 10);  // a NUL and the pad byte follow, already zero
    return c;
}

bool WriteWavHeader(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    auto h = MakeWavHeader(out);
    return WriteHeaderBytes(file, 0, h.data(), h.size(), services);
}

std::vector<uint8_t> MakeWavLoopChunks(const AudioStreamDesc& out) {
    std::vector<uint8_t> c(8 + kCueBodySize + 8 + kSmplBodySize, 0);
    const uint32_t start = static_cast<uint32_t>(out.loopStart), last = static_cast<uint32_t>(out.loopEnd - 1);
    uint8_t* cue = c.data();
    PutTag(cue, "cue ");
    PutLe32(cue + 4, kCueBodySize);
    PutLe32(cue + 8, 1);        // one cue point
    PutLe32(cue + 12, 1);       // its id, which the loop names
    PutLe32(cue + 16, start);   // position
    PutTag(cue + 20, "data");
    PutLe32(cue + 32, start);   // sample offset within the data chunk
    uint8_t* smpl = cue + 8 + kCueBodySize;
    PutTag(smpl, "smpl");
    PutLe32(smpl + 4, kSmplBodySize);
    PutLe32(smpl + 16, out.frequency > 0 ? static_cast<uint32_t>(1000000000u / static_cast<uint32_t>(out.frequency)) : 0);
    PutLe32(smpl + 20, 60);     // unity note: middle C
    PutLe32(smpl + 36, 1);      // one loop
    uint8_t* loop = smpl + 8 + kSmplLoopAt;
    PutLe32(loop, 1);           // cue point id
    PutLe32(loop + 4, 0);       // forward
    PutLe32(loop + 8, start);
    PutLe32(loop + 12, last);   // the last sample played before jumping back
    return c;
}

bool FinishWavFile(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    auto list = MakeWavListChunk(platform::CurrentLocalTime());
    int64_t end = kWavHeaderSize + out.dataSize;
    if (!WriteHeaderBytes(file, end, list.data(), list.size(), services)) return false;
    end += static_cast<int64_t>(kWavListChunkSize);
    if (HasLoop(out)) {
        std::vector<uint8_t> loop = MakeWavLoopChunks(out);
        if (!WriteHeaderBytes(file, end, loop.data(), loop.size(), services)) return false;
        end += static_cast<int64_t>(loop.size());
    }
    uint8_t field[4];
    PutLe32(field, static_cast<uint32_t>(out.dataSize));
    if (!WriteHeaderBytes(file, 40, field, 4, services)) return false;
    PutLe32(field, static_cast<uint32_t>(end - 8));
    return WriteHeaderBytes(file, 4, field, 4, services);
}

}  // namespace quavern
