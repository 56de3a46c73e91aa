/*
 * Writes a repeatable disc image block by block, 1 MiB at a time, with the block's number modulo 3
 * choosing its content. The random generator has a fixed seed, so equal sizes give equal bytes on
 * every run.
 */
#pragma once
// The benchmark's disc image: blocks of zeros, of random bytes and of embedded streams (start
// pattern, random payload, end pattern) at odd offsets, mixed in equal parts.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/core/scan_machine.h"

namespace reelhound::bench {

inline bool WriteBenchImage(const std::string& path, int64_t megabytes) {
    platform::File file;
    if (!file.Open(path, platform::OpenMode::CreateWrite)) return false;
    std::mt19937_64 random(2026);
    std::vector<uint8_t> block(1 << 20);
    for (int64_t mb = 0; mb < megabytes; ++mb) {
        switch (mb % 3) {
            case 0: std::fill(block.begin(), block.end(), 0); break;
            case 1:
                for (size_t i = 0; i < block.size(); i += 8) {
                    uint64_t v = random();
                    for (int k = 0; k < 8; ++k) block[i + k] = static_cast<uint8_t>(v >> (8 * k));
                }
                break;
            case 2: {
                for (size_t i = 0; i < block.size(); i += 8) {
                    uint64_t v = random();
                    for (int k = 0; k < 8; ++k) block[i + k] = static_cast<uint8_t>(v >> (8 * k));
                }
                // Moves the start pattern from stream to stream: block 2 has it at 777 + 2 * 301 =
                // 1379, block 5 at 777.
                size_t start = 777 + static_cast<size_t>(mb % 5) * 301;
                // Offset 1046523, five bytes before a sector boundary, so the 8-byte end pattern
                // is split 5 and 3 over two sectors.
                size_t end = block.size() - 2048 - 5;
                std::copy(kStartPattern, kStartPattern + 8, block.begin() + static_cast<long>(start));
                std::copy(kEndPattern, kEndPattern + 8, block.begin() + static_cast<long>(end));
                break;
            }
        }
        if (!file.Write(block.data(), block.size())) return false;
    }
    return file.Close();
}

}  // namespace reelhound::bench
