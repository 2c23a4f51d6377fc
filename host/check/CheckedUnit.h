// One audio unit and its view bundle as a check drives them: the host's own road to the
// views (ViewLoading.h), with the handles a check needs to break the rules a host may break,
// and a look at the timers the bundle keeps on the loop.
#pragma once

#import "ViewLoading.h"

#include "BundleTimers.h"

#include <string>

class CheckedUnit {
public:
    CheckedUnit() = default;
    ~CheckedUnit();
    CheckedUnit(const CheckedUnit&) = delete;
    CheckedUnit& operator=(const CheckedUnit&) = delete;

    /// Registers the component, makes an instance and loads the view bundle it names.
    bool open(const std::string& componentPath, std::string& error);

    /// A new view of the unit, retained for the caller and put into the content view; nil
    /// when the factory gives none (`error` says so).
    NSView* requestView(std::string& error);
    /// Takes the view out of the content view, giving the Foundation loop its pass as a
    /// host's event loop would: nothing but the caller's reference holds it afterwards.
    void takeOut(NSView* view);
    /// takeOut, then the caller's reference released.
    void releaseView(NSView* view);
    /// The instance, or null once disposed of.
    AudioUnit audioUnit() const { return unit; }
    /// The view that stands for the window's content view; owned here.
    NSView* contentView() const { return content; }

    /// Disposes of the instance while whatever views there are live on.
    void disposeUnit();
    /// Another instance of the same component, for checks that run their case twice.
    bool renewUnit(std::string& error);

    /// Runs the calling thread's loop in `mode` for `seconds`; the Foundation loop's work for
    /// that mode is served as it runs.
    void run(CFStringRef mode, CFTimeInterval seconds) const;
    void run(CFTimeInterval seconds) const { run(kCFRunLoopDefaultMode, seconds); }

    std::vector<BundleTimer> bundleTimers() const { return timersOf(binary); }
    const BundleBinary& bundleBinary() const { return binary; }
    /// The longest interval among the bundle's repeating timers now on the loop; `fallback`
    /// when there is none.
    CFTimeInterval longestPeriod(CFTimeInterval fallback) const;

private:
    std::string component;
    AudioUnit unit = nullptr;
    Class factoryClass = Nil;
    BundleBinary binary;
    NSView* content = nil;
};

/// "no timer of the bundle left" or what is left, for checks that end with that question.
bool noBundleTimerLeft(const CheckedUnit& checked, std::string& left);
