#pragma once
// What the particle system needs of a ".fgp" file to behave as written, checked before the
// content tool writes one.

#include "game/effects/FgpFile.h"

#include <string>

namespace content {

// Empty when the file is sound, else what is wrong. emitsForever: the game emits the file
// without an end, which runs out at once when a particle may live longer than a second.
std::string FgpProblem(const QZ::HGENS::FgpFile& file, bool emitsForever);

}  // namespace content
