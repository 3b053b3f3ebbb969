#pragma once
// Name handling shared by the content sources: letter-case folding of content names, wildcard
// matching, and resolving a content name against a real folder without regard to case (Linux
// file systems are case-sensitive, the content's names are not).

#include <string>

#include "engine/core/EngineString.h"

namespace ZelvEngine {

// A-Z to a-z; every other unit unchanged.
inline WChar FoldAscii(WChar c) { return (c >= u'A' && c <= u'Z') ? WChar(c + (u'a' - u'A')) : c; }
WString LowerAscii(WStringView text);

// Archive key form of a requested name: A-Z lower-cased, "\" turned into "/", then each "//"
// (left to right, without overlap) turned into "/".
WString NormaliseArchiveName(WStringView name);

// "*" matches any run of units ("/" included), "?" exactly one; other units compare without
// regard to A-Z case. An empty pattern matches every name. Linear in time per backtrack point,
// so hostile patterns cannot make it hang.
bool WildcardMatch(WStringView pattern, WStringView name);

// Resolves `relative` (components split at "\" or "/", empty and "." components skipped) under
// the folder `root` (UTF-8, "" for the working folder), taking each component as it is when it
// exists and otherwise the first entry of its folder that equals it without regard to A-Z case.
// A ".." component goes to the parent folder, but a name may climb at most `maxClimb` folders
// above `root` (kUnlimitedClimb: any number). False when some component is not there or the
// name climbs too far.
constexpr int kUnlimitedClimb = -1;
bool ResolvePathNoCase(const std::string& root, WStringView relative, int maxClimb, std::string& resolved);

// A configured location (an archive or a loose folder): absolute when it starts with "/" or
// "\", otherwise under the working folder; ".." allowed.
bool ResolveLocationNoCase(WStringView location, std::string& resolved);

}  // namespace ZelvEngine
