/*
 * Wraps a callable of any suitable type behind one signature. buffer_ holds either the callable or
 * a pointer to its block, and ops_ points to a static table that knows how to invoke, move and
 * destroy it. The constructor picks the table while the type is known; later operations go through
 * it. A null ops_ is the empty state, in which buffer_ means nothing.
 */
#pragma once
// A move-only callable kept inside the object: delayed calls are made and dropped every few
// frames, and a std::function with two handles in its captures would take them from the heap.
// A callable too big for the buffer goes to kept blocks (engine/core/FramePool), never malloc
// in a steady frame.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/FramePool.h"

namespace engine {

template <class Signature, std::size_t Capacity = 64>
class Callback;

template <class R, class... Args, std::size_t Capacity>
class Callback<R(Args...), Capacity> {
public:
    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}
    // Callback itself is excluded so that this greedy template does not capture moves and
    // attempted copies meant for the constructors below.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<R, D&, Args...>>>
    Callback(F&& f) {
        // These types can be null; wrapping a null one would make operator bool report true for
        // something that cannot be called.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || IsStdFunction<D>::value)
            if (!f) return;  // an empty one stays empty
        if constexpr (Fits<D>()) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            ops_ = &InlineOps<D>::ops;
        } else {
            void* p = detail::FrameAlloc(sizeof(D));
            ::new (p) D(std::forward<F>(f));
            *reinterpret_cast<void**>(buffer_) = p;
            ops_ = &OutOfLineOps<D>::ops;
        }
    }
    Callback(Callback&& o) noexcept { MoveFrom(o); }
    Callback& operator=(Callback&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    // Must not be called while empty, as ops_ is null then. The cast lets a const Callback run a
    // callable that changes its own state.
    R operator()(Args... args) const { return ops_->invoke(const_cast<unsigned char*>(buffer_), std::forward<Args>(args)...); }

private:
    template <class T>
    struct IsStdFunction : std::false_type {};
    template <class S>
    struct IsStdFunction<std::function<S>> : std::true_type {};
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*move)(void* from, void* to) noexcept;  // leaves `from` destroyed
        void (*destroy)(void*) noexcept;
    };
    // Moving an inline callable constructs it anew inside a noexcept function, so its move must
    // not throw. With the default capacity, 64 bytes stay inline and 65 do not.
    template <class D>
    static constexpr bool Fits() {
        return sizeof(D) <= Capacity && alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;
    }
    template <class D>
    struct InlineOps {
        static R Invoke(void* b, Args&&... a) { return (*static_cast<D*>(b))(std::forward<Args>(a)...); }
        static void Move(void* from, void* to) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* b) noexcept { static_cast<D*>(b)->~D(); }
        static constexpr Ops ops{&Invoke, &Move, &Destroy};
    };
    template <class D>
    struct OutOfLineOps {
        static D* Get(void* b) { return static_cast<D*>(*static_cast<void**>(b)); }
        static R Invoke(void* b, Args&&... a) { return (*Get(b))(std::forward<Args>(a)...); }
        // Only the pointer changes hands, so the callable stays where it is and its own move
        // constructor is not needed.
        static void Move(void* from, void* to) noexcept { *static_cast<void**>(to) = *static_cast<void**>(from); }
        static void Destroy(void* b) noexcept {
            D* d = Get(b);
            d->~D();
            detail::FrameFree(d, sizeof(D));
        }
        static constexpr Ops ops{&Invoke, &Move, &Destroy};
    };
    // Expects this object to be empty, since buffer_ is overwritten without destroying anything;
    // assignment therefore calls Reset first. Clearing the source's ops_ stops its destructor from
    // destroying the callable a second time.
    void MoveFrom(Callback& o) noexcept {
        if (!o.ops_) return;
        o.ops_->move(o.buffer_, buffer_);
        ops_ = o.ops_;
        o.ops_ = nullptr;
    }
    void Reset() noexcept {
        if (!ops_) return;
        ops_->destroy(buffer_);
        ops_ = nullptr;
    }

    // Never smaller than a pointer, so that the out-of-line case fits even with a tiny Capacity.
    alignas(std::max_align_t) unsigned char buffer_[Capacity < sizeof(void*) ? sizeof(void*) : Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
