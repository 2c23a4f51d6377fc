// An add that cannot grow the list. Its own program: it replaces operator new, and it
// needs the list fresh, so that it knows which add has to allocate.
#include <ManualClockTest.h>

#include <GlobalTimer.h>

#include <cstdlib>
#include <new>

namespace {
bool failNextAllocation = false;
}

void* operator new(std::size_t size) {
    if (failNextAllocation) {
        failNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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

struct CountingInstance : PlugBase {
    void onGlobalTimer() override { ++ticks; }
    int ticks = 0;
};

using GlobalTimerOutOfMemoryTest = ManualClockTest;

} // namespace

TEST_F(GlobalTimerOutOfMemoryTest, FailedAddThrowsAndLeavesTheModuleConsistent) {
    CountingInstance a, b, c;
    GlobalTimer_AddInstance(&a); // the list now holds exactly one entry's worth

    failNextAllocation = true;
    EXPECT_THROW(GlobalTimer_AddInstance(&b), std::bad_alloc);
    failNextAllocation = false;

    // The timer was taken down before the append failed; none exists until the next
    // registration change, which then ticks everything that is registered.
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ(a.ticks, 0);

    GlobalTimer_AddInstance(&c);
    runFor(0.005);
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 0);
    EXPECT_EQ(c.ticks, 1);

    GlobalTimer_RemoveInstance(&a);
    GlobalTimer_RemoveInstance(&c);
}
