#pragma once
// The first picture of an MPEG-1/2 video elementary stream, fed in pieces as a program stream
// walk finds them: FFmpeg's parser cuts the pieces into pictures and its decoder decodes them,
// until the first picture comes out (in display order, as a player shows it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reelhound/preview/picture_fit.h"

namespace reelhound::preview {

class FirstPictureDecoder {
public:
    FirstPictureDecoder();
    ~FirstPictureDecoder();
    FirstPictureDecoder(const FirstPictureDecoder&) = delete;
    FirstPictureDecoder& operator=(const FirstPictureDecoder&) = delete;

    // False when FFmpeg has no MPEG video decoder or it would not open (Error() says which).
    bool Ready() const;
    // Hands over bytes of the video elementary stream; true once the first picture is out.
    bool Feed(const uint8_t* data, size_t size);
    // No more bytes: the pictures the decoder still holds are let out; true once one is.
    bool Finish();
    bool HasPicture() const { return hasPicture_; }
    const YuvPicture& Picture() const { return picture_; }
    // Frames per second from the sequence header; 0 when none was read.
    double FrameRate() const;
    // Pictures the decoder refused (damaged data).
    int Refused() const { return refused_; }
    const std::string& Error() const { return error_; }

private:
    struct Codec;
    bool Decode(const uint8_t* data, size_t size);
    bool Receive();

    std::unique_ptr<Codec> codec_;
    std::vector<uint8_t> padded_;
    YuvPicture picture_;
    bool hasPicture_ = false;
    int refused_ = 0;
    std::string error_;
};

}  // namespace reelhound::preview
