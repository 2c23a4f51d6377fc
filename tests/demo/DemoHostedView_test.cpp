// The demo through the real view bundle, as a host shows it. A program of its own: it loads
// the view bundle, which the other demo suites must run without.
#include "DemoUnit.h"
#include "HostedView.h"

namespace {

// Out of a window GNUstep queues display work for a view that comes and goes, on a
// Foundation run loop that a headless host never runs: work that would keep every panel.
TEST(DemoHostedViewTest, APanelIsHeldByNothingOnceItsViewIsGoneEvenWithNoLoopRun) {
    DemoUnit unit;
    EXPECT_EQ(referencesLeftOnPanelOfReleasedView(unit.handle()), 0);
}

} // namespace
