#pragma once
// reader.dll as Reelhound uses it: loaded from the program folder by full path, each entry point
// bound by name on first use. ReaderCdvd puts the disc entry points behind the Cdvd seam.

#include <windows.h>

#include <cstdint>
#include <string>

#include "reelhound/core/cdvd.h"
#include "reelhound/ps2e/reader_api.h"

namespace rhwin {

class ReaderDll {
public:
    ReaderDll() = default;
    ~ReaderDll();
    ReaderDll(const ReaderDll&) = delete;
    ReaderDll& operator=(const ReaderDll&) = delete;

    // Loads folder\reader.dll. On failure returns false with a message for the user.
    bool Load(const std::string& folder, std::string& problem);
    // Name of the first entry point the loaded DLL lacks, empty when it has them all.
    std::string MissingEntryPoint() const;

    int32_t WrapLoad(const std::string& pluginFile);
    uint32_t GetLibType();
    uint32_t GetLibVersion2();  // asked for the CDVD type
    std::string GetLibName();   // the ANSI bytes of the wrapper's OLE string, freed here
    int32_t Init();
    void Shutdown();
    int32_t Open();
    void Close();
    int32_t GetType();
    int32_t GetTN(reelhound::CdvdTrackCount& count);
    int32_t GetTD(uint8_t track, reelhound::CdvdTrackRecord& record);
    int32_t ReadTrack(uint32_t sector, int32_t mode);
    // Never null: zeros when the plugin gives no buffer, which BufferGiven then tells.
    const uint8_t* GetBuffer();
    bool BufferGiven() const { return bufferGiven_; }
    void Configure();
    void About();
    int32_t Test();

private:
    template <typename Fn>
    Fn Bind(void*& slot, const char* name);

    HMODULE module_ = nullptr;
    bool bufferGiven_ = true;
    struct Slots {
        void* wrapLoad = nullptr;
        void* getLibType = nullptr;
        void* getLibVersion2 = nullptr;
        void* getLibNameS = nullptr;
        void* init = nullptr;
        void* shutdown = nullptr;
        void* open = nullptr;
        void* close = nullptr;
        void* getType = nullptr;
        void* getTN = nullptr;
        void* getTD = nullptr;
        void* readTrack = nullptr;
        void* getBuffer = nullptr;
        void* configure = nullptr;
        void* about = nullptr;
        void* test = nullptr;
    } slots_;
};

class ReaderCdvd : public reelhound::Cdvd {
public:
    explicit ReaderCdvd(ReaderDll& reader) : reader_(reader) {}
    int32_t Open() override { return reader_.Open(); }
    void Close() override { reader_.Close(); }
    int32_t GetType() override { return reader_.GetType(); }
    int32_t GetTrackCount(reelhound::CdvdTrackCount& count) override { return reader_.GetTN(count); }
    int32_t GetTrack(uint8_t track, reelhound::CdvdTrackRecord& record) override {
        return reader_.GetTD(track, record);
    }
    int32_t ReadTrack(uint32_t sector, int32_t mode) override {
        const int32_t result = reader_.ReadTrack(sector, mode);
        if (result != 0) {
            if (failedReads == 0) firstFailedSector = sector;
            ++failedReads;
        }
        return result;
    }
    const uint8_t* GetBuffer() override { return reader_.GetBuffer(); }
    bool BufferGiven() override { return reader_.BufferGiven(); }

    // Reads the plugin said failed since the count was last cleared: the jobs use what the buffer
    // holds all the same, so the window tells the user afterwards.
    int64_t failedReads = 0;
    uint32_t firstFailedSector = 0;

private:
    ReaderDll& reader_;
};

}  // namespace rhwin
