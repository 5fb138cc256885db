#pragma once
// The coroutine support library under one name, engine::coro, whichever header the standard
// library has: <coroutine> (g++, newer libc++) or <experimental/coroutine> (the libc++ of the web
// build's clang, which runs C++20 coroutines but ships them only there).
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
