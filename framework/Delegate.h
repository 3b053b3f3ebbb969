#pragma once
// Delegates: reference-counted callbacks that bind an object to one of its member functions,
// and events, ordered lists of delegates fired together.
//
// A delegate keeps its target as a plain pointer and never owns it: whoever owns an event must
// clear it before the targets it calls are destroyed, or bind a scene instance through its
// handle (MakeInstanceDelegate), which stops calling once the instance is gone.

#include "engine/core/HandleTable.h"
#include "framework/RefCount.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace QZ {

// The interface of every delegate: Invoke with the argument types A..., returning R.
template <class R, class... A>
class IDelegateR : public CRefCount {
public:
    using Result = R;

    // Calls the bound member function on the target.
    virtual R Invoke(A... args) = 0;
    // True when the other delegate calls the same member function on the same target.
    virtual bool Equals(THolder<IDelegateR> other) const = 0;
    // The bound object (not owned).
    virtual void* GetTarget() const = 0;
    // The address and size of the stored member-function pointer.
    virtual const void* GetMethod() const = 0;
    virtual uint32_t GetMethodSize() const = 0;
};

using IDelegate0 = IDelegateR<void>;
template <class A>
using IDelegate1 = IDelegateR<void, A>;
template <class A1, class A2>
using IDelegate2 = IDelegateR<void, A1, A2>;
// Fills a handle on demand: how actions find their target when they start.
using IHandleDelegate = IDelegateR<ZelvEngine::Handle_IMovie>;

// The one implementation: a target of class T and a member function of T.
template <class T, class R, class... A>
class CMethodDelegate final : public IDelegateR<R, A...> {
public:
    using Method = R (T::*)(A...);

    CMethodDelegate(T* target, Method method) : m_target(target), m_method(method) {}

    R Invoke(A... args) override { return (m_target->*m_method)(std::forward<A>(args)...); }

    bool Equals(THolder<IDelegateR<R, A...>> other) const override {
        // Only a delegate of the same class can bind the same member function.
        const auto* same = dynamic_cast<const CMethodDelegate*>(other.Get());
        return same && same->m_target == m_target && same->m_method == m_method;
    }
    void* GetTarget() const override { return m_target; }
    const void* GetMethod() const override { return &m_method; }
    uint32_t GetMethodSize() const override { return sizeof(Method); }

private:
    T* m_target;  // not owned
    Method m_method;
};

// A delegate whose target is a scene instance (a screen that opened a popup, ...): beside the
// pointer it keeps the instance's handle and calls nothing once the handle no longer resolves,
// so an owner closed and deleted before the popup answers is never reached. A call that finds
// the target gone returns R{}.
template <class T, class R, class... A>
class CInstanceDelegate final : public IDelegateR<R, A...> {
public:
    using Method = R (T::*)(A...);

    CInstanceDelegate(T* target, const ZelvEngine::Handle_IMovie& handle, Method method)
        : m_target(target), m_handle(handle), m_method(method) {}

    R Invoke(A... args) override {
        if (!m_handle.IsValid()) return R();
        return (m_target->*m_method)(std::forward<A>(args)...);
    }
    bool Equals(THolder<IDelegateR<R, A...>> other) const override {
        const auto* same = dynamic_cast<const CInstanceDelegate*>(other.Get());
        return same && same->m_handle == m_handle && same->m_method == m_method;
    }
    void* GetTarget() const override { return m_handle.IsValid() ? m_target : nullptr; }
    const void* GetMethod() const override { return &m_method; }
    uint32_t GetMethodSize() const override { return sizeof(Method); }

private:
    T* m_target;  // not owned; used only while m_handle resolves
    ZelvEngine::Handle_IMovie m_handle;
    Method m_method;
};

template <class T>
using CMethodDelegate0 = CMethodDelegate<T, void>;
template <class T, class A>
using CMethodDelegate1 = CMethodDelegate<T, void, A>;
template <class T, class A1, class A2>
using CMethodDelegate2 = CMethodDelegate<T, void, A1, A2>;

// A held delegate calling method on target. The member function may belong to a base class
// of the target's class. A null target or method gives the empty holder.
template <class T, class U, class R, class... A>
THolder<IDelegateR<R, A...>> MakeMethodDelegate(T* target, R (U::*method)(A...)) {
    static_assert(std::is_base_of_v<U, T>, "the method must belong to the target's class");
    if (!target || !method) return {};
    return THolder<IDelegateR<R, A...>>(new CMethodDelegate<U, R, A...>(target, method));
}

// A held delegate calling method on a scene instance while the instance lives (see
// CInstanceDelegate). An instance without a handle has nothing to watch: the plain delegate.
template <class T, class U, class R, class... A>
THolder<IDelegateR<R, A...>> MakeInstanceDelegate(T* target, R (U::*method)(A...)) {
    static_assert(std::is_base_of_v<U, T>, "the method must belong to the target's class");
    if (!target || !method) return {};
    const ZelvEngine::Handle_IMovie handle = target->GetHandle();
    if (!handle.IsValid()) return MakeMethodDelegate(target, method);
    return THolder<IDelegateR<R, A...>>(new CInstanceDelegate<U, R, A...>(target, handle, method));
}

template <class T, class U>
THolder<IDelegate0> MakeMethodDelegate0(T* target, void (U::*method)()) {
    return MakeMethodDelegate(target, method);
}
template <class T, class U, class A>
THolder<IDelegate1<A>> MakeMethodDelegate1(T* target, void (U::*method)(A)) {
    return MakeMethodDelegate(target, method);
}
template <class T, class U, class A1, class A2>
THolder<IDelegate2<A1, A2>> MakeMethodDelegate2(T* target, void (U::*method)(A1, A2)) {
    return MakeMethodDelegate(target, method);
}
template <class T, class U>
THolder<IHandleDelegate> MakeHandleDelegate(T* target, ZelvEngine::Handle_IMovie (U::*method)()) {
    return MakeMethodDelegate(target, method);
}

// An ordered list of delegates of one interface.
template <class R, class... A>
class CEvent {
public:
    using Delegate = IDelegateR<R, A...>;

    // Appends the delegate; an empty holder is not added.
    void Add(THolder<Delegate> delegate) {
        if (delegate) m_delegates.push_back(std::move(delegate));
    }
    // Clears the list, then adds the delegate when it is not empty.
    void Set(THolder<Delegate> delegate) {
        m_delegates.clear();
        Add(std::move(delegate));
    }
    // Removes every delegate equal to the given one.
    void Remove(const THolder<Delegate>& delegate) {
        if (!delegate) return;
        std::erase_if(m_delegates, [&](const THolder<Delegate>& d) { return d->Equals(delegate); });
    }
    void Clear() { m_delegates.clear(); }
    bool IsEmpty() const { return m_delegates.empty(); }
    size_t Count() const { return m_delegates.size(); }

    // Invokes every delegate in list order with the same arguments. The list is copied first:
    // a delegate may change or clear this event (or destroy nothing but its own target) while
    // it runs, and the delegates called stay alive until the fire is over.
    // A delegate returning a value: the event's result is the last delegate's, or R{} when the
    // list is empty.
    R Fire(A... args) {
        if constexpr (std::is_void_v<R>) {
            if (m_delegates.empty()) return;
            const std::vector<THolder<Delegate>> snapshot = m_delegates;
            for (const auto& d : snapshot) d->Invoke(args...);
        } else {
            R result{};
            if (m_delegates.empty()) return result;
            const std::vector<THolder<Delegate>> snapshot = m_delegates;
            for (const auto& d : snapshot) result = d->Invoke(args...);
            return result;
        }
    }

private:
    std::vector<THolder<Delegate>> m_delegates;
};

using CEvent0 = CEvent<void>;
template <class A>
using CEvent1 = CEvent<void, A>;
template <class A1, class A2>
using CEvent2 = CEvent<void, A1, A2>;
// Events of one handle, and of a handle and a flag.
using CEvent3 = CEvent<void, ZelvEngine::Handle_IMovie>;
using CEvent4 = CEvent<void, ZelvEngine::Handle_IMovie, bool>;
// Handle-returning event: the last delegate's handle, the empty handle when there is none.
using CHandleEvent = CEvent<ZelvEngine::Handle_IMovie>;

}  // namespace QZ
