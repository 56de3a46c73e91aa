#pragma once
// Fills a StreamList entry of an archive (VAS, STZ): stereo Sony ADPCM at a fixed interleave.

#include <string>

#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

inline void RecordArchiveEntry(StreamList& list, AudioFormatId format, const std::string& path,
                               const std::string& title, int32_t frequency, uint32_t interleave,
                               int64_t dataOffset, int64_t dataSize) {
    AudioStreamDesc d{};
    d.path = path;
    d.fileTitle = title;
    d.format = format;
    d.streamId = list.count();
    d.frequency = frequency;
    d.bitsPerSample = 16;
    d.channels = 2;
    d.interleave = interleave;
    d.dataOffset = d.headerSkip = dataOffset;
    d.dataSize = dataSize;
    list.Add(list.count(), std::move(d));
}

}  // namespace quavern
