#import "CheckInProcess.h"

#include "CheckCatalog.h"
#include "Checks.h"
#include "ExceptionGuard.h"

#include "CrashReport.h"

#include <AUWrapPlatform/ComponentBundle.h>
#include <AUWrapPlatform/ManualClock.h>

#include <cstdio>

namespace {

CheckOutcome runCheck(const CheckInfo& check, const std::string& componentPath) {
    // Registering a bundle twice is harmless, so the unit's own registration below finds it
    // done; a component that cannot be registered stops the checker, not only this check.
    char reason[512] = "";
    if (AUWrapRegisterComponentBundle(componentPath.c_str(), nullptr, reason, sizeof(reason)) !=
        noErr) {
        CheckOutcome outcome =
            CheckOutcome::fail("cannot register component " + componentPath + ": " + reason);
        outcome.unregistered = true;
        return outcome;
    }
    CheckedUnit unit;
    std::string error;
    CheckOutcome outcome;
    auto work = [&] {
        outcome = unit.open(componentPath, error) ? check.run(unit) : CheckOutcome::fail(error);
    };
    if (const std::string raised = runGuarded(work); !raised.empty())
        return CheckOutcome::fail("raised " + raised);
    return outcome;
}

} // namespace

int runCheckInThisProcess(const std::string& name, const std::string& componentPath) {
    const CheckInfo* check = findCheck(name);
    if (check == nullptr) {
        std::fprintf(stderr, "auwrap-host: no check named %s\n", name.c_str());
        return 2;
    }
    // Every check runs on the manual clock: the loop jumps from one due point to the next, so
    // periods are exact and a check takes no longer than its work. Cycles times its work on
    // the steady clock, which the manual clock leaves alone.
    reportCrashesInThisProcess();
    AUWrapManualClockInstall();
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const CheckOutcome outcome = runCheck(*check, componentPath);
    [pool drain];
    const nlohmann::ordered_json line = {{"passed", outcome.passed},
                                         {"cannot_tell", outcome.cannotTell},
                                         {"unregistered", outcome.unregistered},
                                         {"detail", outcome.detail},
                                         {"figures", outcome.figures}};
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    return outcome.passed || outcome.cannotTell ? 0 : 1;
}
