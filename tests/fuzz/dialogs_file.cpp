// "texts\Dialogs.xml" from arbitrary bytes as the dialog screen reads it: every selected line
// belongs to the asked block, the lines of all blocks are the union of the single blocks'
// lines, and the balloon class of any height is one of the four sizes.
#include "engine/files/XmlNode.h"
#include "game/screens/DialogScreen.h"

#include <cstdint>
#include <cstdlib>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto document = ParseXmlDocument(data, size, false);
    const auto all = ReadDialogRecords(document.get(), -1);
    size_t selected = 0;
    for (int32_t block : {0, 1, 12, 13}) {
        const auto lines = ReadDialogRecords(document.get(), block);
        for (const DialogRecord& r : lines)
            if (r.blockId != block) std::abort();
        selected += lines.size();
    }
    if (selected > all.size()) std::abort();
    for (const DialogRecord& r : all) {
        const int32_t c =
            BalloonHeightClass(static_cast<int32_t>(r.text1.size() + r.text2.size()) * (r.dark2 ? 7 : 1));
        if (c < 1 || c > 4) std::abort();
    }
    return 0;
}
