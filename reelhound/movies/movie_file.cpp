/*
 * Turns an MPEG program stream into a Matroska movie: the first MPEG video stream, MPEG audio and
 * AC-3 are copied packet by packet, while Sony audio is decoded and encoded again as FLAC.
 * MovieWriter first finds the Sony streams by a scan and a survey of the file, then opens the
 * demuxer, creates the output streams and fixes a common time zero before the header is written.
 * The copied packets drive the clock: each stamped one lets the Sony tracks encode up to its time,
 * and a last call drains them. Stamps pass through filling, repair and the shift to time zero in
 * that order, and the repair's shift also places Sony audio found after a program end code.
 * WriteMovie lets all this go to a ".part" file and gives it the final name only on success.
 */
#include "reelhound/movies/movie_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/program_stream.h"
#include "platform/file.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "reelhound/movies/stamp_repair.h"
#include "reelhound/movies/stream_survey.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/messages.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace reelhound::movies {

namespace {

// The common unit in which times of different streams are compared: 90000 ticks make a second, so
// a frame at 25 per second lasts 3600.
constexpr AVRational kMpegClock = {1, 90000};

std::string Seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

// Upper-case digits without a prefix; the caller writes the "0x" itself.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// av_strerror fills the buffer with a generic text even for a code it does not know, so the result
// is usable for any error.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A file read at the small, mostly forward steps of a program-stream walk: one system read per
// 256 KiB window instead of a seek and a read per unit.
struct WindowedFile {
    static constexpr size_t kWindow = 256 * 1024;
    platform::File file;
    std::vector<uint8_t> window;
    // -1 means that no window has been loaded yet, which forces the first read to fill one.
    int64_t windowStart = -1;
    size_t windowSize = 0;

    // Returns the number of bytes delivered, which is short at the end of the file, or -1 when a
    // seek or read fails. A request larger than the window goes straight to the file and leaves
    // the window as it was.
    int64_t ReadAt(int64_t offset, uint8_t* out, size_t size) {
        if (size > kWindow) return file.Seek(offset) ? file.Read(out, size) : -1;
        // The request must lie wholly inside the window, else a new one is loaded that starts at
        // its offset. With a window of 262144 bytes from 0, 16 bytes at 262140 would end at
        // 262156, so the window moves to 262140.
        if (windowStart < 0 || offset < windowStart || offset + static_cast<int64_t>(size) > windowStart + static_cast<int64_t>(windowSize)) {
            window.resize(kWindow);
            if (!file.Seek(offset)) return -1;
            const int64_t got = file.Read(window.data(), kWindow);
            if (got < 0) return -1;
            windowStart = offset;
            windowSize = static_cast<size_t>(got);
        }
        const size_t from = static_cast<size_t>(offset - windowStart);
        // A window loaded near the end of the file may hold less than was asked for: with 10 bytes
        // left and 16 wanted, n is 10 and the caller sees a short read.
        const size_t n = std::min(size, windowSize - std::min(from, windowSize));
        if (n) std::memcpy(out, window.data() + from, n);
        return static_cast<int64_t>(n);
    }
};

// A Sony stream's audio in a stream joined after a program end code: read by a reader of its
// own, from its own header, and placed by that part's clock.
struct JoinedSegment {
    quavern::AudioStreamDesc desc{};
    size_t part = 0;             // index into the survey's joined parts
    int64_t startPts = kNoTime;  // 90 kHz, on the part's own clock
};

// One decoded Sony stream on its way to the FLAC encoder.
struct SonyTrack {
    quavern::AudioStreamDesc desc{};
    // Opened in AddSonyStreams and opened again for each joined segment, so it stands for the part
    // being read now, not for the whole track.
    quavern::InputStream reader;
    // Owned by the track and freed in its destructor; `stream` below belongs to the output context
    // and must not be freed here.
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    // Counted from the movie's time zero, not from the track's first sample: a track that starts
    // late begins with a value above 0.
    int64_t nextSample = 0;  // pts of the next frame, in samples
    int64_t startPts = kNoTime;  // 90 kHz, of the first sample
    bool bigEndian = false;      // PCM stored high byte first
    // Set once the encoder has been drained; PumpSony passes over the track from then on, as a
    // drained encoder takes no more frames.
    bool flushed = false;
    std::vector<JoinedSegment> joined;  // in file order
    // Index into `joined` of the segment to open when the current reader runs dry.
    size_t nextJoined = 0;
    std::vector<uint8_t> pending;  // samples read and not yet encoded
    // The current reader has no more samples; cleared again when a joined segment is opened.
    bool readerDone = false;
    ~SonyTrack() { avcodec_free_context(&encoder); }
};

// Closes the file before the context that points to it is freed. After a finished movie `pb` is
// already null, because avio_closep clears it, so the file is not closed twice.
struct Output {
    AVFormatContext* context = nullptr;
    ~Output() {
        if (context) {
            if (context->pb) avio_closep(&context->pb);
            avformat_free_context(context);
        }
    }
};

struct Input {
    AVFormatContext* context = nullptr;
    ~Input() { avformat_close_input(&context); }
};

// Owns one packet that a loop fills again and again; the contents must be handed on or
// unreferenced before the next fill.
struct Packet {
    AVPacket* packet = av_packet_alloc();
    ~Packet() { av_packet_free(&packet); }
};

// Drops this side's reference to the samples; avcodec_send_frame has by then taken a reference of
// its own or a copy.
struct Frame {
    AVFrame* frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
};

// One object writes one movie: the stamps, counters and stream maps are not reset, so Run is meant
// for a single call.
class MovieWriter {
public:
    MovieWriter(const std::string& in, const std::string& out) : inPath_(in), partPath_(out + ".part") {}

    // `info` stays in the result after a failure too, holding whatever was learned up to that
    // point.
    MovieResult Run() {
        MovieResult result;
        result.ok = Write(result.info);
        if (!result.ok) result.error = error_;
        return result;
    }

    const std::string& PartPath() const { return partPath_; }

private:
    // Keeps the first text, which is nearest to the cause, and returns false so that a caller can
    // report and leave in one statement.
    bool Fail(const std::string& text) {
        if (error_.empty()) error_ = text;
        return false;
    }

    bool Write(MovieInfo& info) {
        // Comes before the demuxer is opened, since it fills sony_ and survey_, on which the later
        // steps depend.
        if (!FindSonyStreams(info)) return false;
        // The demuxer is named, so libavformat does not guess the format from the contents or the
        // file name.
        int code = avformat_open_input(&input_.context, platform::Utf8Of(inPath_).c_str(), av_find_input_format("mpeg"), nullptr);
        if (code < 0) return Fail("cannot read the program stream: " + AvError(code));
        code = avformat_find_stream_info(input_.context, nullptr);
        if (code < 0) return Fail("cannot read the program stream: " + AvError(code));
        // The format is named here because the ".part" ending tells libavformat nothing about it.
        code = avformat_alloc_output_context2(&output_.context, nullptr, "matroska", platform::Utf8Of(partPath_).c_str());
        if (code < 0) return Fail("cannot start the Matroska file: " + AvError(code));
        // The same stream gives the same movie: no random segment id, no library version.
        output_.context->flags |= AVFMT_FLAG_BITEXACT;
        // The copied streams must come first: map_ and their start times are needed to find the
        // origin, and the order of creation is the order of the tracks in the movie.
        if (!AddCopiedStreams(info) || !AddSonyStreams(info)) return false;
        // Can be asked only now, after both kinds of stream have been counted and the refused Sony
        // streams are gone.
        if (videoIndex_ < 0 && info.audioStreams == 0) return Fail("no video or audio stream found");
        code = avio_open(&output_.context->pb, platform::Utf8Of(partPath_).c_str(), AVIO_FLAG_WRITE);
        if (code < 0) return Fail("cannot create " + partPath_ + ": " + AvError(code));
        // The muxer may replace the time bases set on the output streams here, so stamps are
        // converted with each stream's own time base after this call, never with the one asked
        // for.
        code = avformat_write_header(output_.context, nullptr);
        if (code < 0) return Fail("cannot write the Matroska header: " + AvError(code));
        // Packets carry the Sony audio only up to the last stamp; the call with INT64_MAX encodes
        // what is left and drains the encoders, which must happen before the trailer.
        if (!CopyPackets(info) || !PumpSony(INT64_MAX)) return false;
        code = av_write_trailer(output_.context);
        if (code < 0) return Fail("cannot finish the Matroska file: " + AvError(code));
        // Closing writes out buffered data, so a full disk may show only here; the result is
        // checked before the movie counts as done.
        code = avio_closep(&output_.context->pb);
        if (code < 0) return Fail("cannot write " + partPath_ + ": " + AvError(code));
        info.warnings.insert(info.warnings.end(), lateWarnings_.begin(), lateWarnings_.end());
        for (auto& track : sony_) {
            // nextSample already contains the track's offset, so this is its end on the movie's
            // time line: 480000 samples at 48000 Hz give 10 s.
            double end = static_cast<double>(track->nextSample) / track->desc.frequency;
            endSeconds_ = std::max(endSeconds_, end);
        }
        info.durationSeconds = endSeconds_;
        return true;
    }

    // A blank line becomes one space and a single line break another: "a\n\nb\nc" turns into "a b
    // c". The loop ends because each replacement removes two line breaks and adds none.
    static std::string OneLine(std::string text) {
        for (size_t at; (at = text.find("\n\n")) != std::string::npos;) text.replace(at, 2, " ");
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }

    // Only reports the stream; the movie is still written without it.
    void LeaveOut(MovieInfo& info, int number, const std::string& why) {
        info.leftOut.push_back("Sony audio stream " + std::to_string(number) + ": " + OneLine(why));
    }

    // The first payload bytes of a Sony stream (its SS2 header), zero-filled.
    bool ReadFirstHeader(const SubStream& s, uint8_t (&header)[quavern::kHeaderProbeSize]) {
        // A payload shorter than the probe leaves zeros behind it, so the header parser never sees
        // undefined bytes.
        std::fill(std::begin(header), std::end(header), uint8_t{0});
        platform::File file;
        // The read stops at the end of the first payload, because the bytes after it belong to
        // another packet and not to the header. The lower bound of 0 keeps a negative size from
        // turning into a huge unsigned one.
        return file.Open(inPath_, platform::OpenMode::Read) && file.Seek(s.firstPayload) &&
               file.Read(header, std::min<size_t>(sizeof header, static_cast<size_t>(std::max<int64_t>(s.firstPayloadSize, 0)))) >= 0;
    }

    // An SS2 header of type 0 declares 16-bit PCM stored big-endian, which Quavern's reader does
    // not take: read as type 1 (little-endian) and the bytes of each sample swapped afterwards.
    bool BigEndianPcm(int number, quavern::AudioStreamDesc& desc) {
        const SubStream& s = survey_.sony[static_cast<size_t>(number)];
        uint8_t header[quavern::kHeaderProbeSize];
        // Bytes 8 to 11 hold the type, so all four must be zero; setting the low byte to 1 below
        // then reads as little-endian 1.
        if (!ReadFirstHeader(s, header) || header[8] != 0 || header[9] != 0 || header[10] != 0 || header[11] != 0) return false;
        header[8] = 1;
        if (!quavern::ParseSs2Header(desc, header).ok()) return false;
        // The audio must start inside the first packet, or the count of bytes left in it, set
        // below, would be negative.
        if (desc.dataOffset > s.firstPayloadSize) return false;
        desc.path = inPath_;
        desc.fileTitle = platform::TextOf(platform::PathOf(inPath_).filename());
        desc.streamId = static_cast<uint16_t>(number);
        // The reader starts right after the header: with a payload of 2000 bytes at 5000 and a
        // data offset of 40, it begins at 5040 with 1960 bytes left in the packet.
        desc.pssPacketPos = s.firstPayload + desc.dataOffset;
        desc.pssPacketLeft = s.firstPayloadSize - desc.dataOffset;
        desc.format = quavern::FMT_PSS_PCM;
        return true;
    }

    // Why the scan took no stream from the first header of Sony stream `number`.
    std::string RefusalOf(int number) {
        // Parses the header again only to learn the reason in words; the descriptor is thrown
        // away.
        const SubStream& s = survey_.sony[static_cast<size_t>(number)];
        uint8_t header[quavern::kHeaderProbeSize];
        if (!ReadFirstHeader(s, header)) return "its header cannot be read";
        quavern::AudioStreamDesc desc{};
        quavern::ReadStatus status = quavern::ParseSs2Header(desc, header);
        if (!status.ok()) return status.message;
        if (desc.dataOffset > s.firstPayloadSize) return std::string(quavern::msg::kInvalidSs2) + " (the header does not fit its packet)";
        // Reached when the header parses and fits its packet here, so there is no more exact
        // reason to give.
        return "its header was refused";
    }

    // Combines two passes over the file: the scan yields streams the reader can play, the survey
    // yields packet positions, payload sizes and clocks. Streams that only the survey saw are
    // tried as big-endian PCM and otherwise reported as left out.
    bool FindSonyStreams(MovieInfo& info) {
        auto file = std::make_unique<quavern::InputFileSource>();
        if (!file->Open(inPath_)) {
            return Fail("cannot open " + inPath_ + " (" + platform::SystemErrorText(file->LastError()) + ")");
        }
        auto list = std::make_unique<quavern::StreamList>();
        *list = quavern::StreamList{};
        quavern::PlayerSettings settings;
        settings.PssFullScan = 1;
        std::string title = platform::TextOf(platform::PathOf(inPath_).filename());
        // A skipped stream's refusal comes first in the report of a read that fails later.
        std::string firstRefusal;
        quavern::ScanObserver observer;
        observer.streamRefused = [&firstRefusal](const quavern::ReadStatus& refusal) {
            if (firstRefusal.empty()) firstRefusal = refusal.message;
        };
        // A program stream without Sony audio is fine: the scan's refusal only matters for reads.
        quavern::ReadStatus status = quavern::ScanPssFile(*list, inPath_, title, *file, settings, observer);
        file.reset();
        if (status.error == quavern::ReadError::ReadFailed) {
            if (!firstRefusal.empty()) return Fail(firstRefusal);
            return Fail(status.message + " (" + platform::SystemErrorText(status.systemError) + ")");
        }
        WindowedFile walked;
        if (!walked.file.Open(inPath_, platform::OpenMode::Read)) {
            return Fail("cannot open " + inPath_ + " (" + platform::SystemErrorText(walked.file.LastError()) + ")");
        }
        // The callback borrows `walked`, which must stay alive during this call; the survey's
        // result is kept in survey_ and is needed until the last packet is written.
        survey_ = SurveyProgramStream(
            [&walked](int64_t offset, uint8_t* out, size_t size) { return walked.ReadAt(offset, out, size); },
            walked.file.Size());
        if (survey_.readFailed) return Fail("cannot read " + inPath_ + " (" + platform::SystemErrorText(walked.file.LastError()) + ")");
        // One entry per joined part, unknown until NotePartShift meets a stamped packet of that
        // part.
        partShift_.assign(survey_.joined.size(), kUnstamped);
        std::vector<std::pair<quavern::AudioStreamDesc, bool>> found;  // (stream, big-endian PCM)
        for (unsigned i = 0; i < list->count(); ++i) found.emplace_back(list->streams[i], false);
        for (int number = 0; number < 256; ++number) {
            // Passes over numbers that do not occur in the file and those the scan has already
            // listed, so no stream is added twice.
            if (!survey_.sony[static_cast<size_t>(number)].seen || list->Holds(static_cast<uint16_t>(number))) continue;
            quavern::AudioStreamDesc bigEndian{};
            if (BigEndianPcm(number, bigEndian)) {
                found.emplace_back(bigEndian, true);
            } else {
                LeaveOut(info, number, RefusalOf(number));
            }
        }
        // Tracks in stream-number order, whatever order their first packets came in.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.streamId < b.first.streamId; });
        for (auto& [desc, swapBytes] : found) {
            auto track = std::make_unique<SonyTrack>();
            track->desc = desc;
            track->bigEndian = swapBytes;
            quavern::AudioStreamDesc& d = track->desc;
            const SubStream& walkedStream = survey_.sony[d.streamId];
            // The rate later serves as divisor, time base and FLAC sample rate, so a stream
            // outside the range gets no track at all.
            if (d.frequency < kLowestSonyRate || d.frequency > kHighestSonyRate) {
                LeaveOut(info, d.streamId, "its rate of " + std::to_string(d.frequency) + " Hz is outside " +
                                               std::to_string(kLowestSonyRate) + " to " + std::to_string(kHighestSonyRate) + " Hz");
                continue;
            }
            FitDataSize(d, walkedStream, "Sony audio stream " + std::to_string(d.streamId), info);
            track->startPts = AudioStartPts(walkedStream, d.dataOffset, d.format == quavern::FMT_PSS_ADPCM, d.channels, d.frequency);
            sony_.push_back(std::move(track));
        }
        // Must follow the loop above, because each joined segment is attached to an existing track
        // of the same number.
        FindJoinedSegments(info);
        return true;
    }

    // The packets hold the audio: a declared size past them would read what follows as audio; a
    // size of 0 is read to the end of the stream.
    static void FitDataSize(quavern::AudioStreamDesc& d, const SubStream& s, const std::string& name, MovieInfo& info) {
        // Without packets in the survey there is nothing to measure against, so the declared size
        // stands.
        if (!s.seen) return;
        // With 100000 payload bytes and a data offset of 40, 99960 are held: a declared 120000 is
        // cut to that, while a declared 50000 stays. A header longer than the payload gives 0, not
        // a negative size.
        const int64_t held = std::max<int64_t>(s.payloadBytes - d.dataOffset, 0);
        if (d.dataSize == 0) {
            info.warnings.push_back(name + ": its header gives a data size of 0; read to the end of the stream");
            d.dataSize = held;
        } else if (d.dataSize > held) {
            d.dataSize = held;
        }
    }

    static std::string Shape(const quavern::AudioStreamDesc& d) {
        return std::string(d.format == quavern::FMT_PSS_ADPCM ? "ADPCM " : "PCM ") + std::to_string(d.frequency) + " Hz " +
               std::to_string(d.channels) + " ch";
    }

    // The reader of a joined part's stream, from the header of its first packet there; it must
    // carry the same kind of audio as the track it goes on in.
    bool JoinedDesc(const SubStream& s, const SonyTrack& track, quavern::AudioStreamDesc& desc, std::string& why) {
        uint8_t header[quavern::kHeaderProbeSize];
        if (!ReadFirstHeader(s, header)) {
            why = "its header cannot be read";
            return false;
        }
        // Byte order is a property of the whole track, since PumpSony swaps every sample of it; a
        // part of another type would come out with its bytes reversed.
        if (track.bigEndian) {
            if (header[8] != 0 || header[9] != 0 || header[10] != 0 || header[11] != 0) {
                why = "it is not big-endian PCM as before the end code";
                return false;
            }
            header[8] = 1;
        }
        if (quavern::ReadStatus status = quavern::ParseSs2Header(desc, header); !status.ok()) {
            why = status.message;
            return false;
        }
        if (desc.dataOffset > s.firstPayloadSize) {
            why = std::string(quavern::msg::kInvalidSs2) + " (the header does not fit its packet)";
            return false;
        }
        // The parser names the SS2 form of the format, while the track holds the form for audio
        // inside packets; without this step the comparison below could not match.
        desc.format = desc.format == quavern::FMT_SS2_PCM ? quavern::FMT_PSS_PCM : quavern::FMT_PSS_ADPCM;
        // The track has one encoder, opened for a fixed rate and channel count, so audio of
        // another shape cannot go on in it.
        if (desc.format != track.desc.format || desc.frequency != track.desc.frequency || desc.channels != track.desc.channels) {
            why = "its " + Shape(desc) + " differs from the " + Shape(track.desc) + " before the end code";
            return false;
        }
        desc.path = inPath_;
        desc.fileTitle = track.desc.fileTitle;
        desc.streamId = track.desc.streamId;
        desc.pssPacketPos = s.firstPayload + desc.dataOffset;
        desc.pssPacketLeft = s.firstPayloadSize - desc.dataOffset;
        return true;
    }

    static std::string JoinedName(int number, const JoinedPart& part) {
        return "Sony audio stream " + std::to_string(number) + " of the stream joined at byte " + std::to_string(part.start);
    }

    // Sony audio past a program end code (two movies joined) goes on in the track of its number.
    void FindJoinedSegments(MovieInfo& info) {
        // Parts are visited in file order, which gives every track's `joined` list the order
        // FillPending relies on.
        for (size_t k = 0; k < survey_.joined.size(); ++k) {
            const JoinedPart& part = survey_.joined[k];
            for (const auto& [number, s] : part.sony) {
                const std::string name = JoinedName(number, part);
                // The init-capture is needed because C++17 does not let a lambda capture a
                // structured binding by its plain name.
                auto track = std::find_if(sony_.begin(), sony_.end(), [number = number](const auto& t) { return t->desc.streamId == number; });
                JoinedSegment segment;
                std::string why;
                if (track == sony_.end()) {
                    why = "no stream of that number plays before the end code";
                } else {
                    JoinedDesc(s, **track, segment.desc, why);
                }
                if (!why.empty()) {
                    // Only this segment is dropped; the track keeps its earlier audio and may
                    // still take segments from later parts.
                    info.warnings.push_back(name + " is not read: " + OneLine(why));
                    continue;
                }
                const quavern::AudioStreamDesc& d = segment.desc;
                FitDataSize(segment.desc, s, name, info);
                segment.part = k;
                segment.startPts = AudioStartPts(s, d.dataOffset, d.format == quavern::FMT_PSS_ADPCM, d.channels, d.frequency);
                (*track)->joined.push_back(segment);
            }
        }
    }

    // The earliest time of any stream becomes zero in the movie, so the streams keep their offsets.
    void FindOrigin() {
        // INT64_MAX stands for "no time found yet". With video at 90000 and Sony audio at 81000
        // the origin is 81000: the audio starts at 0 and the video at 0.1 s.
        origin_ = INT64_MAX;
        for (unsigned i = 0; i < input_.context->nb_streams; ++i) {
            // Streams that are not copied have no say, else a dropped stream that starts early
            // would leave a gap at the front of the movie.
            if (map_[i] < 0) continue;
            AVStream* s = input_.context->streams[i];
            if (s->start_time != AV_NOPTS_VALUE) origin_ = std::min(origin_, av_rescale_q(s->start_time, s->time_base, kMpegClock));
        }
        for (auto& track : sony_) {
            // A negative start counts as unknown.
            if (track->startPts >= 0) origin_ = std::min(origin_, track->startPts);
        }
        // With no known start at all the stamps are left unshifted.
        if (origin_ == INT64_MAX) origin_ = 0;
    }

    // The kind of audio a demuxed stream carries, copied as it is: MPEG audio (ids 0xC0..0xDF)
    // and AC-3 in private stream 1 (0x80..0x87). Sony audio, which the demuxer may take for DVD
    // audio, is decoded separately.
    static const char* CopiedAudioKind(const AVStream* in) {
        // Codec and stream id must both fit, as the codec alone does not tell where in the program
        // stream the audio was carried.
        const AVCodecID id = in->codecpar->codec_id;
        if ((id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3) && in->id >= 0x1C0 && in->id <= 0x1DF)
            return "MPEG audio";
        if (id == AV_CODEC_ID_AC3 && in->id >= 0x80 && in->id <= 0x87) return "AC-3";
        return nullptr;
    }

    // Holds only for streams that CopiedAudioKind accepts: id 0x1C3 gives 3 and id 0x82 gives 2.
    static int AudioNumber(const AVStream* in) { return in->id >= 0x1C0 ? (in->id & 0x1F) : (in->id & 0x7); }

    // A null `kind` marks the video stream; otherwise it is the text from CopiedAudioKind, which
    // goes into the title and the report.
    bool AddCopiedStream(unsigned i, const char* kind, MovieInfo& info) {
        AVStream* in = input_.context->streams[i];
        AVStream* out = avformat_new_stream(output_.context, nullptr);
        if (!out) return Fail("out of memory");
        int code = avcodec_parameters_copy(out->codecpar, in->codecpar);
        if (code < 0) return Fail("cannot copy a stream: " + AvError(code));
        // A tag from the source container means nothing in Matroska; 0 lets the muxer choose its
        // own.
        out->codecpar->codec_tag = 0;
        // A wish only: the muxer may set another time base when the header is written.
        out->time_base = kMpegClock;
        map_[i] = out->index;
        if (!kind) {
            // This is the index in the input, not in the output, because it is compared with the
            // demuxer's packets.
            videoIndex_ = static_cast<int>(i);
            // MPEG video is limited range; players that are told so show its black as black.
            if (out->codecpar->color_range == AVCOL_RANGE_UNSPECIFIED) out->codecpar->color_range = AVCOL_RANGE_MPEG;
            return true;
        }
        ++info.audioStreams;
        const std::string title = std::string(kind) + " " + std::to_string(AudioNumber(in));
        av_dict_set(&out->metadata, "title", title.c_str(), 0);
        char text[64];
        // The mask leaves the id as it stands in the program stream: 0x1C3 is shown as 0xC3.
        std::snprintf(text, sizeof text, "%s 0x%X: %d Hz", kind, in->id & 0xFF, in->codecpar->sample_rate);
        info.audio.push_back(text);
        return true;
    }

    // The video first, then every copied audio stream by kind and number.
    bool AddCopiedStreams(MovieInfo& info) {
        // -1 means "not copied"; CopyPackets drops packets of such streams.
        map_.assign(input_.context->nb_streams, -1);
        std::vector<std::pair<int, unsigned>> audio;  // (kind rank * 256 + number, index)
        int video = -1;
        for (unsigned i = 0; i < input_.context->nb_streams; ++i) {
            AVStream* in = input_.context->streams[i];
            AVCodecID id = in->codecpar->codec_id;
            // Only the first MPEG video is taken; a second one fails this test, is no audio
            // either, and ends up discarded.
            if ((id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO) && video < 0) {
                video = static_cast<int>(i);
            } else if (const char* kind = CopiedAudioKind(in)) {
                // Numbers stay below 32, so the step of 256 keeps the kinds apart: MPEG audio 3
                // sorts as 3 and AC-3 stream 2 as 258. The test relies on the first letter of the
                // texts from CopiedAudioKind.
                audio.emplace_back((kind[0] == 'M' ? 0 : 256) + AudioNumber(in), i);
            } else {
                in->discard = AVDISCARD_ALL;
            }
        }
        std::sort(audio.begin(), audio.end());
        if (video >= 0 && !AddCopiedStream(static_cast<unsigned>(video), nullptr, info)) return false;
        for (const auto& [rank, i] : audio) {
            if (!AddCopiedStream(i, CopiedAudioKind(input_.context->streams[i]), info)) return false;
        }
        return true;
    }

    bool AddSonyStreams(MovieInfo& info) {
        const AVCodec* flac = avcodec_find_encoder(AV_CODEC_ID_FLAC);
        if (!flac) return Fail("no FLAC encoder in libavcodec");
        // A stream the reader refuses is left out as the scan's refusals are: the video stays.
        for (auto it = sony_.begin(); it != sony_.end();) {
            // All readers are opened before an output stream is made for any of them, so a refused
            // track can simply be erased and leaves no empty track in the movie.
            if (quavern::ReadStatus status = quavern::OpenInputStream((*it)->reader, (*it)->desc); !status.ok()) {
                LeaveOut(info, (*it)->desc.streamId, status.message);
                it = sony_.erase(it);
            } else {
                ++it;
            }
        }
        // Placed after the refusals, so that a left-out stream cannot set the time zero, and
        // before the loop that turns each start into a sample number.
        FindOrigin();
        for (auto& track : sony_) {
            track->encoder = avcodec_alloc_context3(flac);
            if (!track->encoder) return Fail("out of memory");
            AVCodecContext* e = track->encoder;
            e->sample_fmt = AV_SAMPLE_FMT_S16;
            e->sample_rate = track->desc.frequency;
            av_channel_layout_default(&e->ch_layout, track->desc.channels);
            // One tick per sample, so frame stamps are plain sample counts and carry no rounding.
            e->time_base = AVRational{1, track->desc.frequency};
            e->flags |= AV_CODEC_FLAG_BITEXACT;
            // Matroska keeps codec setup data in the track header, so the encoder must provide it
            // there and not inside the packets.
            if (output_.context->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            int code = avcodec_open2(e, flac, nullptr);
            if (code < 0) return Fail("cannot start the FLAC encoder: " + AvError(code));
            track->stream = avformat_new_stream(output_.context, nullptr);
            if (!track->stream) return Fail("out of memory");
            // Must follow avcodec_open2, which fills in the setup data that is copied to the
            // output stream here.
            code = avcodec_parameters_from_context(track->stream->codecpar, e);
            if (code < 0) return Fail("cannot set up a FLAC stream: " + AvError(code));
            track->stream->time_base = e->time_base;
            const int64_t pts = track->startPts;
            // A start of 99000 with the origin at 90000 gives 9000 * 48000 / 90000 = 4800 samples
            // at 48000 Hz. A stream of unknown start begins at 0.
            track->nextSample = pts >= 0 ? av_rescale(pts - origin_, track->desc.frequency, 90000) : 0;
            ++info.audioStreams;
            const std::string title = std::string(track->desc.format == quavern::FMT_PSS_ADPCM ? "Sony ADPCM "
                                                  : track->bigEndian                             ? "Sony PCM big-endian "
                                                                                                 : "Sony PCM ") +
                                      std::to_string(track->desc.streamId);
            av_dict_set(&track->stream->metadata, "title", title.c_str(), 0);
            info.audio.push_back("PSS " + std::to_string(track->desc.streamId) + ": " +
                                 std::to_string(track->desc.frequency) + " Hz " + std::to_string(track->desc.channels) +
                                 " ch");
        }
        return true;
    }

    // Takes out every packet the encoder has ready. EAGAIN means it wants more samples and EOF
    // that it is drained; both are the normal way out.
    bool WriteEncoded(SonyTrack& track) {
        Packet packet;
        for (;;) {
            int code = avcodec_receive_packet(track.encoder, packet.packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return Fail("FLAC encoding failed: " + AvError(code));
            // The encoder counts in samples, while the output stream uses the time base the muxer
            // settled on.
            av_packet_rescale_ts(packet.packet, track.encoder->time_base, track.stream->time_base);
            packet.packet->stream_index = track.stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same object can be
            // filled again.
            code = av_interleaved_write_frame(output_.context, packet.packet);
            if (code < 0) return Fail("cannot write " + partPath_ + ": " + AvError(code));
        }
    }

    // Full: at least the wanted bytes are there. Waiting: the next part's clock is not known, and
    // the bytes gathered so far stay for a later call. Ended: nothing more will come, though a
    // last short frame may remain.
    enum class Filled { Full, Waiting, Ended };

    // Gathers `wanted` bytes of samples in track.pending: from its reader, then from the next
    // joined part's, placed by that part's clock (silence fills a gap up to the longest pause;
    // audio that runs late goes on without one). Waiting while that clock is not known yet,
    // unless this is the last call.
    bool FillPending(SonyTrack& t, size_t wanted, bool last, Filled& filled) {
        const size_t sampleBytes = static_cast<size_t>(t.desc.channels) * 2;
        while (t.pending.size() < wanted) {
            if (!t.readerDone) {
                const size_t have = t.pending.size();
                // The buffer is grown first so the reader can write straight behind the bytes
                // already there, then cut back to what really arrived.
                t.pending.resize(wanted);
                const size_t n = quavern::InputStreamFinished(t.reader)
                                     ? 0
                                     : quavern::ReadInputStream(t.reader, t.pending.data() + have, wanted - have);
                t.pending.resize(have + n);
                if (t.reader.failed) return Fail("cannot read Sony audio stream " + std::to_string(t.desc.streamId));
                // No bytes without a failure is the end of this reader; the next turn of the loop
                // goes on to the joined parts.
                if (n == 0) t.readerDone = true;
                continue;
            }
            if (t.nextJoined >= t.joined.size()) {
                filled = Filled::Ended;
                return true;
            }
            const JoinedSegment& next = t.joined[t.nextJoined];
            const int64_t shift = partShift_[next.part];
            if (shift == kUnstamped && !last) {
                filled = Filled::Waiting;
                return true;
            }
            // Moves on before the part is opened, so a part that fails to open is not tried again.
            // readerDone is then still true and the loop goes to the part after it.
            ++t.nextJoined;
            quavern::CloseInputStream(t.reader);
            if (quavern::ReadStatus status = quavern::OpenInputStream(t.reader, next.desc); !status.ok()) {
                // MovieInfo is not at hand here, so the warning waits in lateWarnings_ until Write
                // collects it.
                lateWarnings_.push_back(JoinedName(t.desc.streamId, survey_.joined[next.part]) + " is not read: " + OneLine(status.message));
                continue;
            }
            t.readerDone = false;
            // Drops an incomplete sample at the end of the previous part: in stereo a sample is 4
            // bytes, so 1026 bytes are cut to 1024. Without this the channels of the next part
            // would be misaligned.
            t.pending.resize(t.pending.size() / sampleBytes * sampleBytes);
            if (shift != kUnstamped && next.startPts != kNoTime) {
                // Where the next byte will sound: nextSample counts only encoded audio, so the
                // samples still pending are added.
                const int64_t at = t.nextSample + static_cast<int64_t>(t.pending.size() / sampleBytes);
                // If the part's repaired start is 180000 ticks after the origin, it belongs at
                // sample 96000 at 48000 Hz; with `at` at 95000, 1000 samples of silence are added.
                const int64_t gap = av_rescale(next.startPts + shift - origin_, t.desc.frequency, 90000) - at;
                if (gap > 0 && gap <= av_rescale(StampRepair::kLongestGap, t.desc.frequency, 90000)) {
                    // This may take `pending` well past `wanted`; the loop then ends, and PumpSony
                    // uses up the silence frame by frame over its next turns.
                    t.pending.resize(t.pending.size() + static_cast<size_t>(gap) * sampleBytes, 0);
                }
            }
        }
        filled = Filled::Full;
        return true;
    }

    // Encodes every Sony stream up to the time `until` (90 kHz, movie clock) or to its end.
    bool PumpSony(int64_t until) {
        // INT64_MAX marks the final call: FillPending then no longer waits for a clock, so each
        // track runs to its end.
        const bool last = until == INT64_MAX;
        for (auto& trackPointer : sony_) {
            SonyTrack& track = *trackPointer;
            AVCodecContext* e = track.encoder;
            // A frame size of 0 means the encoder accepts any number of samples, so a size is
            // chosen here.
            const int frameSize = e->frame_size > 0 ? e->frame_size : 4096;
            const size_t sampleBytes = static_cast<size_t>(track.desc.channels) * 2;
            const size_t wanted = static_cast<size_t>(frameSize) * sampleBytes;
            while (!track.flushed) {
                // 96000 samples at 48000 Hz stand at 180000 ticks, so the track stops there for an
                // `until` of 180000. It may overshoot by less than one frame.
                if (!last && av_rescale(track.nextSample, 90000, track.desc.frequency) >= until) break;
                Filled filled = Filled::Full;
                if (!FillPending(track, wanted, last, filled)) return false;
                // Only this track pauses; the others are still served, and a later call resumes
                // with the bytes kept in `pending`.
                if (filled == Filled::Waiting) break;
                // Bounded by one frame because silence may have overfilled `pending`; the division
                // leaves out an incomplete last sample.
                const int samples = static_cast<int>(std::min(track.pending.size(), wanted) / sampleBytes);
                if (samples > 0) {
                    Frame frame;
                    frame.frame->nb_samples = samples;
                    frame.frame->format = AV_SAMPLE_FMT_S16;
                    frame.frame->sample_rate = e->sample_rate;
                    av_channel_layout_copy(&frame.frame->ch_layout, &e->ch_layout);
                    // Allocates from the sample count, format and channel layout, so these must be
                    // set before it.
                    if (av_frame_get_buffer(frame.frame, 0) < 0) return Fail("out of memory");
                    const size_t bytes = static_cast<size_t>(samples) * sampleBytes;
                    // The S16 format is interleaved, so all channels lie in the first plane.
                    uint8_t* data = frame.frame->data[0];
                    std::memcpy(data, track.pending.data(), bytes);
                    track.pending.erase(track.pending.begin(), track.pending.begin() + static_cast<std::ptrdiff_t>(bytes));
                    if (track.bigEndian) {
                        // Done on the frame and not on `pending`, so each sample is swapped
                        // exactly once: bytes 12 34 become 34 12. Silence is unchanged by it.
                        for (size_t k = 0; k + 1 < bytes; k += 2) std::swap(data[k], data[k + 1]);
                    }
                    frame.frame->pts = track.nextSample;
                    track.nextSample += samples;
                    int code = avcodec_send_frame(e, frame.frame);
                    if (code < 0) return Fail("FLAC encoding failed: " + AvError(code));
                    if (!WriteEncoded(track)) return false;
                }
                // Ended comes only when less than a full frame was pending, so the block above has
                // already sent the last samples.
                if (filled == Filled::Ended) {
                    // A null frame tells the encoder to give out what it still holds; WriteEncoded
                    // then reads until EOF.
                    int code = avcodec_send_frame(e, nullptr);
                    if (code < 0) return Fail("FLAC encoding failed: " + AvError(code));
                    if (!WriteEncoded(track)) return false;
                    track.flushed = true;
                    quavern::CloseInputStream(track.reader);
                }
            }
        }
        return true;
    }

    // The repaired clock of the first stamped packet of a joined part places that part's Sony audio.
    void NotePartShift(const AVPacket* p) {
        // Without a file position or a stamp the packet cannot tell which part it is in or how
        // that part's clock runs. This must run after RepairStamps, so that the shift already
        // takes this packet into account.
        if (p->pos < 0 || (p->dts == AV_NOPTS_VALUE && p->pts == AV_NOPTS_VALUE)) return;
        // Parts lie in file order. A packet past several starts places all of them with the same
        // shift, so a part without stamped packets does not hold the audio back for good.
        while (partsPlaced_ < survey_.joined.size() && p->pos >= survey_.joined[partsPlaced_].start) {
            partShift_[partsPlaced_++] = stamps_.Shift();
        }
    }

    // The demuxer leaves packets without a PES timestamp unstamped; the muxer needs one: such a
    // packet follows the previous one of its stream by one packet duration (one frame for video).
    void FillTimestamps(int from, AVStream* in, AVPacket* p) {
        // Grows on demand, as packets are the first to show which stream indexes are in use.
        if (lastDts_.size() <= static_cast<size_t>(from)) lastDts_.resize(static_cast<size_t>(from) + 1, AV_NOPTS_VALUE);
        int64_t& last = lastDts_[static_cast<size_t>(from)];
        if (p->dts == AV_NOPTS_VALUE && p->pts == AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
            int64_t step = p->duration;
            AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
            // At 25 frames per second and a 1/90000 time base the step is 3600.
            if (step <= 0 && rate.num > 0) step = av_rescale_q(1, av_inv_q(rate), in->time_base);
            // At least 1, so that decoding times rise even when no duration is known.
            p->dts = last + std::max<int64_t>(step, 1);
        }
        // Comes after the decoding time is filled in, because the display time may be derived from
        // it.
        if (from == videoIndex_) FillVideoPts(in, p);
        if (p->dts != AV_NOPTS_VALUE) {
            // Remembered on the source's own clock, before repair and shift, so the next filled
            // stamp passes through those steps like a real one.
            last = p->dts;
        } else if (p->pts != AV_NOPTS_VALUE) {
            last = p->pts;
        }
    }

    // A picture whose PES header gave no PTS (several pictures in one packet) gets it from its
    // temporal reference, its display place in the group of pictures: one frame per step from a
    // picture of the same group whose PTS is known, else from the group's first decoding time.
    void FillVideoPts(AVStream* in, AVPacket* p) {
        AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
        // Without a frame rate a step between pictures has no length, so the stamps stay as they
        // are.
        if (rate.num <= 0) return;
        int64_t frame = av_rescale_q(1, av_inv_q(rate), in->time_base);
        int temporal = -1;
        bool groupStart = false;
        // Looks for the start codes 00 00 01 xx, where B8 opens a group of pictures and 00 a
        // picture. The bound keeps d[5] inside the packet.
        for (int i = 0; i + 5 < p->size; ++i) {
            const uint8_t* d = p->data + i;
            if (d[0] != 0 || d[1] != 0 || d[2] != 1) continue;
            if (d[3] == 0xB8) groupStart = true;
            if (d[3] == 0x00) {
                // The temporal reference has 10 bits: all of d[4] and the top two of d[5]. Bytes
                // 01 40 give 4 + 1 = 5. The search stops at the first picture.
                temporal = (d[4] << 2) | (d[5] >> 6);
                break;
            }
        }
        if (temporal < 0) return;
        // Temporal references start again with each group, so a known picture of the previous
        // group must no longer be used to count from.
        if (groupStart) {
            haveAnchor_ = false;
            groupDts_ = p->dts;
        }
        if (p->pts != AV_NOPTS_VALUE) {
            haveAnchor_ = true;
            anchorPts_ = p->pts;
            anchorTemporal_ = temporal;
            return;
        }
        // With a known PTS of 90000 at place 2 and frames of 3600 ticks, the picture at place 0
        // gets 82800. Without one, a group starting at decoding time 90000 with reordered pictures
        // puts place 2 at 90000 + 3 * 3600 = 100800.
        if (haveAnchor_) {
            p->pts = anchorPts_ + (temporal - anchorTemporal_) * frame;
        } else if (groupDts_ != AV_NOPTS_VALUE) {
            // Decoding runs one frame ahead of display when pictures are reordered.
            p->pts = groupDts_ + ((in->codecpar->video_delay > 0 ? 1 : 0) + temporal) * frame;
        }
        // A picture cannot be shown before it is decoded, and muxers refuse such a packet, so an
        // estimate that falls short is raised to the decoding time.
        if (p->dts != AV_NOPTS_VALUE && p->pts != AV_NOPTS_VALUE && p->pts < p->dts) p->pts = p->dts;
    }

    // Stamps that step back or leap (a restarted clock) continue the movie's time line.
    void RepairStamps(int from, AVStream* in, AVPacket* p) {
        auto toClock = [in](int64_t t) { return t == AV_NOPTS_VALUE ? kUnstamped : av_rescale_q(t, in->time_base, kMpegClock); };
        int64_t dts = toClock(p->dts), pts = toClock(p->pts);
        // The packet's length on the 90 kHz clock, with one frame as the fallback; 0 if neither is
        // known.
        int64_t step = p->duration > 0 ? av_rescale_q(p->duration, in->time_base, kMpegClock) : 0;
        AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
        if (step <= 0 && rate.num > 0) step = av_rescale_q(1, av_inv_q(rate), kMpegClock);
        const int64_t oldDts = dts, oldPts = pts;
        stamps_.Repair(from, dts, pts, step);
        // Only the change made by the repair is added back. A stamp that needed none keeps its
        // exact value instead of being rounded through the 90 kHz clock and back.
        if (p->dts != AV_NOPTS_VALUE) p->dts += av_rescale_q(dts - oldDts, kMpegClock, in->time_base);
        if (p->pts != AV_NOPTS_VALUE) p->pts += av_rescale_q(pts - oldPts, kMpegClock, in->time_base);
    }

    bool CopyPackets(MovieInfo& info) {
        Packet packet;
        for (;;) {
            int code = av_read_frame(input_.context, packet.packet);
            if (code == AVERROR_EOF) return true;
            if (code < 0) return Fail("cannot read the program stream: " + AvError(code));
            int from = packet.packet->stream_index;
            // A stream can turn up after the output streams were made, so its index may lie beyond
            // map_; it is dropped like those marked -1.
            if (from < 0 || static_cast<unsigned>(from) >= map_.size() || map_[from] < 0) {
                av_packet_unref(packet.packet);
                continue;
            }
            AVStream* in = input_.context->streams[from];
            AVStream* out = output_.context->streams[map_[from]];
            AVPacket* p = packet.packet;
            // The order matters: missing stamps are filled on the source clock, then repaired,
            // then the repaired shift is noted for the joined parts, and only then is the origin
            // taken off.
            FillTimestamps(from, in, p);
            RepairStamps(from, in, p);
            NotePartShift(p);
            int64_t shift = av_rescale_q(origin_, kMpegClock, in->time_base);
            if (p->pts != AV_NOPTS_VALUE) p->pts -= shift;
            if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
            av_packet_rescale_ts(p, in->time_base, out->time_base);
            int64_t stamp = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
            if (stamp != AV_NOPTS_VALUE) {
                // The end of what this packet shows, from its display time if it has one; an
                // unknown duration adds nothing.
                int64_t end = (p->pts != AV_NOPTS_VALUE ? p->pts : stamp) + std::max<int64_t>(p->duration, 0);
                endSeconds_ = std::max(endSeconds_, end * av_q2d(out->time_base));
                // Sony audio up to this time is encoded before the packet is handed over, so the
                // muxer receives all streams at about the same pace and need not queue much.
                if (!PumpSony(av_rescale_q(stamp, out->time_base, kMpegClock))) return false;
            }
            // Must stand before the write, which takes the data and leaves the size at 0.
            if (from == videoIndex_) info.videoBytes += p->size;
            p->stream_index = map_[from];
            // Saved for the error text, because the packet may be blank once the write call
            // returns.
            const int64_t at = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
            code = av_interleaved_write_frame(output_.context, p);
            if (code == AVERROR(EINVAL)) {
                // The muxer refuses a packet, not the file: say which one.
                return Fail("the Matroska muxer refused a packet of stream 0x" + Hex(in->id & 0xFF) + " at " +
                            (at == AV_NOPTS_VALUE ? std::string("no time stamp") : Seconds(at * av_q2d(out->time_base))) + ": " +
                            AvError(code));
            }
            if (code < 0) return Fail("cannot write " + partPath_ + ": " + AvError(code));
        }
    }

    std::string inPath_;
    std::string partPath_;
    std::string error_;
    Input input_;
    Output output_;
    std::vector<std::unique_ptr<SonyTrack>> sony_;
    StreamSurvey survey_;
    // From input stream index to output stream index; -1 for streams that are not copied.
    std::vector<int> map_;
    // Per input stream, the last stamp in its own time base, before repair.
    std::vector<int64_t> lastDts_;
    // Shared by all copied streams; the shift it holds after a packet is also what places joined
    // Sony audio.
    StampRepair stamps_;
    std::vector<int64_t> partShift_;  // per joined part: its stamps' shift, kUnstamped until known
    // The number of entries at the front of partShift_ that are already set.
    size_t partsPlaced_ = 0;
    std::vector<std::string> lateWarnings_;  // found while writing
    bool haveAnchor_ = false;
    // Display time, in the input time base, of the last picture of the current group that had a
    // PTS; valid only while haveAnchor_ is true.
    int64_t anchorPts_ = 0;
    int anchorTemporal_ = 0;
    int64_t groupDts_ = AV_NOPTS_VALUE;
    int videoIndex_ = -1;
    // On the 90 kHz clock; subtracted from all stamps, copied and Sony alike, which keeps the
    // streams in step.
    int64_t origin_ = 0;
    // The latest end over all streams, which becomes the reported duration.
    double endSeconds_ = 0.0;
};

}  // namespace

// The result has 256 entries indexed by Sony stream number. If the file cannot be opened, all of
// them hold kNoTime, so a caller cannot tell that case from a file without Sony audio.
std::vector<int64_t> FirstSonyAudioPts(const std::string& programStreamPath) {
    std::vector<int64_t> first(256, kNoTime);
    WindowedFile walked;
    if (!walked.file.Open(programStreamPath, platform::OpenMode::Read)) return first;
    StreamSurvey survey = SurveyProgramStream(
        [&walked](int64_t offset, uint8_t* out, size_t size) { return walked.ReadAt(offset, out, size); },
        walked.file.Size());
    for (size_t i = 0; i < first.size(); ++i) first[i] = survey.sony[i].firstPts;
    return first;
}

MovieResult WriteMovie(const std::string& programStreamPath, const std::string& mkvPath) {
    MovieResult result;
    // Failures come back as the result's text; the libraries' own lines would only repeat them.
    // Set once: movies of several images are written at the same time.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    {
        // The writer lives in a block of its own: its destructors close the input and, after a
        // failure, the half-written file. Some systems will not rename or delete a file that is
        // still open.
        MovieWriter writer(programStreamPath, mkvPath);
        result = writer.Run();
    }
    std::string part = mkvPath + ".part";
    std::error_code ignored;
    if (result.ok) {
        // Replaces an existing file of the final name, so an older movie stays in place until the
        // new one is complete.
        std::filesystem::rename(platform::PathOf(part), platform::PathOf(mkvPath), ignored);
        if (ignored) {
            result.ok = false;
            result.error = "cannot rename " + part + " to " + mkvPath + ": " + ignored.message();
        }
    }
    // Also covers a failed rename, so no partial file stays behind. An error here is ignored,
    // because the result already holds the reason for the failure.
    if (!result.ok) std::filesystem::remove(platform::PathOf(part), ignored);
    return result;
}

}  // namespace reelhound::movies
