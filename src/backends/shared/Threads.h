#pragma once
// Whether this build may start threads of its own. A WebAssembly build without shared
// memory (what ordinary static hosting can serve) has none: the paint workers and the sound
// synthesis then do their work on the calling thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kWorkerThreads = false;
#else
inline constexpr bool kWorkerThreads = true;
#endif
