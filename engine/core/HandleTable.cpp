#include "engine/core/HandleTable.h"

#include <algorithm>

namespace ZelvEngine {

Handle_IMovie HandleTable::Add(void* pointer, int32_t kind) {
    if (m_free.empty()) {
        if (m_count + 1 > m_capacity) {
            const int32_t capacity = m_capacity + kGrowStep;
            auto slots = std::make_unique<Slot[]>(static_cast<size_t>(capacity));
            std::copy(m_slots.get(), m_slots.get() + m_count, slots.get());
            m_slots = std::move(slots);
            m_capacity = capacity;
        }
        m_slots[m_count] = Slot{0, nullptr, 0};
        ++m_count;
        m_free.push_back(m_count - 1);
    }
    const int32_t index = m_free.back();
    m_free.pop_back();

    const uint32_t serial = m_serial;
    // 0 marks a free slot, so a wrapped counter skips it.
    if (++m_serial == 0) m_serial = 1;
    m_slots[index] = Slot{serial, pointer, kind};
    return Handle_IMovie{serial, index, this};
}

void HandleTable::Remove(const Handle_IMovie& handle) {
    // A handle of another table can carry a serial and index that happen to be live here.
    if (handle.table != this || !IsValid(handle.index, handle.serial)) return;
    m_slots[handle.index] = Slot{0, nullptr, 0};
    m_free.push_back(handle.index);
}

Handle_IMovie HandleTable::HandleOf(int32_t index) const {
    return Handle_IMovie{m_slots[index].serial, index, const_cast<HandleTable*>(this)};
}

Handle_IMovie HandleTable::Find(const void* pointer) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_slots[i].serial != 0 && m_slots[i].pointer == pointer) return HandleOf(i);
    }
    return Handle_IMovie{};
}

Handle_IMovie HandleTable::FindOfKind(const void* pointer, int32_t kind) const {
    for (int32_t i = 0; i < m_count; ++i) {
        const Slot& slot = m_slots[i];
        if (slot.serial != 0 && slot.kind == kind && slot.pointer == pointer) return HandleOf(i);
    }
    return Handle_IMovie{};
}

}  // namespace ZelvEngine
