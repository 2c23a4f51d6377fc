// Scheduling a timer when memory runs out: the add happens in full or std::bad_alloc passes
// out of CFRunLoopAddTimer, with the timer as it was. Its own program: it replaces operator
// new to fail the allocation of its choosing.
#include <CoreFoundation/CoreFoundation.h>

#include <ReplacedAllocation.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

CFStringRef MakeString(const std::string& text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

// Fails the first, then the second, ... allocation of each add until one goes through.
// The add needs memory for a new mode, for heap room, and (in its third mode and beyond)
// for the timer's slots.
TEST(RunLoopOutOfMemoryTest, EveryFailedAddThrowsAndLeavesTheTimerAsItWas) {
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    for (int i = 0; i < 3; ++i) {
        CFStringRef name = MakeString("Common" + std::to_string(i));
        CFRunLoopAddCommonMode(loop, name);
        CFRelease(name);
    }
    struct Case {
        const char* what;
        CFStringRef mode;
        /// Modes to check, besides `mode`.
        CFStringRef also;
    };
    CFStringRef fresh = MakeString("Fresh");
    const Case cases[] = {
        {"a mode made by the add", fresh, nullptr},
        {"the common modes, beyond the slots kept inside the timer", kCFRunLoopCommonModes,
         CFSTR("Common2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
            kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 3600.0, 1.0, 0, 0, nullptr, nullptr);
        int failures = 0;
        for (int allowed = 0;; ++allowed) {
            replaced_allocation::allocationsBeforeFailure = allowed;
            bool threw = false;
            try {
                CFRunLoopAddTimer(loop, timer, c.mode);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            replaced_allocation::allocationsBeforeFailure = -1;
            if (!threw)
                break;
            ++failures;
            EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, c.mode));
            EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, kCFRunLoopDefaultMode));
            if (c.also != nullptr)
                EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, c.also));
            EXPECT_EQ(CFGetRetainCount(timer), 1); // the loop let go of it
        }
        EXPECT_GT(failures, 0);
        EXPECT_TRUE(CFRunLoopContainsTimer(loop, timer, c.mode));
        if (c.also != nullptr)
            EXPECT_TRUE(CFRunLoopContainsTimer(loop, timer, c.also));
        EXPECT_EQ(CFGetRetainCount(timer), 2);
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
    }
    CFRelease(fresh);
}

} // namespace
