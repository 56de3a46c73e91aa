#pragma once
// Writing a header field at a file offset, reporting a failed write once.

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/user_services.h"

namespace quavern {

inline bool WriteHeaderBytes(platform::File& file, int64_t offset, const void* bytes, size_t size,
                             UserServices& services) {
    if ((file.Position() != offset && !file.Seek(offset)) || !file.Write(bytes, size)) {
        services.ShowErrorWithReason(msg::kUnableWriteOutput, file.LastError());
        return false;
    }
    return true;
}

}  // namespace quavern
