// The Objective-C runtime keeps the bookkeeping it allocates when it registers a binary's
// classes (this program has one) for the life of the process; that is no leak of ours.
// All of it comes from objc_malloc, and the runtime has no frame pointers to show more.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:objc_malloc\n";
}
