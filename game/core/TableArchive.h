#pragma once
// One description of each binary record, used both to read and to write it: a record's
// Serialize(archive, record) lists its fields in file order, and the reader and the writer
// archives give the fields their encodings, so the two directions cannot drift apart.
//
// Lists carry a plain u32 count, bounded by the bytes left (see QZ::ReadCount); reading a list
// stops after the element at which the stream failed.

#include "engine/core/EngineString.h"
#include "framework/DataStream.h"

#include <cstdint>
#include <string>
#include <vector>

class CTableReader {
public:
    static constexpr bool kReading = true;

    explicit CTableReader(QZ::CInputStream& in) : m_in(in) {}

    void U32(uint32_t& v) { v = QZ::ReadUInt32(m_in); }
    void I32(int32_t& v) { v = static_cast<int32_t>(QZ::ReadUInt32(m_in)); }
    void U16(uint16_t& v) { v = QZ::ReadUInt16(m_in); }
    void F32(float& v) { QZ::ReadFloat(m_in, v); }
    void Bool(bool& v) { v = QZ::ReadBool(m_in); }
    // A reserved byte: present in the file, ignored.
    void Pad() { QZ::ReadByte(m_in); }
    void Str(std::string& v) { QZ::ReadString(m_in, v); }
    void WStr(ZelvEngine::WString& v) { QZ::ReadWString(m_in, v); }

    // A counted list; each element takes at least minBytes in the file.
    template <class T, class F>
    void List(std::vector<T>& list, uint32_t minBytes, F&& element) {
        list.clear();
        const uint32_t count = QZ::ReadCount(m_in, minBytes);
        for (uint32_t i = 0; i < count; ++i) {
            T item{};
            element(*this, item);
            list.push_back(std::move(item));
            if (m_in.IsFailed()) break;
        }
    }
    // A counted list of records that have their own Serialize.
    template <class T>
    void List(std::vector<T>& list);
    void List(std::vector<uint32_t>& list) {
        List(list, 4, [](CTableReader& ar, uint32_t& v) { ar.U32(v); });
    }

    // A counted run of records handed to add one by one (for tables kept as maps).
    template <class T, class Add>
    void Each(Add&& add);

    bool Failed() const { return m_in.IsFailed(); }

private:
    QZ::CInputStream& m_in;
};

class CTableWriter {
public:
    static constexpr bool kReading = false;

    explicit CTableWriter(QZ::COutputStream& out) : m_out(out) {}

    void U32(const uint32_t& v) { QZ::WriteUInt32(m_out, v); }
    void I32(const int32_t& v) { QZ::WriteUInt32(m_out, static_cast<uint32_t>(v)); }
    void U16(const uint16_t& v) { QZ::WriteUInt16(m_out, v); }
    void F32(const float& v) { QZ::WriteFloat(m_out, v); }
    void Bool(const bool& v) { QZ::WriteBool(m_out, v); }
    void Pad() { QZ::WriteByte(m_out, 0); }
    void Str(const std::string& v) { QZ::WriteString(m_out, v); }
    void WStr(const ZelvEngine::WString& v) { QZ::WriteWString(m_out, v); }

    template <class T, class F>
    void List(std::vector<T>& list, uint32_t, F&& element) {
        QZ::WriteUInt32(m_out, static_cast<uint32_t>(list.size()));
        for (T& item : list) element(*this, item);
    }
    template <class T>
    void List(std::vector<T>& list) {
        List(list, 0, [](CTableWriter& ar, T& item) { Serialize(ar, item); });
    }
    void List(std::vector<uint32_t>& list) {
        List(list, 4, [](CTableWriter& ar, uint32_t& v) { ar.U32(v); });
    }

    // Writes the count of the range, then each element.
    template <class Range, class Get>
    void EachOf(Range& range, Get&& get) {
        QZ::WriteUInt32(m_out, static_cast<uint32_t>(range.size()));
        for (auto& entry : range) Serialize(*this, get(entry));
    }

private:
    QZ::COutputStream& m_out;
};

namespace table_archive_detail {

class CCountingOutputStream : public QZ::COutputStream {
public:
    uint32_t Write(const void*, uint32_t n) override {
        m_count += n;
        return n;
    }
    uint32_t m_count = 0;
};

}  // namespace table_archive_detail

// The fewest bytes a record of type T takes in a file: the size of a default record (empty
// lists and strings), found by writing one. Bounds the counts a file may claim.
template <class T>
uint32_t MinimumSize() {
    static const uint32_t size = [] {
        table_archive_detail::CCountingOutputStream counter;
        CTableWriter writer(counter);
        T record{};
        Serialize(writer, record);
        return counter.m_count;
    }();
    return size;
}

template <class T>
void CTableReader::List(std::vector<T>& list) {
    List(list, MinimumSize<T>(), [](CTableReader& ar, T& item) { Serialize(ar, item); });
}

template <class T, class Add>
void CTableReader::Each(Add&& add) {
    {
        const uint32_t minBytes = MinimumSize<T>();
        const uint32_t count = QZ::ReadCount(m_in, minBytes);
        for (uint32_t i = 0; i < count; ++i) {
            T item{};
            Serialize(*this, item);
            add(std::move(item));
            if (m_in.IsFailed()) break;
        }
    }
}

// A map whose key is a field of its value: written as a list of the values, keyed again on
// reading (a key that comes twice keeps the later value).
template <class T, class Ar, class Map, class Key>
void SerializeKeyedMap(Ar& ar, Map& map, Key key) {
    if constexpr (Ar::kReading) {
        map.clear();
        ar.template Each<T>([&](T item) {
            auto k = key(item);
            map.insert_or_assign(std::move(k), std::move(item));
        });
    } else {
        ar.EachOf(map, [](auto& entry) -> T& { return entry.second; });
    }
}

// Reads a whole record from the stream; false when the stream failed on the way.
template <class T>
bool ReadRecord(QZ::CInputStream& in, T& record) {
    CTableReader reader(in);
    Serialize(reader, record);
    return !in.IsFailed();
}

template <class T>
void WriteRecord(QZ::COutputStream& out, const T& record) {
    CTableWriter writer(out);
    // The writer archive only reads the fields it is handed.
    Serialize(writer, const_cast<T&>(record));
}

// The lookups of the tables: the element at an index, or the value under a key; null when
// there is none.
template <class T>
const T* TableAt(const std::vector<T>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[index] : nullptr;
}

template <class Map, class Key>
const typename Map::mapped_type* TableFind(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
