#pragma once
// Pair kerning from the GPOS table of CFF-flavoured OpenType fonts, which FreeType does not
// apply. Only the subset the text layout needs is read: the script, feature and lookup lists,
// and pair-adjustment lookups (type 2) with their coverage and class-definition tables.
//
// Every read is checked against the file's length. A damaged or unsupported table leaves the
// font without a chosen lookup: GetPairAdjustment then finds nothing, and nothing is read
// outside the given bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZelvEngine {

// One positioning value record; fields absent from the record's format are 0.
struct SOtfValueRecord {
    int16_t xPlacement = 0;
    int16_t yPlacement = 0;
    int16_t xAdvance = 0;
    int16_t yAdvance = 0;
};

namespace SOtfLookupList {

class CCoverageTable {
public:
    virtual ~CCoverageTable() = default;
    virtual uint32_t GlyphCount() const = 0;
    // The glyph at a coverage index; false when the index is out of range.
    virtual bool GlyphAt(uint32_t index, uint16_t& glyph) const = 0;
    virtual bool Contains(uint16_t glyph) const = 0;
};

class CClassDefTable {
public:
    virtual ~CClassDefTable() = default;
    virtual uint16_t ClassOf(uint16_t glyph) const = 0;
};

class CPairPosSubTable {
public:
    virtual ~CPairPosSubTable() = default;
    // True when the subtable holds the pair; v1 and v2 are its values for the two glyphs.
    virtual bool GetAdjustment(uint16_t first, uint16_t second, SOtfValueRecord& v1,
                               SOtfValueRecord& v2) const = 0;
};

struct Lookup {
    uint16_t type = 0;
    uint16_t flag = 0;
    std::vector<uint32_t> subtablePositions;  // from the lookup's start
    std::vector<uint16_t> subtableFormats;
    std::vector<std::unique_ptr<CPairPosSubTable>> subtables;  // type 2, formats 1 and 2 only
};

}  // namespace SOtfLookupList

struct SOtfLangSys {
    uint16_t requiredFeatureIndex = 0xFFFF;
    std::vector<uint16_t> featureIndexes;
};

struct SOtfScriptRecord {
    uint32_t tag = 0;
    bool hasDefaultLangSys = false;
    SOtfLangSys defaultLangSys;
    std::vector<std::pair<uint32_t, SOtfLangSys>> langSysRecords;
};

struct SOtfFeatureRecord {
    uint32_t tag = 0;
    std::vector<uint16_t> lookupIndexes;
};

class COtfGpos {
public:
    virtual ~COtfGpos() = default;
    // The values of the first subtable of the chosen lookup that holds the pair, into v1 and
    // v2 (left as they are when it does not count); later subtables are not asked, so a listed
    // pair overrides the class kerning of a later subtable, even with zero values. A pair
    // counts only when one of its records has a non-zero y placement, x advance or y advance.
    // False when it does not count, when no subtable holds it, or when there is no chosen
    // pair-adjustment lookup.
    virtual bool GetPairAdjustment(uint32_t first, uint32_t second, SOtfValueRecord& v1,
                                   SOtfValueRecord& v2) const;

    bool HasChosenLookup() const { return chosen_ != nullptr; }

    // Reads the GPOS table found at [offset, offset + length) of the file's bytes and chooses
    // the kerning lookup. False (and no chosen lookup) when any part of it does not read.
    bool Read(const uint8_t* data, size_t size, uint32_t offset, uint32_t length);

private:
    bool ChooseLookup();

    std::vector<SOtfScriptRecord> scripts_;
    std::vector<SOtfFeatureRecord> features_;
    std::vector<SOtfLookupList::Lookup> lookups_;
    const SOtfLookupList::Lookup* chosen_ = nullptr;  // points into lookups_
};

class IOtfFont {
public:
    virtual ~IOtfFont() = default;
    virtual const COtfGpos* GetGpos() const = 0;
};

class COtfHeader : public IOtfFont {
public:
    struct TableRecord {
        uint32_t tag = 0, checksum = 0, offset = 0, length = 0;
    };

    const COtfGpos* GetGpos() const override { return &gpos_; }

    uint32_t sfntVersion = 0;
    uint16_t numTables = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
    std::vector<TableRecord> tables;

private:
    friend std::unique_ptr<COtfHeader> ParseOtfFont(const uint8_t* data, size_t length);
    COtfGpos gpos_;
};

// Reads the header of an OpenType font file ("OTTO") and its GPOS table. Never null: a file of
// another kind, or without a readable GPOS table, gives a header without a chosen lookup.
std::unique_ptr<COtfHeader> ParseOtfFont(const uint8_t* data, size_t length);

}  // namespace ZelvEngine
