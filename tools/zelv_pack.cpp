// Packs a content folder into one archive (data.dat, or a library's "<name>.dat").
//
//   zelv_pack FOLDER ARCHIVE

#include "tools/lib/ToolFiles.h"
#include "tools/lib/ZipWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelv_pack FOLDER ARCHIVE\n");
        return 1;
    }
    std::vector<uint8_t> archive;
    std::string error;
    if (!content::PackFolder(argv[1], archive, error)) {
        std::fprintf(stderr, "zelv_pack: %s\n", error.c_str());
        return 1;
    }
    if (!content::WriteBytes(argv[2], archive)) {
        std::fprintf(stderr, "zelv_pack: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
