#pragma once

// The one place that includes coroutine support: g++ and newer standard libraries have
// <coroutine>, the older libc++ of the web toolchain only <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace vorlix::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace vorlix::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace vorlix::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace vorlix::coro
#else
#error "No coroutine support in this standard library"
#endif
