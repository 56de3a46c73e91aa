/*
 * Finds the loop of an ADPCM stream from the flag byte of each block and stores it in the
 * descriptor as sample positions. FindAdpcmLoop picks one of two routes: audio in one plain run is
 * read straight from the file in large pieces, while the rest goes through the input stream
 * reader. Both feed one channel's flags, in order, to an AdpcmLoopScan, which counts blocks and so
 * must see each one up to the loop end. The descriptor changes only when the whole scan succeeded
 * and met a loop end.
 */
#include "quavern/formats/adpcm_loop.h"

#include <algorithm>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/messages.h"

namespace quavern {

namespace {

bool IsPss(const AudioStreamDesc& d) { return d.format == FMT_PSS_ADPCM || d.format == FMT_PSS_PCM; }

// Files whose audio lies in one run: only the flag bytes are looked at, in large reads, so the
// look costs a small part of a decode. Stereo reads the left channel's blocks of each chunk.
ReadStatus ScanPlainFlags(const AudioStreamDesc& in, AdpcmLoopScan& scan) {
    InputFileSource source;
    if (!source.Open(in.path)) return ReadStatus::ReadFailed(msg::kUnableOpenInput, source.LastError());
    // A chunk is one left run plus one right run. With 16-byte blocks and an interleave of 4096,
    // it is 8192 bytes with 256 left blocks, and 32 chunks fill a 256 KiB read. Whole chunks per
    // read keep each full read starting on a left block.
    const size_t chunk = in.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(in.interleave);
    const size_t leftBlocks = in.channels == 1 ? 1 : in.interleave / kAdpcmBlockSize;
    const size_t chunksPerRead = std::max<size_t>(1, (size_t{1} << 18) / chunk);
    std::vector<uint8_t> buffer(chunk * chunksPerRead);
    int64_t pos = in.dataOffset, left = in.dataSize;
    while (left > 0) {
        int64_t got = source.ReadAt(pos, buffer.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size()))));
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        for (size_t c = 0; c < static_cast<size_t>(got); c += chunk) {
            // The second test keeps the flag byte inside the bytes really read when the last chunk
            // is cut short.
            for (size_t j = 0; j < leftBlocks && c + kAdpcmBlockSize * j + 1 < static_cast<size_t>(got); ++j) {
                uint8_t flag = buffer[c + kAdpcmBlockSize * j + 1];
                if (flag == kEndBlockFlag || !scan.Next(flag)) return ReadStatus::Ok();  // the decoder stops there too
            }
        }
        // The file may end before dataSize bytes; without this the loop would never finish.
        if (got == 0) break;
        pos += got;
        left -= got;
    }
    return ReadStatus::Ok();
}

}  // namespace

ReadStatus FindAdpcmLoop(AudioStreamDesc& in) {
    if (!IsAdpcmFormat(in.format)) return ReadStatus::Ok();
    // Stereo needs a nonzero interleave of whole blocks here, as the plain scan divides by the
    // chunk size and steps from block to block.
    if (!IsPss(in) && (in.channels == 1 || (in.channels == 2 && in.interleave >= kAdpcmBlockSize && in.interleave % kAdpcmBlockSize == 0))) {
        AdpcmLoopScan scan;
        ReadStatus status = ScanPlainFlags(in, scan);
        // A start flag on block 2 and a loop end on block 9 give samples 56 to 280, end excluded.
        if (status.ok() && scan.Found()) {
            in.loopStart = scan.StartSample();
            in.loopEnd = scan.EndSample();
        }
        return status;
    }
    InputStream reader;
    ReadStatus status = OpenInputStream(reader, in);
    if (!status.ok()) return status;
    const size_t positionBytes = kAdpcmBlockSize * in.channels;
    std::vector<uint8_t> positions(in.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(in.interleave));
    AdpcmLoopScan scan;
    bool going = true;
    while (going && !InputStreamFinished(reader)) {
        size_t count = ReadInputBlocks(reader, positions.data());
        // Each position holds one block per channel, left first, so stepping by positionBytes
        // stays on the left channel's flags.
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
