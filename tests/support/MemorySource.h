#pragma once
// A content source held in memory for tests: files by exact name, with a count of loads so a
// test can see whether the file manager was asked.

#include "engine/files/FileManager.h"

#include <cstring>
#include <map>
#include <string>

namespace ZelvTest {

class MemorySource : public ZelvEngine::FileManager::IFSSource {
public:
    explicit MemorySource(std::map<ZelvEngine::WString, std::string>* files) : files_(files) {}
    bool Open() override { return open_ = true; }
    bool Close() override {
        open_ = false;
        return true;
    }
    bool IsOpen() const override { return open_; }
    bool Load(const ZelvEngine::WString& name, ZelvEngine::FileBuffer& data, uint32_t& size) override {
        ++loads;
        auto it = files_->find(name);
        if (it == files_->end()) return false;
        data = ZelvEngine::AllocateFileBuffer(static_cast<uint32_t>(it->second.size()));
        if (!data) return false;
        if (!it->second.empty()) std::memcpy(data.get(), it->second.data(), it->second.size());
        size = static_cast<uint32_t>(it->second.size());
        return true;
    }
    bool Exists(const ZelvEngine::WString& name) override { return files_->count(name) != 0; }
    const ZelvEngine::WString& Name() const override { return name_; }
    uint32_t Enumerate(const ZelvEngine::WString&, std::vector<ZelvEngine::WString>*,
                       std::vector<ZelvEngine::WString>*) override {
        return 0;
    }

    int loads = 0;

private:
    std::map<ZelvEngine::WString, std::string>* files_;  // not owned; outlives the source
    ZelvEngine::WString name_ = u"System";
    bool open_ = false;
};

// UTF-16LE bytes with a byte-order mark.
inline std::string Utf16LeWithBom(const std::u16string& text) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

}  // namespace ZelvTest
