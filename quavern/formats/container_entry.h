#pragma once
// Fills a StreamList entry of an archive (VAS, STZ): stereo Sony ADPCM at a fixed interleave.

#include <algorithm>
#include <cstring>
#include <string>

#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

inline void CopyPathText(char (&dest)[kMaxPath], const std::string& text) {
    std::memset(dest, 0, kMaxPath);
    std::memcpy(dest, text.data(), std::min(text.size(), kMaxPath - 1));
}

inline void RecordArchiveEntry(StreamList& list, AudioFormatId format, const std::string& path,
                               const std::string& title, int32_t frequency, uint32_t interleave,
                               int64_t dataOffset, int64_t dataSize) {
    AudioStreamDesc& d = list.streams[list.count];
    d = AudioStreamDesc{};
    CopyPathText(d.path, path);
    CopyPathText(d.fileTitle, title);
    d.format = format;
    d.streamId = list.count;
    d.frequency = frequency;
    d.bitsPerSample = 16;
    d.channels = 2;
    d.interleave = interleave;
    d.dataOffset = d.headerSkip = dataOffset;
    d.dataSize = dataSize;
    list.ids[list.count] = list.count;
    ++list.count;
}

}  // namespace quavern
