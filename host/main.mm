// auwrap-host: loads an audio unit's Cocoa view the way a desktop host does, shows it for a
// while (without a screen, unless a window or a screenshot is asked for), and reports what
// the editor and the views did.
#import "GNUstepPaths.h"
#import "ViewLoading.h"
#import "window/Screenshot.h"
#import "window/ViewWindow.h"

#include "EditorMonitor.h"
#include "ExceptionGuard.h"
#include "HostOptions.h"
#include "Report.h"
#include "RunObserver.h"
#include "Trace.h"
#include "check/CheckInProcess.h"
#include "check/Checker.h"
#include "window/DisplayLease.h"

#include <AUWrapPlatform/ManualClock.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "auwrap-host: %s\n", message.c_str());
    return 1;
}

std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

Box boxOf(NSRect rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Disposes of the instance on every way out, after the views are gone.
class InstanceScope {
public:
    explicit InstanceScope(AudioUnit& unit) : instance(unit) {}
    ~InstanceScope() {
        if (instance != nullptr)
            AudioComponentInstanceDispose(instance);
        instance = nullptr;
    }
    InstanceScope(const InstanceScope&) = delete;
    InstanceScope& operator=(const InstanceScope&) = delete;

private:
    AudioUnit& instance;
};

// Opened before the views are made, so that the back end's start does not delay their
// first idles.
bool openWindow(ViewWindow& window, const HostOptions& options, const std::string& componentName,
                std::string& error) {
    auto open = [&] { window.open(componentName + " - auwrap-host", options.window); };
    if (const std::string raised = runGuarded(open); !raised.empty()) {
        error = "no display: cannot open a window on " + displayName() + ": " + raised;
        return false;
    }
    return true;
}

// The views made before a request raised are released again.
bool requestViews(Class factoryClass, AudioUnit unit, int count, std::vector<NSView*>& views,
                  std::string& error) {
    bool made = false;
    auto request = [&] { made = makeViews(factoryClass, unit, count, views, error); };
    if (const std::string raised = runGuarded(request); !raised.empty()) {
        releaseViews(views);
        error = "a view request raised " + raised;
        return false;
    }
    return made;
}

// Answers what a run-loop callout raised, if one did; `elapsed` is the run's length from
// after the window was shown.
std::string runViews(const HostOptions& options, ViewWindow& window, Screenshot& screenshot,
                     NSView* contentView, NSView* firstView, CFTimeInterval& elapsed) {
    CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    auto run = [&] {
        // Showing the window draws the views, which runs plug-in code.
        if (options.wantsWindow())
            window.show(contentView, firstView);
        if (options.screenshotAt >= 0)
            screenshot.takeAfter(options.screenshotAt);
        start = CFAbsoluteTimeGetCurrent();
        // With a window, AppKit's event loop, as an application runs; headless, our loop.
        if (options.wantsWindow())
            window.runFor(options.seconds);
        else
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, options.seconds, false);
    };
    const std::string raised = runGuarded(run);
    elapsed = CFAbsoluteTimeGetCurrent() - start;
    return raised;
}

// The frames, and the editor's rectangle, as the run left them: taking the views down gives
// the Foundation loop a pass, which may fire an idle that came due since.
std::optional<Box> readFramesAtEnd(const std::vector<NSView*>& views,
                                   const AUWrapEditorMonitor* monitor, RunReport& report) {
    for (NSView* view : views)
        report.viewFrames.push_back(boxOf([view frame]));
    if (monitor == nullptr)
        return std::nullopt;
    return readEditorCounters(*monitor).editorRect;
}

// Finishes the screenshot, closes the window and releases the views, each step taken even
// when one before it raised. Answers how it failed, or nothing.
std::string takeDownViews(const HostOptions& options, ViewWindow& window, Screenshot& screenshot,
                          NSView* contentView, std::vector<NSView*>& views,
                          std::string& screenshotError) {
    auto capture = [&] {
        if (!options.screenshotPath.empty())
            screenshot.finish(screenshotError);
        window.close();
    };
    const std::string raisedInCapture = runGuarded(capture);
    std::string raisedInClose;
    auto close = [&] { raisedInClose = closeContentView(contentView, views); };
    if (const std::string raised = runGuarded(close); !raised.empty())
        raisedInClose = raised;
    if (!raisedInClose.empty())
        return "closing the views raised " + raisedInClose;
    if (!raisedInCapture.empty())
        return "taking the screenshot raised " + raisedInCapture;
    return {};
}

// The report goes out even when the trace or the screenshot could not be written; the
// status says so after it.
int writeReport(const HostOptions& options, const RunReport& report, TraceWriter* trace,
                const std::string& screenshotError) {
    std::string traceError;
    const bool traced = trace == nullptr || trace->finish(traceError);
    std::cout << (options.json ? reportJsonText(report) : reportText(report));
    std::cout.flush();
    if (!std::cout)
        return fail(std::string("cannot write the report to standard output: ") +
                    std::strerror(errno));
    if (!traced)
        return fail(traceError);
    return screenshotError.empty() ? 0 : fail(screenshotError);
}

int showViews(const HostOptions& options, TraceWriter* trace, ScreenshotFile& screenshotFile) {
    RunReport report;
    report.componentPath = options.componentPath;
    report.views = options.views;
    report.seconds = options.seconds;

    AudioUnit unit = nullptr;
    InstanceScope instanceScope(unit);
    // Made after the instance's scope, so that on every way out it stops watching the
    // instance's monitor before the instance goes.
    RunObserver observer(trace);
    std::string error;
    Class factoryClass = Nil;
    if (!instantiateFirstComponent(options.componentPath, unit, report.componentName, error) ||
        !loadViewFactoryClass(unit, factoryClass, error))
        return fail(error);
    ViewWindow window;
    if (options.wantsWindow() && !openWindow(window, options, report.componentName, error))
        return fail(error);
    Screenshot screenshot(window, screenshotFile);

    AUWrapEditorMonitor* monitor = findEditorMonitor(unit);
    observer.start(monitor);
    std::vector<NSView*> views;
    if (!requestViews(factoryClass, unit, options.views, views, error))
        return fail(error);
    NSView* contentView = showInContentView(views);
    const std::vector<const void*> shownViews(views.begin(), views.end());
    observer.watchOnly(shownViews);
    if (trace != nullptr)
        trace->nameViews(shownViews);

    const std::string raisedInRun =
        runViews(options, window, screenshot, contentView, views.front(), report.elapsedSeconds);
    const std::optional<Box> editorRectAtEnd = readFramesAtEnd(views, monitor, report);
    // Releasing the views closes the editor, which the monitor still sees; it goes with the
    // instance, so it is read before that.
    std::string screenshotError;
    const std::string takeDownFailure =
        takeDownViews(options, window, screenshot, contentView, views, screenshotError);
    if (!raisedInRun.empty())
        return fail("a run-loop callout raised " + raisedInRun);
    if (!takeDownFailure.empty())
        return fail(takeDownFailure);
    observer.stop();
    report.refits = observer.refits();
    if (monitor != nullptr)
        report.editor = readEditorCounters(*monitor);
    if (report.editor && editorRectAtEnd)
        report.editor->editorRect = *editorRectAtEnd;
    return writeReport(options, report, trace, screenshotError);
}

int runHost(const HostOptions& options) {
    // A closed standard output is known before anything runs; and a file opened below must
    // not take its place and receive the report.
    if (fcntl(STDOUT_FILENO, F_GETFL) == -1)
        return fail("standard output is closed: there is nowhere to write the report");
    // Opened first, so that a trace that cannot be written is known before anything runs.
    TraceWriter trace;
    if (!options.tracePath.empty()) {
        std::string error;
        if (!trace.open(options.tracePath, error))
            return fail(error);
    }
    ScreenshotFile screenshotFile;
    DisplayLease display;
    std::string error;
    if (!options.screenshotPath.empty() && !screenshotFile.open(options.screenshotPath, error))
        return fail(error);
    // A private display, where there is none, only for a screenshot: nobody would see a
    // window on it.
    if (options.wantsWindow() && !display.acquire(!options.window, error))
        return fail(error);
    // Installed before the first timer is made; every timer is gone again when it goes.
    if (options.manualClock)
        AUWrapManualClockInstall();
    const int status =
        showViews(options, options.tracePath.empty() ? nullptr : &trace, screenshotFile);
    if (options.manualClock)
        AUWrapManualClockUninstall();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    useSystemPathsInGNUstep();
    HostOptions options;
    if (const std::optional<int> status = parseHostOptions(argc, argv, options))
        return *status;
    installLastResortExceptionHandlers();
    if (!options.runCheck.empty())
        return runCheckInThisProcess(options.runCheck, options.componentPath);
    if (options.check)
        return runChecker(options.componentPath, options.checkNames, options.checkTimeLimit,
                          options.json);
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int status = runHost(options);
    [pool drain];
    return status;
}
