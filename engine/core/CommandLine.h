#pragma once
// The process's command line as the engine reads it: a list of option words, split once on
// first use and kept until the process ends.

#include "engine/core/EngineString.h"

#include <vector>

namespace ZelvEngine {

class CommandLine {
public:
    using Words = std::vector<WString>;

    // The word list, built from the raw command line on the first call. The program path is not
    // in it. The reference stays valid for the life of the process; SetRaw rebuilds it in place.
    static const Words& Instance();

    // True when a word of the list equals word, ignoring ASCII letter case.
    static bool Has(WStringView word);

    // Sets the raw command line (program path first, as the desktop passes it) and rebuilds the
    // word list. The program entry calls it before the engine starts; tests call it at will.
    static void SetRaw(WString raw);
    // The raw command line last given to SetRaw (empty when none was).
    static const WString& Raw();

    // The splitting scan: cut before the first "-lua", words separated by white space outside
    // double quotes, "//" outside quotes ends everything, one leading and one trailing quote
    // trimmed from each word, empty words kept, the first word (the program path) dropped.
    static Words Split(WStringView raw);

    // Case-insensitive (ASCII) search of words, as Has does on the process's list.
    static bool Contains(const Words& words, WStringView word);

    // Rebuilds a desktop-style command line from argv: each argument separated by one blank;
    // an argument that is empty or holds a blank, tab or double quote is wrapped in double
    // quotes, with inner quotes and the backslashes before them escaped by backslashes.
    // With skipProgram the first argument (the program path) is left out, which gives the
    // argument text that the game reads as its level override.
    static WString BuildRaw(int argc, const char* const* argv, bool skipProgram = false);
};

}  // namespace ZelvEngine
