#pragma once
// What the platform the game is built for gives, known at build time. The web build (a page in a
// browser, compiled with emscripten) runs on the page's one thread: work that a desktop hands to
// a thread runs there in slices between frames instead, and the frame loop is the page's
// animation frames rather than a loop of its own.
namespace engine::platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kWeb = true;
inline constexpr bool kThreads = false;
#else
inline constexpr bool kWeb = false;
inline constexpr bool kThreads = true;
#endif

}  // namespace engine::platform
