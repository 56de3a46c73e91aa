/*
 * Replaces the sound of one audio stream in a PSS movie while its packets stay where they are.
 * SwapAudio learns the movie's layout, reads the stream's payload into one buffer, and lets
 * CopyBlocks or EncodeSound put the new sound into that buffer. WriteMovie then copies the whole
 * movie under a temporary name and lays the buffer back over the same spans. The buffer has to
 * hold the original payload first, because its size sets how much sound fits and CopyBlocks takes
 * the flag bytes from it.
 */
#include "reelhound/pss_edit/audio_swap.h"

#include <algorithm>
#include <vector>

#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/system.h"
#include "quavern/engine/fit_to_original.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "reelhound/pss_edit/collected_messages.h"
#include "reelhound/pss_edit/pss_layout.h"

namespace reelhound::pss {

namespace {

constexpr int64_t kBlockBytes = 16;
constexpr int64_t kSamplesPerBlock = 28;
constexpr size_t kCopyChunk = 4 << 20;

// A 16-byte block holds 28 samples of one channel, so 4096 stereo bytes are 256 blocks, 128 per
// channel, 3584 frames. The divisions come first and round down, so an incomplete block adds
// nothing; channels must not be zero.
int64_t AdpcmFrames(int64_t bytes, int channels) {
    return bytes / kBlockBytes / channels * kSamplesPerBlock;
}

// Joins the spans end to end in bytes, appending to what is already there. On failure bytes may
// hold a partly filled tail, so callers drop it.
bool ReadSpans(const std::string& path, const std::vector<ByteSpan>& spans, std::vector<uint8_t>& bytes) {
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) return false;
    for (const ByteSpan& span : spans) {
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(span.length));
        if (!file.Seek(span.offset)) return false;
        int64_t got = 0;
        // A read may deliver less than asked, so it repeats until the span is full; a file that
        // ends early gives 0 and counts as a failure.
        while (got < span.length) {
            const int64_t n = file.Read(bytes.data() + at + got, static_cast<size_t>(span.length - got));
            if (n <= 0) return false;
            got += n;
        }
    }
    return true;
}

// The blocks of another movie's stream of the same shape in place of ours, cut or padded with
// silent blocks; every block keeps the flag byte ours had there.
// False with shapesDiffer set when the streams differ in form, frequency, channels or interleave.
bool CopyBlocks(const AudioSwapRequest& request, const AudioTrack& ours, std::vector<uint8_t>& data,
                AudioSwapResult& result, bool& shapesDiffer) {
    Layout other;
    if (!LearnLayoutFile(request.with, other, result.error)) return false;
    const AudioTrack* theirs = FindTrack(other, request.fromStream);
    if (theirs == nullptr) {
        result.error = request.with + " has no audio stream " + std::to_string(request.fromStream) + " (it has " +
                       TrackNumbers(other) + ")";
        return false;
    }
    const quavern::AudioStreamDesc &a = ours.shape, &b = theirs->shape;
    if (!quavern::IsAdpcmFormat(a.format) || a.format != b.format || a.frequency != b.frequency ||
        a.channels != b.channels || (a.channels == 2 && a.interleave != b.interleave)) {
        // No error text is set here: the flag tells SwapAudio to fall back to EncodeSound, whereas
        // the other false returns end the job with a message. Interleave is compared for stereo
        // alone.
        shapesDiffer = true;  // decoded and encoded instead
        return false;
    }
    std::vector<uint8_t> blocks;
    if (!ReadSpans(request.with, theirs->spans, blocks)) {
        result.error = "cannot read " + request.with;
        return false;
    }
    // The flag is the second byte of a block. The flags must be saved before the fill below, which
    // wipes the original blocks.
    std::vector<uint8_t> flags(data.size() / kBlockBytes);
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = data[i * kBlockBytes + 1];
    std::fill(data.begin(), data.end(), uint8_t{0});
    // The shorter length wins. With 3200 bytes of room and 1600 bytes of new blocks, the first 100
    // blocks are copied and the other 100 stay zero, apart from the flags put back next.
    std::copy_n(blocks.begin(), std::min(blocks.size(), data.size()), data.begin());
    for (size_t i = 0; i < flags.size(); ++i) data[i * kBlockBytes + 1] = flags[i];
    result.copiedBlocks = true;
    result.streamFrames = AdpcmFrames(static_cast<int64_t>(data.size()), a.channels);
    // Counts the whole source stream, even the part that was cut, so comparing it with
    // streamFrames shows whether sound was dropped or padded.
    result.newFrames = AdpcmFrames(static_cast<int64_t>(blocks.size()), a.channels);
    return true;
}

// Runs when no source stream was asked for, or when CopyBlocks found a different shape. It
// identifies the file, picks the stream, and has FitAudioInto work on data, which still holds the
// stream's original bytes at this point.
bool EncodeSound(const AudioSwapRequest& request, const AudioTrack& ours, std::vector<uint8_t>& data,
                 AudioSwapResult& result) {
    uint32_t systemError = 0;
    auto source = platform::FileByteSource::Open(request.with, systemError);
    if (!source) {
        result.error = "cannot open " + request.with + " (" + platform::SystemErrorText(systemError) + ")";
        return false;
    }
    quavern::AudioStreamDesc sound{};
    quavern::StreamList list;
    quavern::PlayerSettings settings;
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole name
    // becomes the title.
    const std::string title = request.with.substr(request.with.find_last_of("/\\") + 1);
    settings.PssFullScan = 1;
    quavern::ReadStatus status = quavern::IdentifyInput(sound, list, *source, request.with, title, settings);
    source.reset();
    if (!status.ok()) {
        result.error = request.with + ": " + status.message;
        return false;
    }
    // A stream of a container chosen by number; the first one otherwise.
    if (request.fromStream >= 0) {
        auto at = std::find(list.ids.begin(), list.ids.end(), static_cast<uint16_t>(request.fromStream));
        if (at == list.ids.end()) {
            result.error = request.with + " has no audio stream " + std::to_string(request.fromStream);
            return false;
        }
        // The ids and streams lists run in parallel: the position of the number in one picks the
        // description in the other.
        sound = list.streams[static_cast<size_t>(at - list.ids.begin())];
    }
    settings.Quality = quavern::AdpcmQuality::High;
    // Gathers what FitAudioInto reports, so that its first message can become the error text.
    CollectedMessages messages;
    quavern::FitNotes notes;
    if (!quavern::FitAudioInto(ours.shape, sound, settings, messages, data, notes)) {
        result.error = request.with + ": " + messages.First();
        return false;
    }
    result.streamFrames = notes.targetFrames;
    result.newFrames = notes.newFrames;
    return true;
}

// The movie copied to path with the stream's spans holding data.
bool WriteMovie(const std::string& movie, const AudioTrack& track, const std::vector<uint8_t>& data,
                const std::string& path, std::string& error) {
    platform::File in, out;
    if (!in.Open(movie, platform::OpenMode::Read)) {
        error = "cannot open " + movie + " (" + platform::SystemErrorText(in.LastError()) + ")";
        return false;
    }
    if (!out.Open(path, platform::OpenMode::CreateWrite)) {
        error = "cannot create " + path + " (" + platform::SystemErrorText(out.LastError()) + ")";
        return false;
    }
    std::vector<uint8_t> buffer(kCopyChunk);
    int64_t n = 0;
    while ((n = in.Read(buffer.data(), buffer.size())) > 0) {
        if (!out.Write(buffer.data(), static_cast<size_t>(n))) break;
    }
    // n tells how the loop ended: 0 at the end of the movie, negative when a read failed, and
    // still positive when a write failed and broke out.
    bool ok = n == 0;
    size_t at = 0;
    // data is consumed in span order, so it must be as long as all spans together; a shorter
    // buffer would be read past its end.
    for (const ByteSpan& span : track.spans) {
        if (!ok) break;
        ok = out.Seek(span.offset) && out.Write(data.data() + at, static_cast<size_t>(span.length));
        at += static_cast<size_t>(span.length);
    }
    // Close counts as part of the write, since a system may report a failed write as late as that.
    if (ok && out.Close()) return true;
    error = n < 0 ? "cannot read " + movie + " (" + platform::SystemErrorText(in.LastError()) + ")"
                  : "cannot write " + path + " (" + platform::SystemErrorText(out.LastError()) + ")";
    return false;
}

}  // namespace

AudioSwapResult SwapAudio(const AudioSwapRequest& request) {
    AudioSwapResult result;
    // Checked before anything is opened or created, so a refused request leaves the files
    // untouched.
    for (const std::string& input : {request.movie, request.with}) {
        if (platform::SameFile(request.out, input)) {
            result.error = "the output would overwrite an input: " + request.out;
            return result;
        }
    }
    Layout layout;
    if (!LearnLayoutFile(request.movie, layout, result.error)) return result;
    const AudioTrack* track = FindTrack(layout, request.stream);
    if (track == nullptr) {
        result.error = request.movie + " has no audio stream " + std::to_string(request.stream) + " (it has " +
                       TrackNumbers(layout) + ")";
        return result;
    }
    // Filled in before the conversion, so a result that fails later still describes the stream.
    result.shape = track->shape;
    result.packets = static_cast<int64_t>(track->pts.size());
    result.audioBytes = track->audioBytes;
    std::vector<uint8_t> data;
    if (!ReadSpans(request.movie, track->spans, data)) {
        result.error = "cannot read " + request.movie;
        return result;
    }
    bool shapesDiffer = false;
    // Evaluation order matters: CopyBlocks sets shapesDiffer before the second half reads it. A
    // negative fromStream goes straight to EncodeSound; a copy that failed for another reason
    // skips encoding and keeps its error.
    const bool made = (request.fromStream >= 0 && CopyBlocks(request, *track, data, result, shapesDiffer)) ||
                      ((request.fromStream < 0 || shapesDiffer) && EncodeSound(request, *track, data, result));
    if (!made) return result;
    // The movie is built under a side name and renamed once complete, so a failure midway does not
    // leave a half-written file under the requested name.
    const std::string part = request.out + ".part";
    if (!WriteMovie(request.movie, *track, data, part, result.error)) {
        platform::RemoveFile(part);
        return result;
    }
    if (!platform::RenameFile(part, request.out)) {
        result.error = "cannot name the movie " + request.out + " (" +
                       platform::SystemErrorText(platform::LastSystemError()) + ")";
        platform::RemoveFile(part);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace reelhound::pss
