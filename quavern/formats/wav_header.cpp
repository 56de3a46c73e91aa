#include <cstdio>
#include <cstring>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/header_io.h"

namespace quavern {

bool ParseWavHeader(AudioStreamDesc& desc, const uint8_t* bytes, UserServices& services) {
    if (!HasTag(bytes + 12, "fmt ")) {
        services.ShowError(msg::kInvalidWav);
        return false;
    }
    uint32_t f = GetLe32(bytes + 16);
    if (GetLe16(bytes + 20) != 1) {
        services.ShowError(msg::kWavCompressed);
        return false;
    }
    desc.format = FMT_WAV;
    desc.channels = GetLe16(bytes + 22);
    desc.frequency = static_cast<int32_t>(GetLe32(bytes + 24));
    desc.bitsPerSample = GetLe16(bytes + 34);
    if (desc.bitsPerSample != 16) {
        services.ShowError(msg::kWav16Bit);
        return false;
    }
    // The data chunk must follow the format chunk directly, its head inside the probe.
    if (f > kHeaderProbeSize - 28 || !HasTag(bytes + 20 + f, "data")) {
        services.ShowError(msg::kInvalidWav);
        return false;
    }
    desc.dataOffset = 28 + static_cast<int64_t>(f);
    desc.dataSize = GetLe32(bytes + 24 + f);
    return true;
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

bool FinishWavFile(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    auto list = MakeWavListChunk(platform::CurrentLocalTime());
    int64_t end = kWavHeaderSize + out.dataSize;
    if (!WriteHeaderBytes(file, end, list.data(), list.size(), services)) return false;
    uint8_t field[4];
    PutLe32(field, static_cast<uint32_t>(out.dataSize));
    if (!WriteHeaderBytes(file, 40, field, 4, services)) return false;
    PutLe32(field, static_cast<uint32_t>(end + static_cast<int64_t>(kWavListChunkSize) - 8));
    return WriteHeaderBytes(file, 4, field, 4, services);
}

}  // namespace quavern
