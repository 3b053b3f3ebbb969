#pragma once
// Weak handles: a HandleTable of {serial, pointer, kind} slots, and Handle_IMovie, the
// {serial, slot index, table} value that names one slot as it was when the handle was issued.
// Once the object leaves the table every old handle resolves to nothing, and a reused slot
// never answers to an old handle (serials are never reused within a table).

#include "engine/core/EngineString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class HandleTable;
class Instance_Base;
class Instance_Movie;

// The instance kind of a scene instance, read by the typed views of a handle. Distinct from
// the slot kind of the table.
namespace InstanceKind {
constexpr int32_t Movie = 0;
constexpr int32_t Image = 1;
constexpr int32_t Text = 2;
constexpr int32_t Effect = 3;
}  // namespace InstanceKind

// Weak handle to a scene instance; the same value type serves every other table (timers,
// sound channels). A plain value: copied freely, never owning. The empty handle is all zero.
struct Handle_IMovie {
    uint32_t serial = 0;
    int32_t index = 0;
    HandleTable* table = nullptr;  // not owned; a full pointer, never narrowed

    // The object, or null when the handle is empty, stale or its table is null. Scene
    // instances are added to their table as Instance_Base pointers.
    inline Instance_Base* Get() const;
    // False for a null table, else the table's validity test.
    inline bool IsValid() const;

    bool operator==(const Handle_IMovie&) const = default;

    // A copy of this handle when it resolves to an instance of the given instance kind, else
    // the empty handle.
    Handle_IMovie AsKind(int32_t kind) const;
    Handle_IMovie AsMovie() const { return AsKind(InstanceKind::Movie); }
    Handle_IMovie AsImage() const { return AsKind(InstanceKind::Image); }
    Handle_IMovie AsText() const { return AsKind(InstanceKind::Text); }
    Handle_IMovie AsEffect() const { return AsKind(InstanceKind::Effect); }
    // The movie instance the handle names, or null when it is empty, stale or names an
    // instance of another kind (an image, a text, ...).
    Instance_Movie* GetMovie() const;

    // The descendant named by a dotted path ("a.b.c", exact case), or the empty handle when
    // this handle does not resolve to a live movie or nothing matches.
    Handle_IMovie FindChildByPath(const WString& path) const;
    // The same with a null-terminated path; a null path finds nothing.
    Handle_IMovie FindChild(const char16_t* path) const;
};

class HandleTable {
public:
    static constexpr int32_t kGrowStep = 16;
    // Slot kinds used by the owners of tables.
    static constexpr int32_t kKindInstance = 1;
    static constexpr int32_t kKindSoundChannel = 3;

    struct Slot {
        uint32_t serial;  // 0 = free
        void* pointer;    // not owned
        int32_t kind;     // the owner's tag
    };

    HandleTable() = default;
    // Frees the slots; the objects are not touched.
    ~HandleTable() = default;
    // Handles point at their table: a table is never copied or moved.
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Stores pointer and kind in a free slot (the last freed first, else a new one; the slot
    // array grows by kGrowStep) and returns its handle. Never fails; slot pointers are not
    // stable across Add, indices are.
    Handle_IMovie Add(void* pointer, int32_t kind);
    // Frees the slot when the handle is valid and belongs to this table; otherwise nothing.
    void Remove(const Handle_IMovie& handle);

    // True when serial is not 0, index names a slot in use and that slot holds serial.
    bool IsValid(int32_t index, uint32_t serial) const {
        return serial != 0 && static_cast<uint32_t>(index) < static_cast<uint32_t>(m_count) &&
               m_slots[index].serial == serial;
    }
    // The slot's pointer when the pair is valid, else null.
    void* Get(int32_t index, uint32_t serial) const {
        return IsValid(index, serial) ? m_slots[index].pointer : nullptr;
    }

    // The handle of the first live slot, in index order, that holds pointer; empty if none.
    Handle_IMovie Find(const void* pointer) const;
    // The same scan restricted to slots of the given kind.
    Handle_IMovie FindOfKind(const void* pointer, int32_t kind) const;

    int32_t SlotCount() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    size_t FreeSlotCount() const { return m_free.size(); }
    // The serial the next Add issues.
    uint32_t NextSerial() const { return m_serial; }

private:
    Handle_IMovie HandleOf(int32_t index) const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<int32_t> m_free;  // used as a stack
    uint32_t m_serial = 1;
};

inline Instance_Base* Handle_IMovie::Get() const {
    return table ? static_cast<Instance_Base*>(table->Get(index, serial)) : nullptr;
}

inline bool Handle_IMovie::IsValid() const { return table && table->IsValid(index, serial); }

}  // namespace ZelvEngine
