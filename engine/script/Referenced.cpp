#include "engine/script/Referenced.h"

#include "engine/script/LuaObject.h"

namespace ZelvEngine {

// ---- Referenced ----

bool Referenced::DeleteIfUnreferenced() {
    if (m_refCount != 0) return false;
    delete this;
    return true;
}

Referenced::~Referenced() {
    if (!m_weakBlock) return;
    m_weakBlock->object = nullptr;
    m_weakBlock->luaObject = nullptr;
    if (m_weakBlock->weakCount == 0) delete m_weakBlock;
    m_weakBlock = nullptr;
}

WeakRefBlock* Referenced::GetWeakRefBlock() {
    if (!m_weakBlock) {
        m_weakBlock = new WeakRefBlock();
        m_weakBlock->object = this;
    }
    return m_weakBlock;
}

// ---- LuaHandle ----

LuaHandle::LuaHandle(WeakRefBlock* block) : m_block(block) {
    if (m_block) ++m_block->weakCount;
}

LuaHandle::LuaHandle(const LuaHandle& other) : LuaHandle(other.m_block) {}

LuaHandle& LuaHandle::operator=(const LuaHandle& other) {
    if (this != &other) {
        WeakRefBlock* block = other.m_block;
        if (block) ++block->weakCount;
        Release();
        m_block = block;
    }
    return *this;
}

LuaHandle& LuaHandle::operator=(LuaHandle&& other) noexcept {
    if (this != &other) {
        Release();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

LuaHandle LuaHandle::FromObject(ILuaObject* object) {
    Referenced* referenced = object ? object->GetReferenced() : nullptr;
    if (!referenced) return LuaHandle();
    WeakRefBlock* block = referenced->GetWeakRefBlock();
    block->luaObject = object;
    return LuaHandle(block);
}

void LuaHandle::Release() {
    WeakRefBlock* block = m_block;
    if (!block) return;
    m_block = nullptr;
    if (--block->weakCount == 0 && !block->object) delete block;
}

bool LuaHandle::IsValid() const { return m_block && m_block->object; }

ILuaObject* LuaHandle::Get() const { return IsValid() ? m_block->luaObject : nullptr; }

}  // namespace ZelvEngine
