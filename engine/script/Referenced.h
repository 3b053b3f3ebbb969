#pragma once
// Referenced: the engine's reference-counted base, with weak references through a
// WeakRefBlock that outlives the object while weak references to it remain.
// LuaHandle: a counted weak reference to a script-visible object; it never keeps the object
// alive and resolves to nothing once the object is destroyed.

#include <cstdint>

namespace ZelvEngine {

class Referenced;
class ILuaObject;

// The shared record behind the weak references of one object: the object (null once it is
// destroyed) and the number of LuaHandles that point here. Freed by whichever goes last: the
// object's destructor (no handles left) or the release of the last handle (object gone).
struct WeakRefBlock {
    Referenced* object = nullptr;
    int32_t weakCount = 0;
    ILuaObject* luaObject = nullptr;  // the same object seen as a script object; set by LuaHandle
};

class Referenced {
public:
    Referenced() = default;
    Referenced(const Referenced&) = delete;
    Referenced& operator=(const Referenced&) = delete;

    // When the count is 0, deletes the object and answers true; otherwise false, nothing done.
    virtual bool DeleteIfUnreferenced();
    // Clears the weak block's object (so every handle stops resolving) and frees the block
    // when no handle points to it.
    virtual ~Referenced();

    // Native holders: a count above 0 keeps DeleteIfUnreferenced (and with it a weak script
    // object's collection) from deleting the object. Neither call deletes anything.
    void AddReference() { ++m_refCount; }
    void RemoveReference() { --m_refCount; }
    int32_t GetReferenceCount() const { return m_refCount; }

    // The object's one weak block, made on first use ({this, 0}). Owned as described above.
    WeakRefBlock* GetWeakRefBlock();

private:
    WeakRefBlock* m_weakBlock = nullptr;
    int32_t m_refCount = 0;
};

// A counted weak reference to an ILuaObject. Copying takes another count, destruction or
// Release gives it back. Empty when made from null or from an object that is not Referenced.
class LuaHandle {
public:
    LuaHandle() = default;
    LuaHandle(const LuaHandle& other);
    LuaHandle(LuaHandle&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    LuaHandle& operator=(const LuaHandle& other);
    LuaHandle& operator=(LuaHandle&& other) noexcept;
    ~LuaHandle() { Release(); }

    // A handle to object (empty for null).
    static LuaHandle FromObject(ILuaObject* object);

    // Gives the count back (freeing the block when it was the last handle of a destroyed
    // object) and leaves the handle empty. Nothing for an empty handle.
    void Release();
    // True while the handle points to a live object.
    bool IsValid() const;
    // The live object, or null.
    ILuaObject* Get() const;

private:
    explicit LuaHandle(WeakRefBlock* block);
    WeakRefBlock* m_block = nullptr;
};

namespace lua {
// The object behind the handle, or null when the handle is empty or the object is gone.
inline ILuaObject* GetNativeObject(const LuaHandle& handle) { return handle.Get(); }
}  // namespace lua

}  // namespace ZelvEngine
