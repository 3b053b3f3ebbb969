// Arbitrary bytes as a script. The bytes after the first zero byte (which ends the script) are
// the text of the include file "inc.lua"; a few fixed files stand beside it.
#include "engine/script/ScriptPreprocessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    [[maybe_unused]] static const bool once = [] {
        ScriptPreprocessor::DefineSystemMacros(
            "#define _clType(x) local __type = {}; __type._type = #x; __type._parents = {}; __type._methods = {}\n"
            "#define _clParent(x) table.insert(__type._parents, #x)\n"
            "#define _clMember(x) __type._methods\n"
            "#define _clEnd() BuildType(__type); __type = nil\n");
        return true;
    }();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string include = zero == std::string::npos ? std::string() : input.substr(zero + 1);

    ScriptPreprocessor pre([&](const WString& path, std::string& bytes) {
        if (path == u"\\script\\inc.lua")
            bytes = include;
        else if (path == u"\\script\\defs.lua")
            bytes = "#define K(a, #r) {a, r}\n#define V 1\n";
        else if (path == u"\\script\\self.lua")
            bytes = "#include \"self.lua\"\n";
        else
            return false;
        return true;
    });
    // The budget's size is not what is explored here; a small one keeps the runs quick.
    pre.SetExpansionBudget(64 * 1024);
    std::string out;
    pre.ProcessString(input, out);
    return 0;
}
