/*
 * Checks a particle file's lifetimes, sizes, colours, key durations and record counts one after
 * the other and returns the text of the first rule broken, or an empty string when none is. It
 * changes nothing, so the caller decides what a problem means.
 */
#include "tools/lib/FgpSource.h"

#include <algorithm>

namespace content {

std::string FgpProblem(const QZ::HGENS::FgpFile& f, bool emitsForever) {
    const QZ::HGENS::FgpParams& p = f.params;
    // Written as a negation so that a NaN lifeBase, for which the comparison is false, is refused
    // along with zero and negative ones.
    if (!(p.lifeBase > 0) || p.lifeBase > p.lifeOther) return "lifetimes need 0 < lifeBase <= lifeOther";
    if (p.sizeBase > p.sizeOther || p.sizeEnd < 0) return "sizes need sizeBase <= sizeOther and sizeEnd >= 0";
    for (float c :
         {p.startRed, p.startGreen, p.startBlue, p.startAlpha, p.endRed, p.endGreen, p.endBlue, p.endAlpha})
        if (c < 0 || c > 255) return "colours lie in 0..255";
    if (p.shape == 3 && f.emitters.empty()) return "a segment emitter needs segments";
    // Key 0 is never used; the others move the velocity by sqrt(dt / duration).
    for (size_t i = 1; i < f.keys.size(); ++i)
        if (f.keys[i].duration < 1.0f / 60.0f) return "velocity keys last 1/60 s or more";
    if (emitsForever && std::max(p.lifeBase, p.lifeOther) > 1.0f)
        return "a file emitted for ever needs lifetimes of 1 s or less";
    for (const auto* list : {&f.emitters, &f.deflectors})
        if (list->size() > size_t(QZ::HGENS::kFgpMaxRecords)) return "more than 40 records in a list";
    if (f.keys.size() > size_t(QZ::HGENS::kFgpMaxRecords)) return "more than 40 records in a list";
    return {};
}

}  // namespace content
