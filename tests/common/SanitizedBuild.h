#pragma once

// OSTREL_SANITIZED is defined where a sanitizer brings its own allocator and system call interceptors, which the
// test binary's replacements would clash with.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define OSTREL_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define OSTREL_SANITIZED 1
#endif
