// The Objective-C runtime allocates bookkeeping for each binary's classes as it registers
// them and never frees it; that is no leak of ours. Its allocations all go through
// objc_malloc (and the runtime lacks frame pointers, so that is all a fast stack shows).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:objc_malloc\n";
}
