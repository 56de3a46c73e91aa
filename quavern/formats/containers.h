#pragma once
// The container formats that hold several streams: PSS movies (audio in private-stream packets),
// VAS and STZ archives. The scanners fill a StreamList; the packet walk gathers one PSS stream's
// payload for the input reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// Each fills list from an empty start and returns true when at least one stream was found.
// Every descriptor gets path and title. Progress is shown through services while scanning.
bool ScanPssFile(StreamList& list, const std::string& path, const std::string& title, platform::File& file,
                 const PlayerSettings& settings, UserServices& services);
bool ScanVasFile(StreamList& list, const std::string& path, const std::string& title, platform::File& file,
                 UserServices& services);
bool ScanStzFile(StreamList& list, const std::string& path, const std::string& title, platform::File& file,
                 UserServices& services);

// True when a private-stream packet of this type and number carries audio of stream `number`.
bool IsPssAudioPacket(uint8_t type, uint8_t number);

// Moves in.readPssPacketPos/readPssPacketLeft to the payload of the next audio packet of stream
// in.streamId. False at the program end or the end of the file (no message) and on a failed
// read (message shown; failed set).
bool NextPssAudioPacket(AudioStreamDesc& in, platform::File& file, UserServices& services, bool& failed);

// Copies up to count payload bytes of the stream into dest, following it from packet to packet.
// copied: bytes really copied (fewer when the stream's packets end). False only on a failed read.
bool ReadPssPayload(AudioStreamDesc& in, platform::File& file, uint8_t* dest, size_t count, size_t& copied,
                    UserServices& services);

}  // namespace quavern
