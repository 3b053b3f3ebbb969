// Veils the game lays over a part of a screen: each covers that part's pictures and stops at
// their edge.

#include "tools/lib/CheckerRules.h"

#include <algorithm>

namespace content::checker {

// required.xml names each veil with the part it is made in, at that part's origin
// (<Veil over="Screen.Panel.Part">veil</Veil>): the pictures the veil shows cover every
// point the part's own pictures cover, and reach past them by no more than an eighth of the
// part's size on any side (a full-screen veil made inside a small part cuts through its
// neighbours and leaves the part's other side clear).
void CheckVeils(Pack& pack, const TiXmlElement& required) {
    for (const TiXmlElement* e = required.FirstChildElement("Veil"); e; e = e->NextSiblingElement("Veil")) {
        const std::string veil = e->GetText() ? e->GetText() : "", over = Attr(*e, "over");
        const std::string part = pack.DefinitionAt(over);
        const Definition* defined = pack.Find(veil);
        if (part.empty() || !defined) {
            pack.Fail()(
                "required.xml", "veil",
                "\"" + veil + "\" over \"" + over + "\": " +
                    (part.empty() ? "the part is no definition's track" : "no library defines the veil"));
            continue;
        }
        const Box covered = pack.ExtentOf(part), shown = pack.ExtentOf(veil);
        if (covered.empty) continue;
        const float slackX = std::max(1.0f, (covered.right - covered.left) / 8.0f);
        const float slackY = std::max(1.0f, (covered.bottom - covered.top) / 8.0f);
        const bool covers = !shown.empty && shown.left <= covered.left + 1 && shown.top <= covered.top + 1 &&
                            shown.right >= covered.right - 1 && shown.bottom >= covered.bottom - 1;
        const bool stops = !shown.empty && shown.left >= covered.left - slackX &&
                           shown.top >= covered.top - slackY && shown.right <= covered.right + slackX &&
                           shown.bottom <= covered.bottom + slackY;
        if (covers && stops) continue;
        pack.Fail()(defined->file, "veil",
                    "\"" + veil + "\", made at the origin of \"" + over + "\" (\"" + part + "\"), covers " +
                        shown.Text() + ", the part's pictures " + covered.Text() + ": it " +
                        (covers ? "reaches past them" : "leaves part of them clear"));
    }
}

}  // namespace content::checker
