// Opens the input as an archive and reads every member: damaged archives must fail cleanly,
// without crashes, hangs or allocations beyond what the input can justify.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/ZipSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ZelvEngine;
    FSCompressedSource zip(std::vector<uint8_t>(data, data + size), u"System");
    if (!zip.Open()) return 0;
    for (const WString& key : zip.MemberKeys()) {
        FileBuffer buffer;
        uint32_t length = 0;
        if (zip.Load(key, buffer, length) && length > 0) {
            // Touch both ends so a short buffer shows up under the sanitizer.
            [[maybe_unused]] volatile uint8_t sink = buffer[0];
            sink = buffer[length - 1];
        }
        zip.Exists(key);
    }
    std::vector<WString> files, folders;
    zip.Enumerate(u"*", &files, &folders);
    zip.Enumerate(u"fonts/*", &files, &folders);
    zip.Enumerate(u"*?*/*", &files, nullptr);
    return 0;
}
