#include "quavern/formats/adpcm_loop.h"

#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/input_stream.h"

namespace quavern {

ReadStatus FindAdpcmLoop(AudioStreamDesc& in) {
    if (!IsAdpcmFormat(in.format)) return ReadStatus::Ok();
    InputStream reader;
    ReadStatus status = OpenInputStream(reader, in);
    if (!status.ok()) return status;
    const size_t positionBytes = kAdpcmBlockSize * in.channels;
    std::vector<uint8_t> positions(in.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(in.interleave));
    AdpcmLoopScan scan;
    bool going = true;
    while (going && !InputStreamFinished(reader)) {
        size_t count = ReadInputBlocks(reader, positions.data());
        for (size_t j = 0; j < count && going; ++j) going = scan.Next(positions[positionBytes * j + 1]);
    }
    status = reader.failed ? reader.status : ReadStatus::Ok();
    CloseInputStream(reader);
    if (status.ok() && scan.Found()) {
        in.loopStart = scan.StartSample();
        in.loopEnd = scan.EndSample();
    }
    return status;
}

}  // namespace quavern
