#include "engine/text/OtfKerning.h"

#include <algorithm>

namespace ZelvEngine {

namespace {

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// Big-endian reader over one byte range. Any read past the range clears ok() for good and
// yields 0, so a parse can run on and check once.
class OtfReader {
public:
    OtfReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t Position() const { return pos_; }
    void Seek(size_t pos) {
        if (pos > size_) ok_ = false;
        pos_ = pos;
    }
    size_t Remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    void Fail() { ok_ = false; }

    uint16_t U16() {
        if (!ok_ || Remaining() < 2) return Fail(), 0;
        uint16_t v = uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32() {
        uint32_t hi = U16();
        return (hi << 16) | U16();
    }
    // Whether count records of recordSize bytes can still follow (bounds what a count taken
    // from the file may make us allocate). Tables may share data through their offsets, so the
    // records of the whole parse are also held to one budget: a small file cannot make us read
    // the same bytes without end.
    bool Fits(size_t count, size_t recordSize) {
        if (recordSize != 0 && count > Remaining() / recordSize) ok_ = false;
        if (count > budget_) ok_ = false;
        if (ok_) budget_ -= count;
        return ok_;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t budget_ = size_t(1) << 22;
    bool ok_ = true;
};

size_t ValueRecordSize(uint16_t format) {
    size_t n = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (format & (1u << bit)) n += 2;
    return n;
}

SOtfValueRecord ReadValueRecord(OtfReader& r, uint16_t format) {
    SOtfValueRecord v;
    if (format & 0x1) v.xPlacement = r.S16();
    if (format & 0x2) v.yPlacement = r.S16();
    if (format & 0x4) v.xAdvance = r.S16();
    if (format & 0x8) v.yAdvance = r.S16();
    for (uint16_t bit = 0x10; bit <= 0x80; bit <<= 1)
        if (format & bit) r.U16();  // device table offsets: not used
    return v;
}

bool Counts(const SOtfValueRecord& v) { return v.yPlacement != 0 || v.xAdvance != 0 || v.yAdvance != 0; }

using namespace SOtfLookupList;

// The format-1 or format-2 table at `at`; any other format, or a table that does not read,
// fails the reader.
template <class Table, class Format1, class Format2, class... Args>
std::unique_ptr<Table> ReadByFormat(OtfReader& r, size_t at, Args... args) {
    r.Seek(at);
    uint16_t format = r.U16();
    r.Seek(at);
    if (!r.ok()) return nullptr;
    if (format == 1) {
        auto t = std::make_unique<Format1>();
        if (t->Read(r, args...)) return t;
    } else if (format == 2) {
        auto t = std::make_unique<Format2>();
        if (t->Read(r, args...)) return t;
    }
    r.Fail();
    return nullptr;
}

// A count and that many records of recordSize bytes, each read by read.
template <class Record, class Read>
bool ReadCounted(OtfReader& r, size_t recordSize, std::vector<Record>& records, Read read) {
    uint16_t count = r.U16();
    if (!r.Fits(count, recordSize)) return false;
    records.resize(count);
    for (auto& rec : records) read(rec);
    return r.ok();
}

// A count and that many 16-bit values, as glyph, index and offset lists store them.
template <class Value>
bool ReadU16List(OtfReader& r, std::vector<Value>& values) {
    return ReadCounted(r, 2, values, [&](Value& v) { v = r.U16(); });
}

// A count and that many records of a tag and a 16-bit offset, as script, language and
// feature lists store them.
bool ReadTaggedOffsets(OtfReader& r, std::vector<std::pair<uint32_t, uint16_t>>& records) {
    return ReadCounted(r, 6, records, [&](std::pair<uint32_t, uint16_t>& rec) {
        rec.first = r.U32();
        rec.second = r.U16();
    });
}

// A run of glyphs start..end with a value of its own, as coverage and class tables of format
// 2 store them.
struct GlyphRange {
    uint16_t start = 0, end = 0, value = 0;
};

// A format-2 table's format word, count and ranges.
bool ReadGlyphRanges(OtfReader& r, std::vector<GlyphRange>& ranges) {
    r.U16();  // format
    return ReadCounted(r, 6, ranges, [&](GlyphRange& g) {
        g.start = r.U16();
        g.end = r.U16();
        g.value = r.U16();
    });
}

class CCoverageTableFormat1 : public CCoverageTable {
public:
    bool Read(OtfReader& r) {
        r.U16();  // format
        return ReadU16List(r, glyphs_);
    }
    uint32_t GlyphCount() const override { return uint32_t(glyphs_.size()); }
    bool GlyphAt(uint32_t index, uint16_t& glyph) const override {
        if (index >= glyphs_.size()) return false;
        glyph = glyphs_[index];
        return true;
    }
    bool Contains(uint16_t glyph) const override {
        return std::find(glyphs_.begin(), glyphs_.end(), glyph) != glyphs_.end();
    }

private:
    std::vector<uint16_t> glyphs_;
};

class CCoverageTableFormat2 : public CCoverageTable {
public:
    bool Read(OtfReader& r) {
        if (!ReadGlyphRanges(r, ranges_)) return false;
        for (const auto& g : ranges_)
            if (g.end < g.start) return r.Fail(), false;
        return true;
    }
    uint32_t GlyphCount() const override {
        uint32_t n = 0;
        for (const auto& g : ranges_) n += uint32_t(g.end - g.start + 1);
        return n;
    }
    bool GlyphAt(uint32_t index, uint16_t& glyph) const override {
        for (size_t i = 0; i < ranges_.size(); ++i) {
            const GlyphRange& g = ranges_[i];
            bool last = i + 1 == ranges_.size();
            if (g.value <= index && (last || index < ranges_[i + 1].value)) {
                uint32_t v = uint32_t(g.start) + index - g.value;
                if (v > g.end) return false;  // beyond the range: not a covered glyph
                glyph = uint16_t(v);
                return true;
            }
        }
        return false;
    }
    bool Contains(uint16_t glyph) const override {
        for (const auto& g : ranges_)
            if (g.start <= glyph && glyph <= g.end) return true;
        return false;
    }

private:
    std::vector<GlyphRange> ranges_;  // value: the coverage index of start
};

std::unique_ptr<CCoverageTable> ReadCoverage(OtfReader& r, size_t at) {
    return ReadByFormat<CCoverageTable, CCoverageTableFormat1, CCoverageTableFormat2>(r, at);
}

class CClassDefTableFormat1 : public CClassDefTable {
public:
    bool Read(OtfReader& r, uint16_t classCount) {
        r.U16();  // format
        start_ = r.U16();
        if (!ReadU16List(r, classes_)) return false;
        for (uint16_t c : classes_)
            if (c >= classCount) return r.Fail(), false;
        return true;
    }
    uint16_t ClassOf(uint16_t glyph) const override {
        if (glyph < start_ || glyph - start_ >= int32_t(classes_.size())) return 0;
        return classes_[glyph - start_];
    }

private:
    uint16_t start_ = 0;
    std::vector<uint16_t> classes_;
};

class CClassDefTableFormat2 : public CClassDefTable {
public:
    bool Read(OtfReader& r, uint16_t classCount) {
        if (!ReadGlyphRanges(r, ranges_)) return false;
        for (const auto& g : ranges_)
            if (g.value >= classCount) return r.Fail(), false;
        return true;
    }
    uint16_t ClassOf(uint16_t glyph) const override {
        for (const auto& g : ranges_)
            if (g.start <= glyph && glyph <= g.end) return g.value;
        return 0;
    }

private:
    std::vector<GlyphRange> ranges_;  // value: the class of the range
};

std::unique_ptr<CClassDefTable> ReadClassDef(OtfReader& r, size_t at, uint16_t classCount) {
    return ReadByFormat<CClassDefTable, CClassDefTableFormat1, CClassDefTableFormat2>(r, at, classCount);
}

class CPairPosSubTableFormat1 : public CPairPosSubTable {
public:
    bool Read(OtfReader& r, size_t at) {
        r.Seek(at);
        r.U16();  // format
        uint16_t coverageOffset = r.U16();
        uint16_t vf1 = r.U16(), vf2 = r.U16();
        uint16_t setCount = r.U16();
        if (!r.Fits(setCount, 2)) return false;
        std::vector<uint16_t> setOffsets(setCount);
        for (auto& o : setOffsets) o = r.U16();
        if (!r.ok()) return false;
        // The coverage gives each pair set its first glyph; it is not needed afterwards.
        std::unique_ptr<CCoverageTable> coverage = ReadCoverage(r, at + coverageOffset);
        if (!coverage) return false;
        const size_t recordSize = 2 + ValueRecordSize(vf1) + ValueRecordSize(vf2);
        for (uint32_t i = 0; i < setCount; ++i) {
            uint16_t first = 0;
            if (!coverage->GlyphAt(i, first)) return r.Fail(), false;
            r.Seek(at + setOffsets[i]);
            uint16_t count = r.U16();
            if (!r.Fits(count, recordSize)) return false;
            for (uint32_t k = 0; k < count; ++k) {
                uint16_t second = r.U16();
                SOtfValueRecord v1 = ReadValueRecord(r, vf1);
                SOtfValueRecord v2 = ReadValueRecord(r, vf2);
                pairs_[(uint32_t(first) << 16) | second] = {v1, v2};
            }
            if (!r.ok()) return false;
        }
        return r.ok();
    }
    bool GetAdjustment(uint16_t first, uint16_t second, SOtfValueRecord& v1,
                       SOtfValueRecord& v2) const override {
        auto it = pairs_.find((uint32_t(first) << 16) | second);
        if (it == pairs_.end()) return false;
        v1 = it->second.first;
        v2 = it->second.second;
        return true;
    }

private:
    std::map<uint32_t, std::pair<SOtfValueRecord, SOtfValueRecord>> pairs_;
};

class CPairPosSubTableFormat2 : public CPairPosSubTable {
public:
    bool Read(OtfReader& r, size_t at) {
        r.Seek(at);
        r.U16();  // format
        uint16_t coverageOffset = r.U16();
        uint16_t vf1 = r.U16(), vf2 = r.U16();
        uint16_t classDef1Offset = r.U16(), classDef2Offset = r.U16();
        class1Count_ = r.U16();
        class2Count_ = r.U16();
        if (!r.ok()) return false;
        const size_t records = size_t(class1Count_) * class2Count_;
        const size_t recordSize = ValueRecordSize(vf1) + ValueRecordSize(vf2);
        // Records with no fields are all zero and so never found: nothing to keep.
        if (recordSize != 0) {
            if (!r.Fits(records, recordSize)) return false;
            matrix_.resize(records);
            for (auto& m : matrix_) {
                m.first = ReadValueRecord(r, vf1);
                m.second = ReadValueRecord(r, vf2);
            }
            if (!r.ok()) return false;
        }
        coverage_ = ReadCoverage(r, at + coverageOffset);
        classDef1_ = ReadClassDef(r, at + classDef1Offset, class1Count_);
        classDef2_ = ReadClassDef(r, at + classDef2Offset, class2Count_);
        return r.ok() && coverage_ && classDef1_ && classDef2_;
    }
    bool GetAdjustment(uint16_t first, uint16_t second, SOtfValueRecord& v1,
                       SOtfValueRecord& v2) const override {
        if (matrix_.empty() || !coverage_->Contains(first)) return false;
        uint16_t c1 = classDef1_->ClassOf(first);
        uint16_t c2 = classDef2_->ClassOf(second);
        if (c1 >= class1Count_ || c2 >= class2Count_) return false;
        const auto& m = matrix_[size_t(c1) * class2Count_ + c2];
        v1 = m.first;
        v2 = m.second;
        return true;
    }

private:
    uint16_t class1Count_ = 0, class2Count_ = 0;
    std::unique_ptr<CCoverageTable> coverage_;
    std::unique_ptr<CClassDefTable> classDef1_, classDef2_;
    std::vector<std::pair<SOtfValueRecord, SOtfValueRecord>> matrix_;
};

bool ReadLangSys(OtfReader& r, size_t at, SOtfLangSys& ls) {
    r.Seek(at);
    r.U16();  // lookup order: reserved
    ls.requiredFeatureIndex = r.U16();
    return ReadU16List(r, ls.featureIndexes);
}

bool ReadScriptList(OtfReader& r, size_t at, std::vector<SOtfScriptRecord>& scripts) {
    r.Seek(at);
    std::vector<std::pair<uint32_t, uint16_t>> records;
    if (!ReadTaggedOffsets(r, records)) return false;
    scripts.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SOtfScriptRecord& s = scripts[i];
        s.tag = records[i].first;
        const size_t table = at + records[i].second;
        r.Seek(table);
        uint16_t defaultOffset = r.U16();
        std::vector<std::pair<uint32_t, uint16_t>> langs;
        if (!ReadTaggedOffsets(r, langs)) return false;
        if (defaultOffset != 0) {
            s.hasDefaultLangSys = true;
            if (!ReadLangSys(r, table + defaultOffset, s.defaultLangSys)) return false;
        }
        for (const auto& l : langs) {
            SOtfLangSys ls;
            if (!ReadLangSys(r, table + l.second, ls)) return false;
            s.langSysRecords.emplace_back(l.first, std::move(ls));
        }
    }
    return r.ok();
}

bool ReadFeatureList(OtfReader& r, size_t at, std::vector<SOtfFeatureRecord>& features) {
    r.Seek(at);
    std::vector<std::pair<uint32_t, uint16_t>> records;
    if (!ReadTaggedOffsets(r, records)) return false;
    features.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        features[i].tag = records[i].first;
        r.Seek(at + records[i].second);
        r.U16();  // feature parameters: not used
        if (!ReadU16List(r, features[i].lookupIndexes)) return false;
    }
    return true;
}

bool ReadLookupList(OtfReader& r, size_t at, std::vector<Lookup>& lookups) {
    r.Seek(at);
    std::vector<uint16_t> offsets;
    if (!ReadU16List(r, offsets)) return false;
    lookups.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        Lookup& lookup = lookups[i];
        const size_t start = at + offsets[i];
        r.Seek(start);
        lookup.type = r.U16();
        lookup.flag = r.U16();
        if (!ReadU16List(r, lookup.subtablePositions)) return false;
        const size_t subCount = lookup.subtablePositions.size();
        for (uint32_t pos : lookup.subtablePositions) {
            r.Seek(start + pos);
            lookup.subtableFormats.push_back(r.U16());
        }
        if (!r.ok()) return false;
        if (lookup.type != 2) continue;
        for (size_t k = 0; k < subCount; ++k) {
            const size_t sub = start + lookup.subtablePositions[k];
            if (lookup.subtableFormats[k] == 1) {
                auto t = std::make_unique<CPairPosSubTableFormat1>();
                if (!t->Read(r, sub)) return false;
                lookup.subtables.push_back(std::move(t));
            } else if (lookup.subtableFormats[k] == 2) {
                auto t = std::make_unique<CPairPosSubTableFormat2>();
                if (!t->Read(r, sub)) return false;
                lookup.subtables.push_back(std::move(t));
            }
        }
    }
    return r.ok();
}

}  // namespace

bool COtfGpos::Read(const uint8_t* data, size_t size, uint32_t offset, uint32_t length) {
    chosen_ = nullptr;
    scripts_.clear();
    features_.clear();
    lookups_.clear();
    if (data == nullptr || offset > size || length > size - offset) return false;
    // The table is read on its own: offsets inside it can reach nothing outside it.
    OtfReader r(data + offset, length);
    r.U32();  // version
    uint16_t scriptList = r.U16();
    uint16_t featureList = r.U16();
    uint16_t lookupList = r.U16();
    if (!r.ok()) return false;
    bool ok = ReadScriptList(r, scriptList, scripts_) && ReadFeatureList(r, featureList, features_) &&
              ReadLookupList(r, lookupList, lookups_) && r.ok();
    if (!ok) {
        scripts_.clear();
        features_.clear();
        lookups_.clear();
        return false;
    }
    return ChooseLookup();
}

bool COtfGpos::ChooseLookup() {
    chosen_ = nullptr;
    if (scripts_.empty()) return false;
    const SOtfScriptRecord* script = &scripts_.front();
    for (const auto& s : scripts_) {
        if (s.tag == Tag('l', 'a', 't', 'n')) {
            script = &s;
            break;
        }
    }
    if (!script->hasDefaultLangSys) return false;
    for (uint16_t index : script->defaultLangSys.featureIndexes) {
        if (index >= features_.size()) return false;
        const SOtfFeatureRecord& feature = features_[index];
        if (feature.tag != Tag('k', 'e', 'r', 'n')) continue;
        if (feature.lookupIndexes.empty()) return false;
        uint16_t lookup = feature.lookupIndexes.front();
        if (lookup >= lookups_.size()) return false;
        chosen_ = &lookups_[lookup];
        return true;
    }
    return false;
}

bool COtfGpos::GetPairAdjustment(uint32_t first, uint32_t second, SOtfValueRecord& v1,
                                 SOtfValueRecord& v2) const {
    if (!chosen_ || chosen_->type != 2 || chosen_->subtablePositions.empty()) return false;
    if (first > 0xFFFF || second > 0xFFFF) return false;
    for (const auto& sub : chosen_->subtables) {
        SOtfValueRecord a, b;
        if (!sub->GetAdjustment(uint16_t(first), uint16_t(second), a, b)) continue;
        if (!Counts(a) && !Counts(b)) return false;
        v1 = a;
        v2 = b;
        return true;
    }
    return false;
}

std::unique_ptr<COtfHeader> ParseOtfFont(const uint8_t* data, size_t length) {
    auto header = std::make_unique<COtfHeader>();
    if (data == nullptr) return header;
    OtfReader r(data, length);
    header->sfntVersion = r.U32();
    if (!r.ok() || header->sfntVersion != Tag('O', 'T', 'T', 'O')) return header;
    header->numTables = r.U16();
    header->searchRange = r.U16();
    header->entrySelector = r.U16();
    header->rangeShift = r.U16();
    if (!r.Fits(header->numTables, 16)) return header;
    header->tables.resize(header->numTables);
    for (auto& t : header->tables) {
        t.tag = r.U32();
        t.checksum = r.U32();
        t.offset = r.U32();
        t.length = r.U32();
    }
    if (!r.ok()) return header;
    for (const auto& t : header->tables) {
        if (t.tag == Tag('G', 'P', 'O', 'S')) {
            header->gpos_.Read(data, length, t.offset, t.length);
            break;
        }
    }
    return header;
}

}  // namespace ZelvEngine
