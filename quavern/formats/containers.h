#pragma once
// The container formats that hold several streams: PSS movies (audio in private-stream packets),
// VAS and STZ archives. The scanners fill a StreamList; the packet walk gathers one PSS stream's
// payload for the input reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_source.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/read_status.h"

namespace quavern {

// Each fills list from an empty start and returns ok when at least one stream was found, else a
// refusal ("... does not contain an audio stream.") or a failed read. Every descriptor gets path
// and title. The observer hears the start of the scan, its progress and (PSS) skipped streams;
// the caller shows the returned message before it closes a progress window the scan opened.
ReadStatus ScanPssFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const PlayerSettings& settings, const ScanObserver& observer = {});
ReadStatus ScanVasFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const ScanObserver& observer = {});
ReadStatus ScanStzFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const ScanObserver& observer = {});

// True when a private-stream packet of this type and number carries audio of stream `number`.
bool IsPssAudioPacket(uint8_t type, uint8_t number);

// Moves at.pssPacketPos/pssPacketLeft to the payload of the next audio packet of stream
// in.streamId. False at the program end or the end of the file (status stays ok) and on a failed
// read (status says so).
bool NextPssAudioPacket(const AudioStreamDesc& in, ReadCursor& at, platform::ByteSource& source, ReadStatus& status);

// Copies up to count payload bytes of the stream into dest, following it from packet to packet.
// copied: bytes really copied (fewer when the stream's packets end). Not ok only on a failed read.
ReadStatus ReadPssPayload(const AudioStreamDesc& in, ReadCursor& at, platform::ByteSource& source, uint8_t* dest,
                          size_t count, size_t& copied);

}  // namespace quavern
