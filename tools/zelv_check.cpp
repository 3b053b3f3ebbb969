// Checks a staged content pack and refuses it when any rule is broken (see ContentChecker.h).
//
//   zelv_check STAGE [REQUIRED.xml]

#include "tools/lib/ContentChecker.h"
#include "tools/lib/ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zelv_check STAGE [REQUIRED.xml]\n");
        return 1;
    }
    std::string required;
    if (argc == 3 && !content::ReadText(argv[2], required)) {
        std::fprintf(stderr, "zelv_check: %s: cannot be read\n", argv[2]);
        return 1;
    }
    const auto findings = content::CheckPack(argv[1], {"particles", "main_menu", "main", "other"}, required);
    for (const content::Finding& f : findings) std::fprintf(stderr, "zelv_check: %s\n", f.Text().c_str());
    return findings.empty() ? 0 : 1;
}
