/*
 * Decodes the compressed hunks of a CHD image with one codec class per kind of compression, chosen
 * by tag in MakeChdCodec. A Decode must fill exactly destSize bytes and returns false otherwise,
 * so a stream that ends early counts as a failure. CdCodec wraps the plain codecs: it unpacks
 * sector data and subcode into its own buffer, then interleaves them frame by frame and restores
 * the sync and parity the writer dropped. Library state and buffers are kept between calls and
 * reset for each hunk, so hunks may come in any order, but one object serves one thread at a time.
 */
#include "reelhound/image/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "media/cd_sector.h"
#include "reelhound/image/chd_huffman.h"

namespace reelhound {
namespace {

class ZlibCodec : public ChdCodec {
public:
    // Negative window bits select raw deflate, without zlib header or checksum. A failed setup is
    // remembered in ready_, since a constructor cannot return it; Decode then refuses.
    ZlibCodec() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~ZlibCodec() override {
        if (ready_) inflateEnd(&stream_);
    }
    ZlibCodec(const ZlibCodec&) = delete;
    ZlibCodec& operator=(const ZlibCodec&) = delete;

    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        // Resetting rather than setting up again keeps the allocated state, and makes each hunk
        // independent of the one before, even a failed one.
        if (!ready_ || inflateReset(&stream_) != Z_OK) return false;
        stream_.next_in = const_cast<Bytef*>(src);
        stream_.avail_in = static_cast<uInt>(srcSize);
        stream_.next_out = dest;
        stream_.avail_out = static_cast<uInt>(destSize);
        int result = inflate(&stream_, Z_FINISH);
        // The hunk is whole once every byte is there, whether or not the end mark was read.
        return (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR) && stream_.avail_out == 0;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

class LzmaCodec : public ChdCodec {
public:
    explicit LzmaCodec(uint32_t hunkBytes) {
        // The writer sizes its dictionary from the hunk size: the first 2 << n or 3 << n (n from
        // 11) that holds a hunk. Decoding needs at least that much.
        uint32_t dictionary = 1u << 26;
        // A hunk of 20000 bytes passes over 4096, 6144, 8192, 12288 and 16384 and stops at 3 << 13
        // = 24576.
        for (int n = 11; n <= 30; ++n) {
            if (hunkBytes <= (2u << n)) { dictionary = 2u << n; break; }
            if (hunkBytes <= (3u << n)) { dictionary = 3u << n; break; }
        }
        options_.dict_size = dictionary;
        // A raw stream does not store lc, lp and pb, so they must equal what the writer used;
        // other values would not give the data back.
        options_.lc = 3;
        options_.lp = 0;
        options_.pb = 2;
        filters_[0].id = LZMA_FILTER_LZMA1;
        filters_[0].options = &options_;
        filters_[1].id = LZMA_VLI_UNKNOWN;
    }
    ~LzmaCodec() override { lzma_end(&stream_); }
    LzmaCodec(const LzmaCodec&) = delete;
    LzmaCodec& operator=(const LzmaCodec&) = delete;

    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        // A hunk's stream has no end mark: it ends when the hunk is full.
        if (lzma_raw_decoder(&stream_, filters_) != LZMA_OK) return false;
        stream_.next_in = src;
        stream_.avail_in = srcSize;
        stream_.next_out = dest;
        stream_.avail_out = destSize;
        // A full output buffer, not an end mark, is what ends a good hunk; any other exit leaves
        // avail_out above 0 and fails.
        while (stream_.avail_out > 0) {
            lzma_ret result = lzma_code(&stream_, LZMA_RUN);
            if (result != LZMA_OK) break;
            if (stream_.avail_in == 0 && stream_.avail_out > 0) {
                // Flushing what is buffered; no progress means the input ran out.
                size_t before = stream_.avail_out;
                result = lzma_code(&stream_, LZMA_RUN);
                if (result != LZMA_OK || stream_.avail_out == before) break;
            }
        }
        return stream_.avail_out == 0;
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    lzma_options_lzma options_{};
    lzma_filter filters_[2]{};
};

class ZstdCodec : public ChdCodec {
public:
    ZstdCodec() : context_(ZSTD_createDCtx()) {}
    ~ZstdCodec() override { ZSTD_freeDCtx(context_); }
    ZstdCodec(const ZstdCodec&) = delete;
    ZstdCodec& operator=(const ZstdCodec&) = delete;

    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        // A session reset drops a half-read frame of an earlier hunk but keeps the context. A null
        // context, from a failed allocation, makes every Decode fail here.
        if (!context_ || ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only))) return false;
        ZSTD_inBuffer in{src, srcSize, 0};
        ZSTD_outBuffer out{dest, destSize, 0};
        // Like the other codecs, the hunk is whole once every byte is there.
        while (out.pos < out.size) {
            size_t before = out.pos;
            size_t result = ZSTD_decompressStream(context_, &out, &in);
            // A result of 0 means a frame ended, which is a failure while dest is not full. The
            // next test stops the loop once the input is used up and nothing more comes out;
            // without it the loop would not end.
            if (ZSTD_isError(result) || (result == 0 && out.pos < out.size)) return false;
            if (out.pos == before && in.pos == in.size) return false;
        }
        return true;
    }

private:
    ZSTD_DCtx* context_;
};

class HuffmanCodec : public ChdCodec {
public:
    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        ChdBitReader in(src, srcSize);
        // There is one symbol per byte value. The tree is read from the front of src, and the
        // codes follow in the same bit reader.
        ChdHuffman tree(256, 16);
        if (!tree.ImportTreeHuffman(in)) return false;
        for (size_t i = 0; i < destSize; ++i) dest[i] = static_cast<uint8_t>(tree.DecodeOne(in));
        // Overrun is tested once at the end instead of per symbol, so dest may hold meaningless
        // bytes when this returns false.
        return !in.Overrun();
    }
};

// FLAC frames without a stream header: the decoder is handed a made-up header (44.1 kHz, 2
// channels, 16 bits) ahead of them, and writes the samples out in the byte order asked for.
class FlacFrames {
public:
    FlacFrames() : decoder_(FLAC__stream_decoder_new()) {}
    ~FlacFrames() {
        if (decoder_) FLAC__stream_decoder_delete(decoder_);
    }
    FlacFrames(const FlacFrames&) = delete;
    FlacFrames& operator=(const FlacFrames&) = delete;

    // Decodes destSize / 4 stereo samples; consumed gets the bytes of src the frames took.
    bool Decode(const uint8_t* src, size_t srcSize, uint32_t blockSize, uint8_t* dest, size_t destSize,
                bool bigEndian, size_t& consumed) {
        if (!decoder_) return false;
        MakeHeader(blockSize);
        src_ = src;
        srcSize_ = srcSize;
        position_ = 0;
        out_ = dest;
        outSamples_ = destSize / 4;
        written_ = 0;
        bigEndian_ = bigEndian;
        failed_ = false;
        if (FLAC__stream_decoder_init_stream(decoder_, ReadCallback, nullptr, TellCallback, nullptr, nullptr,
                                             WriteCallback, nullptr, ErrorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            return false;
        }
        bool ok = true;
        // The first step takes in the made-up header, later ones a frame each. Stopping at the
        // sample count keeps the decoder from parsing the subcode that may follow as another
        // frame.
        while (written_ < outSamples_ && !failed_) {
            if (!FLAC__stream_decoder_process_single(decoder_) ||
                FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) {
                break;
            }
        }
        ok = written_ == outSamples_ && !failed_;
        FLAC__uint64 end = 0;
        if (ok && FLAC__stream_decoder_get_decode_position(decoder_, &end) && end >= header_.size() &&
            end - header_.size() <= srcSize) {
            // The decode position leaves out bytes read ahead but not yet used, and it counts the
            // 42 header bytes, so those come off: position 5042 means 5000 bytes of src.
            consumed = static_cast<size_t>(end - header_.size());
        } else {
            ok = false;
        }
        // Needed after success and failure alike: the decoder must be finished before it can be
        // initialised for the next hunk.
        FLAC__stream_decoder_finish(decoder_);
        return ok;
    }

private:
    void MakeHeader(uint32_t blockSize) {
        // 4 bytes of marker, 4 of block header and 34 of STREAMINFO make 42. The 0x80 is the
        // last-block flag with type 0. The smallest and largest block size follow, here the same
        // 16-bit value.
        header_.assign({'f', 'L', 'a', 'C', 0x80, 0, 0, 34});  // the last (only) block: STREAMINFO
        header_.push_back(static_cast<uint8_t>(blockSize >> 8));
        header_.push_back(static_cast<uint8_t>(blockSize));
        header_.push_back(static_cast<uint8_t>(blockSize >> 8));
        header_.push_back(static_cast<uint8_t>(blockSize));
        for (int i = 0; i < 6; ++i) header_.push_back(0);  // frame sizes unknown
        // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits sample count (unknown).
        uint64_t format = uint64_t{44100} << 44 | uint64_t{1} << 41 | uint64_t{15} << 36;
        for (int shift = 56; shift >= 0; shift -= 8) header_.push_back(static_cast<uint8_t>(format >> shift));
        for (int i = 0; i < 16; ++i) header_.push_back(0);  // no MD5
    }

    static FLAC__StreamDecoderReadStatus ReadCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                      void* data) {
        auto* self = static_cast<FlacFrames*>(data);
        // position_ counts over header_ and src_ as if they were one stream, so one call may copy
        // the end of the first and the start of the second.
        size_t total = self->header_.size() + self->srcSize_;
        size_t room = *bytes;
        size_t n = 0;
        while (n < room && self->position_ < total) {
            if (self->position_ < self->header_.size()) {
                size_t take = std::min(room - n, self->header_.size() - self->position_);
                std::memcpy(buffer + n, self->header_.data() + self->position_, take);
                n += take;
                self->position_ += take;
            } else {
                size_t at = self->position_ - self->header_.size();
                size_t take = std::min(room - n, self->srcSize_ - at);
                std::memcpy(buffer + n, self->src_ + at, take);
                n += take;
                self->position_ += take;
            }
        }
        *bytes = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    // Without this callback the decoder cannot report its position, and CdCodec could not find
    // where the subcode starts.
    static FLAC__StreamDecoderTellStatus TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
        *offset = static_cast<FlacFrames*>(data)->position_;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const channels[], void* data) {
        auto* self = static_cast<FlacFrames*>(data);
        uint32_t samples = frame->header.blocksize;
        // written_ never passes outSamples_, so the subtraction cannot wrap, and a frame too large
        // for the rest of dest is refused before a byte of it is stored.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            samples > self->outSamples_ - self->written_) {
            self->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        uint8_t* out = self->out_ + self->written_ * 4;
        for (uint32_t i = 0; i < samples; ++i) {
            for (int c = 0; c < 2; ++c) {
                auto value = static_cast<uint16_t>(channels[c][i]);
                uint8_t high = static_cast<uint8_t>(value >> 8);
                uint8_t low = static_cast<uint8_t>(value);
                out[0] = self->bigEndian_ ? high : low;
                out[1] = self->bigEndian_ ? low : high;
                out += 2;
            }
        }
        self->written_ += samples;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        static_cast<FlacFrames*>(data)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_;
    std::vector<uint8_t> header_;
    const uint8_t* src_ = nullptr;
    size_t srcSize_ = 0;
    size_t position_ = 0;
    uint8_t* out_ = nullptr;
    size_t outSamples_ = 0;
    size_t written_ = 0;
    bool bigEndian_ = false;
    bool failed_ = false;
};

// The block size the writer chose: a quarter of the bytes, halved down to at most limit.
uint32_t FlacBlockSize(size_t bytes, uint32_t limit) {
    // 18816 bytes with limit 2352 give 4704, halved once to 2352; 4096 bytes with limit 2048 stay
    // at 1024.
    uint32_t size = static_cast<uint32_t>(bytes / 4);
    while (size > limit) size /= 2;
    return size;
}

class FlacCodec : public ChdCodec {
public:
    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        // The first byte tells the byte order the samples were taken in.
        if (srcSize < 1 || (src[0] != 'L' && src[0] != 'B') || destSize % 4 != 0) return false;
        size_t consumed = 0;
        return frames_.Decode(src + 1, srcSize - 1, FlacBlockSize(destSize, 2048), dest, destSize, src[0] == 'B',
                              consumed);
    }

private:
    FlacFrames frames_;
};

enum class CdBase { Zlib, Lzma, Flac, Zstd };

class CdCodec : public ChdCodec {
public:
    // frames_ is declared before buffer_ and so is set in time to size it. For CdBase::Flac data_
    // stays null, as flac_ does that part.
    CdCodec(CdBase base, uint32_t hunkBytes)
        : base_(base), frames_(hunkBytes / kCdFrameBytes), buffer_(static_cast<size_t>(frames_) * kCdFrameBytes) {
        if (base == CdBase::Zlib) data_ = std::make_unique<ZlibCodec>();
        if (base == CdBase::Lzma) data_ = std::make_unique<LzmaCodec>(frames_ * kCdSectorBytes);
        if (base == CdBase::Zstd) data_ = std::make_unique<ZstdCodec>();
        // The zstd CD codec packs the subcode with zstd too; the others deflate it.
        if (base == CdBase::Zstd) {
            subcodeCodec_ = std::make_unique<ZstdCodec>();
        } else {
            subcodeCodec_ = std::make_unique<ZlibCodec>();
        }
    }

    bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) override {
        if (frames_ == 0 || destSize != static_cast<size_t>(frames_) * kCdFrameBytes) return false;
        size_t dataBytes = static_cast<size_t>(frames_) * kCdSectorBytes;
        uint8_t* subcode = buffer_.data() + dataBytes;
        // Stays 0 for FLAC, whose hunks carry no flags, so the loop below does not take audio
        // bytes for them.
        size_t eccBytes = 0;
        if (base_ == CdBase::Flac) {
            // CD audio is kept big-endian; the subcode follows the FLAC frames, deflated.
            size_t consumed = 0;
            if (!flac_.Decode(src, srcSize, FlacBlockSize(dataBytes, kCdSectorBytes), buffer_.data(), dataBytes, true,
                              consumed) ||
                !subcodeCodec_->Decode(src + consumed, srcSize - consumed, subcode, frames_ * size_t{kCdSubcodeBytes})) {
                return false;
            }
        } else {
            // A bit per frame telling whether its sync and ECC were dropped, then the length of
            // the data part (3 bytes once a hunk reaches 64 KiB), the data part, the subcode.
            eccBytes = (frames_ + 7) / 8;
            // 8 frames in a hunk under 64 KiB give 1 flag byte and 2 length bytes, so the data
            // part starts at src + 3; 9 frames need 2 flag bytes.
            size_t lengthBytes = destSize < 65536 ? 2 : 3;
            size_t headerBytes = eccBytes + lengthBytes;
            if (srcSize < headerBytes) return false;
            size_t dataLength = 0;
            for (size_t i = 0; i < lengthBytes; ++i) dataLength = dataLength << 8 | src[eccBytes + i];
            // Checked before use, as dataLength comes from the file and the subcode size below is
            // found by subtracting it.
            if (dataLength > srcSize - headerBytes) return false;
            if (!data_->Decode(src + headerBytes, dataLength, buffer_.data(), dataBytes) ||
                !subcodeCodec_->Decode(src + headerBytes + dataLength, srcSize - headerBytes - dataLength, subcode,
                                      frames_ * size_t{kCdSubcodeBytes})) {
                return false;
            }
        }
        // dest is first written here, after both parts have decoded, so a failed hunk leaves it as
        // it was.
        for (uint32_t f = 0; f < frames_; ++f) {
            uint8_t* frame = dest + static_cast<size_t>(f) * kCdFrameBytes;
            std::memcpy(frame, buffer_.data() + static_cast<size_t>(f) * kCdSectorBytes, kCdSectorBytes);
            std::memcpy(frame + kCdSectorBytes, subcode + static_cast<size_t>(f) * kCdSubcodeBytes, kCdSubcodeBytes);
            // Frame 10 has its flag in byte 1, bit 2. Parity is computed after the sector data is
            // in place, since it depends on that data.
            if (eccBytes != 0 && (src[f / 8] & (1u << (f % 8))) != 0) {
                std::memcpy(frame, media::cd::kSync.data(), media::cd::kSync.size());
                media::cd::WriteParity(frame);
                ++rebuilt_;
            }
        }
        return true;
    }

    uint64_t RebuiltSectors() const override { return rebuilt_; }

private:
    CdBase base_;
    uint32_t frames_;
    std::vector<uint8_t> buffer_;  // the data parts of all frames, then their subcodes
    std::unique_ptr<ChdCodec> data_;
    std::unique_ptr<ChdCodec> subcodeCodec_;
    FlacFrames flac_;
    // Adds up over all hunks this object decodes; a hunk decoded twice counts twice.
    uint64_t rebuilt_ = 0;
};

}  // namespace

// nullptr means that the tag is unknown or, for a CD tag, that the hunk is not a whole number of
// frames. The plain codecs are returned before that test because it does not apply to them.
std::unique_ptr<ChdCodec> MakeChdCodec(uint32_t tag, uint32_t hunkBytes) {
    if (tag == ChdTag("zlib")) return std::make_unique<ZlibCodec>();
    if (tag == ChdTag("lzma")) return std::make_unique<LzmaCodec>(hunkBytes);
    if (tag == ChdTag("huff")) return std::make_unique<HuffmanCodec>();
    if (tag == ChdTag("flac")) return std::make_unique<FlacCodec>();
    if (tag == ChdTag("zstd")) return std::make_unique<ZstdCodec>();
    if (hunkBytes % kCdFrameBytes != 0) return nullptr;
    if (tag == ChdTag("cdzl")) return std::make_unique<CdCodec>(CdBase::Zlib, hunkBytes);
    if (tag == ChdTag("cdlz")) return std::make_unique<CdCodec>(CdBase::Lzma, hunkBytes);
    if (tag == ChdTag("cdfl")) return std::make_unique<CdCodec>(CdBase::Flac, hunkBytes);
    if (tag == ChdTag("cdzs")) return std::make_unique<CdCodec>(CdBase::Zstd, hunkBytes);
    return nullptr;
}

}  // namespace reelhound
