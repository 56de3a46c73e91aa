/*
 * Converts between narrow text and UTF-16, the form Windows paths have inside std::filesystem,
 * always naming the code page explicitly.
 */
#include <windows.h>

#include "platform/path_text.h"

namespace platform {

namespace {

std::wstring Wide(const std::string& text, UINT page) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures and the second fills; with an explicit length no terminating
    // zero is counted.
    const int length = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT page) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(Wide(text, CP_ACP)); }
std::string TextOf(const std::filesystem::path& path) { return Narrow(path.wstring(), CP_ACP); }
// Text already in UTF-8 is returned as it is; otherwise it goes through UTF-16.
std::string Utf8Of(const std::string& text) { return GetACP() == CP_UTF8 ? text : Narrow(Wide(text, CP_ACP), CP_UTF8); }

}  // namespace platform
