/*
 * Drives FFmpeg's parser and decoder until one undamaged picture has been copied into picture_.
 * Feed passes bytes to the parser, Decode sends each picture it cuts out to the decoder, and
 * Receive takes a frame back and checks it. Finish empties the parser and then the decoder, so it
 * belongs after the last Feed: a drained decoder takes no more packets. Once hasPicture_ is set,
 * Feed and Finish return true without touching FFmpeg, and an error_ from the constructor keeps
 * both from starting.
 */
#include "reelhound/preview/first_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace reelhound::preview {

// Owns the FFmpeg objects. The pointers start as null because the destructor also runs when the
// constructor returned before allocating them all.
struct FirstPictureDecoder::Codec {
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~Codec() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (parser) av_parser_close(parser);
        avcodec_free_context(&context);
    }
};

FirstPictureDecoder::FirstPictureDecoder() : codec_(std::make_unique<Codec>()) {
    // Damaged data is reported by the preview's own text; FFmpeg's lines would go nowhere useful.
    av_log_set_level(AV_LOG_FATAL);
    // The MPEG-2 decoder reads MPEG-1 sequences as well.
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!decoder) decoder = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    // An early return still leaves a usable object: Ready() looks at error_ alone, and the other
    // methods ask it before they touch the context.
    if (!decoder) {
        error_ = "no MPEG video decoder";
        return;
    }
    codec_->context = avcodec_alloc_context3(decoder);
    codec_->parser = av_parser_init(decoder->id);
    codec_->packet = av_packet_alloc();
    codec_->frame = av_frame_alloc();
    if (!codec_->context || !codec_->parser || !codec_->packet || !codec_->frame) {
        error_ = "out of memory";
        return;
    }
    // One picture is all that is wanted: no threads to start and wait for.
    codec_->context->thread_count = 1;
    if (avcodec_open2(codec_->context, decoder, nullptr) < 0) error_ = "the MPEG video decoder does not open";
}

FirstPictureDecoder::~FirstPictureDecoder() = default;

bool FirstPictureDecoder::Ready() const { return error_.empty(); }

double FirstPictureDecoder::FrameRate() const {
    if (!Ready()) return 0.0;
    // FFmpeg fills this in from the stream as a fraction; 30000/1001 comes out as about 29.97.
    const AVRational rate = codec_->context->framerate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

// The parser keeps an unfinished picture between calls, so the pieces may be cut anywhere. Bytes
// left over when the picture comes out are dropped.
bool FirstPictureDecoder::Feed(const uint8_t* bytes, size_t size) {
    if (!Ready() || hasPicture_) return hasPicture_;
    // The parser reads a little past the bytes it is given: they go in with zeros after them.
    padded_.assign(bytes, bytes + size);
    padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* data = padded_.data();
    while (size > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        // The parser takes its length as an int, so a large piece goes in by at most 1 MiB at a
        // time. It may use less than it was offered, for it stops where a picture ends.
        const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
        const int used = av_parser_parse2(codec_->parser, codec_->context, &out, &outSize, data, chunk,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) return false;
        data += used;
        size -= static_cast<size_t>(used);
        if (outSize > 0 && Decode(out, static_cast<size_t>(outSize))) return true;
        // With nothing used and nothing put out, the next call would be the same again and the
        // loop would not end.
        if (used == 0 && outSize == 0) break;
    }
    return false;
}

bool FirstPictureDecoder::Finish() {
    if (!Ready() || hasPicture_) return hasPicture_;
    uint8_t* out = nullptr;
    int outSize = 0;
    // An empty input marks the end of the stream. The parser knows a picture is complete only when
    // it sees what follows, so the last one is still inside it.
    av_parser_parse2(codec_->parser, codec_->context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0 && Decode(out, static_cast<size_t>(outSize))) return true;
    // A null packet starts draining: the decoder gives out the pictures it held back for display
    // order.
    avcodec_send_packet(codec_->context, nullptr);
    return Receive();
}

bool FirstPictureDecoder::Decode(const uint8_t* data, size_t size) {
    AVPacket* packet = codec_->packet;
    av_packet_unref(packet);
    // The parser's output is only borrowed. The packet gets its own buffer, with the padding that
    // the decoder may read past the data.
    if (av_new_packet(packet, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet->data, data, size);
    const int sent = avcodec_send_packet(codec_->context, packet);
    av_packet_unref(packet);
    // EAGAIN says that frames must be taken out first, which is no sign of damage, so it is not
    // counted.
    if (sent < 0 && sent != AVERROR(EAGAIN)) ++refused_;
    return Receive();
}

bool FirstPictureDecoder::Receive() {
    AVFrame* frame = codec_->frame;
    // Not counted as refused either: the usual answer here is EAGAIN, when the decoder needs more
    // packets before it can let a picture out.
    if (avcodec_receive_frame(codec_->context, frame) < 0) return false;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // MPEG video decodes to 8-bit planar Y, Cb, Cr (4:2:0, 4:2:2 or 4:4:4).
    // A picture with slices made up by the decoder's concealment is no picture of the stream.
    const bool damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
    if (damaged || !format || (format->flags & AV_PIX_FMT_FLAG_RGB) || format->nb_components != 3 ||
        format->comp[0].depth != 8 || frame->width <= 0 || frame->height <= 0) {
        av_frame_unref(frame);
        ++refused_;
        return false;
    }
    YuvPicture& p = picture_;
    p.width = frame->width;
    p.height = frame->height;
    p.chromaShiftX = format->log2_chroma_w;
    p.chromaShiftY = format->log2_chroma_h;
    // FFmpeg's rows may be padded, so linesize can exceed the width: rows of 720 pixels may lie
    // 768 bytes apart, while the plane holds them 720 apart. Each row is therefore copied by
    // itself.
    auto copy = [frame](std::vector<uint8_t>& plane, int index, int width, int height) {
        plane.resize(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            std::memcpy(&plane[static_cast<size_t>(row) * width],
                        frame->data[index] + static_cast<ptrdiff_t>(row) * frame->linesize[index],
                        static_cast<size_t>(width));
        }
    };
    copy(p.y, 0, p.width, p.height);
    // The chroma sizes come from the width, height and shifts set above, so those must be stored
    // first: 720x576 in 4:2:0 gives 360x288.
    copy(p.cb, 1, p.ChromaWidth(), p.ChromaHeight());
    copy(p.cr, 2, p.ChromaWidth(), p.ChromaHeight());
    const AVRational sample = frame->sample_aspect_ratio;
    // An unknown pixel shape is taken as square. For 720x576 with pixels of 16:15 the display
    // aspect becomes 1.333, where the bare pixel counts would give 1.25.
    const double pixelAspect = sample.num > 0 && sample.den > 0 ? av_q2d(sample) : 1.0;
    p.displayAspect = pixelAspect * p.width / p.height;
    av_frame_unref(frame);
    hasPicture_ = true;
    return true;
}

}  // namespace reelhound::preview
