#pragma once
// What the browser build's older C++ library lacks, supplied in one place so the rest of the
// code is written to the current standard. Each piece steps aside where the library has it.
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The older library keeps coroutine support under std::experimental; the compiler finds the
// names through std as well.
#include <experimental/coroutine>
// Its compiler warns at every coroutine that it takes the traits from there; it knows no other.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
