#pragma once
// The coroutine support library under one name, engine::co. Standard libraries
// that predate C++20's <coroutine> (libc++ 13, the web toolchain's) offer the
// same types in <experimental/coroutine>, which the compiler also accepts.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace engine::co
#endif
