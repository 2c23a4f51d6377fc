// start() when memory runs out: it answers true only for a timer the run loop has, and a
// failure leaves no timer behind, whichever allocation fails. Its own program: it replaces
// operator new to fail one allocation after another.
#include <ManualClockTest.h>

#include <cvstguitimer.h>

#include <cstdlib>
#include <new>

namespace {
// Counts down allocations; the one that reaches zero fails. Negative: none fails.
int allocationsUntilFailure = -1;

void* allocate(std::size_t size) {
    if (allocationsUntilFailure >= 0 && allocationsUntilFailure-- == 0)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace {

using TimerOutOfMemoryTest = ManualClockTest;

TEST_F(TimerOutOfMemoryTest, StartIsTrueOnlyForATimerOnTheLoop) {
    VSTGUI::CBaseObject target;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    // Far more allocations than a start makes: the last rounds fail none of them.
    for (int failing = 0; failing < 64; ++failing) {
        SCOPED_TRACE(failing);
        VSTGUI::CVSTGUITimer timer(&target, 65);
        bool started = false;
        allocationsUntilFailure = failing;
        try {
            started = timer.start();
        } catch (const std::bad_alloc&) {
        }
        allocationsUntilFailure = -1;
        if (started) {
            ASSERT_NE(timer.getPlatformTimer(), nullptr);
            EXPECT_TRUE(
                CFRunLoopContainsTimer(loop, timer.getPlatformTimer(), kCFRunLoopDefaultMode));
        } else {
            EXPECT_EQ(timer.getPlatformTimer(), nullptr);
            EXPECT_TRUE(noTimerLeft());
        }
    }
    EXPECT_TRUE(noTimerLeft());
}

} // namespace
