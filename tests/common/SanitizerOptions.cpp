// Run-time settings of the sanitizer build, compiled into the test suite and the fuzz targets, so that every run
// (under CTest or by hand) reports alike. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment still
// override them. Elsewhere this file compiles to nothing.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer)

// Fresh heap memory is filled with a byte that is not zero, so a read that runs past a string's terminator
// carries on into the red zone and is reported (zero-filled memory would end it quietly).
extern "C" __attribute__ ((used, visibility ("default"))) const char* __asan_default_options()
{
    return "malloc_fill_byte=65:max_malloc_fill_size=1048576:detect_leaks=1";
}

extern "C" __attribute__ ((used, visibility ("default"))) const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

 #endif
#endif
