/*
 * Uses the standard header where there is one; otherwise defines in namespace std the traits,
 * handles and awaiters the compiler needs for a coroutine. A handle is a bare pointer to the
 * coroutine's frame: copies share that frame, and it is not freed when a handle goes away, only by
 * destroy or by the coroutine running off its end.
 */
#pragma once
// The C++20 coroutine library types. Where the standard library lacks <coroutine> (the web
// build's libc++ 13 has only the compiler's support), the few types our routines use are
// given here over clang's coroutine builtins, under the names the compiler looks up.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <cstddef>
#include <functional>

namespace std {
template <class Result, class... Args>
struct coroutine_traits {
    using promise_type = typename Result::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

template <>
struct coroutine_handle<void> {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(std::nullptr_t) noexcept {}
    static coroutine_handle from_address(void* address) noexcept {
        coroutine_handle h;
        h.frame_ = address;
        return h;
    }
    constexpr void* address() const noexcept { return frame_; }
    constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
    // Ask this only of a suspended coroutine and a handle that is not null; resume and destroy
    // need the same.
    bool done() const { return __builtin_coro_done(frame_); }
    void operator()() const { resume(); }
    void resume() const { __builtin_coro_resume(frame_); }
    void destroy() const { __builtin_coro_destroy(frame_); }

protected:
    void* frame_ = nullptr;
};

template <class Promise>
struct coroutine_handle : coroutine_handle<void> {
    constexpr coroutine_handle() noexcept = default;
    constexpr coroutine_handle(std::nullptr_t) noexcept {}
    static coroutine_handle from_address(void* address) noexcept {
        coroutine_handle h;
        h.frame_ = address;
        return h;
    }
    static coroutine_handle from_promise(Promise& promise) noexcept {
        coroutine_handle h;
        // The last argument picks the direction: true goes from the promise back to its frame,
        // false, in promise(), from frame to promise. Both must pass the promise's own alignment,
        // as its offset in the frame depends on it.
        h.frame_ = __builtin_coro_promise(&promise, alignof(Promise), true);
        return h;
    }
    Promise& promise() const { return *static_cast<Promise*>(__builtin_coro_promise(frame_, alignof(Promise), false)); }
};

inline bool operator==(coroutine_handle<> a, coroutine_handle<> b) noexcept { return a.address() == b.address(); }

struct suspend_always {
    constexpr bool await_ready() const noexcept { return false; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};
struct suspend_never {
    // Being ready at once, it lets the coroutine run on without await_suspend being called.
    constexpr bool await_ready() const noexcept { return true; }
    constexpr void await_suspend(coroutine_handle<>) const noexcept {}
    constexpr void await_resume() const noexcept {}
};
}  // namespace std
#endif
