/*
 * Parts are built from the inside out: pair subtables go into Lookup entries, LookupList wraps
 * those, and Gpos joins the script, feature and lookup lists into one table for OtfFile. Scripts
 * name features, and features name lookups, by position in the vectors passed in, so reordering
 * one list means renumbering the list that points to it. Nothing checks these indices or the
 * sizes.
 */
#pragma once
// Builds small OpenType files with a GPOS table of pair-adjustment lookups, for the kerning
// tests and the kerning fuzzer's seeds. Offsets are filled in as the parts are joined.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZelvTest::otf {

// Growing big-endian buffer; the writers return *this so that fields can be chained in file order.
struct Bytes {
    std::vector<uint8_t> b;
    // Keeps only the low 16 bits, so a count or offset above 65535 wraps. A negative int16_t cast
    // to uint16_t comes out as two's complement: -50 becomes FF CE.
    Bytes& u16(uint32_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Reads exactly four characters, so a shorter tag has to be padded with spaces.
    Bytes& tag(const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
        return *this;
    }
    Bytes& append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    // Overwrites two bytes already written, for offsets known only later; at + 1 must be inside
    // the buffer.
    void set16(size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    }
    size_t size() const { return b.size(); }
};

struct Script {
    const char* tag;
    std::vector<uint16_t> features;  // of the default language system
    // When false, features is ignored and the script table is just four zero bytes.
    bool hasDefault = true;
};
struct Feature {
    const char* tag;
    std::vector<uint16_t> lookups;
};
struct Lookup {
    uint16_t type = 2;
    std::vector<Bytes> subtables;
};

inline Bytes ScriptList(const std::vector<Script>& scripts) {
    Bytes head, tables;
    head.u16(uint32_t(scripts.size()));
    const size_t headSize = 2 + 6 * scripts.size();
    for (const Script& s : scripts) {
        // The offset is taken before the table is appended, so it points at its start. With two
        // scripts the head is 14 bytes; if the first has one feature its table takes 12, giving
        // offsets 14 and 26.
        head.tag(s.tag).u16(uint32_t(headSize + tables.size()));
        Bytes t;
        t.u16(s.hasDefault ? 4 : 0).u16(0);  // default language system right after, no others
        if (s.hasDefault) {
            // 0xFFFF means that no feature is required.
            t.u16(0).u16(0xFFFF).u16(uint32_t(s.features.size()));
            for (uint16_t f : s.features) t.u16(f);
        }
        tables.append(t);
    }
    return head.append(tables);
}

inline Bytes FeatureList(const std::vector<Feature>& features) {
    Bytes head, tables;
    head.u16(uint32_t(features.size()));
    const size_t headSize = 2 + 6 * features.size();
    for (const Feature& f : features) {
        head.tag(f.tag).u16(uint32_t(headSize + tables.size()));
        Bytes t;
        t.u16(0).u16(uint32_t(f.lookups.size()));
        for (uint16_t l : f.lookups) t.u16(l);
        tables.append(t);
    }
    return head.append(tables);
}

inline Bytes LookupList(const std::vector<Lookup>& lookups) {
    Bytes head, tables;
    head.u16(uint32_t(lookups.size()));
    const size_t headSize = 2 + 2 * lookups.size();
    for (const Lookup& l : lookups) {
        head.u16(uint32_t(headSize + tables.size()));
        Bytes t;
        t.u16(l.type).u16(0).u16(uint32_t(l.subtables.size()));
        // Subtable offsets count from the start of this lookup table, not of the list: with two
        // subtables the first is at 6 + 4 = 10.
        size_t at = 6 + 2 * l.subtables.size();
        for (const Bytes& s : l.subtables) {
            t.u16(uint32_t(at));
            at += s.size();
        }
        for (const Bytes& s : l.subtables) t.append(s);
        tables.append(t);
    }
    return head.append(tables);
}

// A glyph's position here is its coverage index, and the format wants the glyphs ascending.
inline Bytes CoverageFormat1(const std::vector<uint16_t>& glyphs) {
    Bytes c;
    c.u16(1).u16(uint32_t(glyphs.size()));
    for (uint16_t g : glyphs) c.u16(g);
    return c;
}

// Pair sets by first glyph (ascending), each a list of (second glyph, x advance of the first).
inline Bytes PairPosFormat1(
    const std::vector<std::pair<uint16_t, std::vector<std::pair<uint16_t, int16_t>>>>& sets,
    uint16_t valueFormat1 = 0x4) {
    // Same order as sets, because the coverage index of a first glyph selects its pair set.
    std::vector<uint16_t> firsts;
    for (const auto& s : sets) firsts.push_back(s.first);
    Bytes head, body;
    const size_t headSize = 10 + 2 * sets.size();
    Bytes coverage = CoverageFormat1(firsts);
    head.u16(1).u16(uint32_t(headSize)).u16(valueFormat1).u16(0).u16(uint32_t(sets.size()));
    body.append(coverage);
    for (const auto& s : sets) {
        head.u16(uint32_t(headSize + body.size()));
        body.u16(uint32_t(s.second.size()));
        for (const auto& p : s.second) {
            body.u16(p.first);
            // Values follow in bit order, placement (0x1) before advance (0x4), both with the same
            // number. Other bits add no data here, so valueFormat1 should hold only these two.
            if (valueFormat1 & 0x1) body.u16(uint16_t(p.second));
            if (valueFormat1 & 0x4) body.u16(uint16_t(p.second));
        }
    }
    return head.append(body);
}

// Format 2 with a Format 1 coverage, a Format 1 class definition for first glyphs and a
// Format 2 one (ranges) for second glyphs; matrix[c1][c2] is the first glyph's x advance.
inline Bytes PairPosFormat2(const std::vector<uint16_t>& coverage, uint16_t classStart,
                            const std::vector<uint16_t>& classes1,
                            const std::vector<std::vector<uint16_t>>& ranges2,  // start,end,class
                            const std::vector<std::vector<int16_t>>& matrix) {
    // The column count comes from the first row, so every row must have that length.
    const uint16_t c1 = uint16_t(matrix.size()), c2 = uint16_t(matrix.empty() ? 0 : matrix[0].size());
    Bytes head;
    // The zeros at bytes 2, 8 and 10 are placeholders for the coverage and class definition
    // offsets, set at the end. A 2 by 2 matrix after this 16-byte header puts the coverage at 24.
    head.u16(2).u16(0).u16(0x4).u16(0).u16(0).u16(0).u16(c1).u16(c2);
    for (const auto& row : matrix)
        for (int16_t v : row) head.u16(uint16_t(v));
    const size_t covAt = head.size();
    head.append(CoverageFormat1(coverage));
    const size_t cd1At = head.size();
    head.u16(1).u16(classStart).u16(uint32_t(classes1.size()));
    for (uint16_t c : classes1) head.u16(c);
    const size_t cd2At = head.size();
    head.u16(2).u16(uint32_t(ranges2.size()));
    for (const auto& r : ranges2) head.u16(r[0]).u16(r[1]).u16(r[2]);
    head.set16(2, uint32_t(covAt));
    head.set16(8, uint32_t(cd1At));
    head.set16(10, uint32_t(cd2At));
    return head;
}

inline Bytes Gpos(const Bytes& scripts, const Bytes& features, const Bytes& lookups) {
    Bytes g;
    // The header is 10 bytes, a 4-byte version and three 2-byte offsets, so the scripts start at
    // 10.
    g.u32(0x00010000)
        .u16(10)
        .u16(uint32_t(10 + scripts.size()))
        .u16(uint32_t(10 + scripts.size() + features.size()));
    return g.append(scripts).append(features).append(lookups);
}

// An "OTTO" file holding only the GPOS table.
inline std::string OtfFile(const Bytes& gpos, const char* sfnt = "OTTO") {
    Bytes f;
    f.tag(sfnt).u16(1).u16(16).u16(0).u16(0);
    // The checksum is left 0; the data starts at 28, after the 12-byte file header and this one
    // 16-byte record.
    f.tag("GPOS").u32(0).u32(28).u32(uint32_t(gpos.size()));
    f.append(gpos);
    return std::string(f.b.begin(), f.b.end());
}

}  // namespace ZelvTest::otf
