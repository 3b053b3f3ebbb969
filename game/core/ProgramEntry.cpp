// Program entry. Until the game object lands this only records the command line and ends
// cleanly.
#include "engine/core/CommandLine.h"

int main(int argc, char** argv) {
    // The engine reads its option words from a desktop-style command line.
    ZelvEngine::CommandLine::SetRaw(ZelvEngine::CommandLine::BuildRaw(argc, argv));
    return 0;
}
