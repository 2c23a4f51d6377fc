// One run loop per thread: our CoreFoundation loop and the Foundation loop (GNUstep's
// NSRunLoop) of a thread serve each other, whichever of the two interfaces runs it.
//
// - While the Foundation loop runs a mode, it watches our loop's descriptor in that mode
//   (an ET_RDESC event). Before each of its waits it asks the watcher whether it may block
//   (runLoopShouldBlock:): the descriptor is readied for the mode's next due timer (readable
//   at once when one is due already). When the descriptor is readable the watcher runs what
//   is due in that mode, and the Foundation loop's pass ends. So its own wait also waits for our
//   timers and for CFRunLoopWakeUp, and nothing polls.
// - While our loop runs a mode and would sleep, it calls the wait below instead, which lets
//   the Foundation loop serve that mode once (its timers, delayed performs, watched
//   descriptors: X events included), waiting on the same descriptor, readied by our loop
//   for its next due point. One thread waits in one place.
//
// A thread is joined once its Foundation loop is first asked for (+[NSRunLoop
// currentRunLoop], which every use of that loop goes through): a thread that never uses
// Foundation's loop never pays for it, and our own loop stays free of Foundation.
#import <Foundation/Foundation.h>

#include <AUWrapPlatform/ForeignRunLoop.h>
#include <AUWrapPlatform/ScheduledTimers.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <objc/runtime.h>
#include <set>
#include <string>

/// What AppKit names the modes of a control being tracked and of a modal panel.
static NSString* const kTrackingMode = @"NSEventTrackingRunLoopMode";
static NSString* const kModalPanelMode = @"NSModalPanelRunLoopMode";

/// Watches a thread's CoreFoundation loop descriptor in its Foundation loop.
@interface AUWrapRunLoopJoinWatcher : NSObject <RunLoopEvents>
@end

namespace {

/// The join of the calling thread. Plain fields: it is read while the thread ends.
struct ThreadJoin {
    bool attaching;
    bool attached;
    bool ended;
    NSRunLoop* foundationLoop;
    AUWrapRunLoopJoinWatcher* watcher;
    int descriptor;
    std::set<std::string>* watchedModes;
    /// The mode of the latest pass of the Foundation loop, watched already (retained).
    NSString* lastPassMode;
    /// The next pass of the Foundation loop is the wait of our loop, which readied the
    /// descriptor for its run itself.
    bool nextPassIsOurWait;
    /// The innermost pass of the Foundation loop in progress; null for none.
    struct FoundationPass* pass;
};

/// One pass of the Foundation loop (-[NSRunLoop acceptInputForMode:beforeDate:], which its
/// other ways of running go through), nested in those in progress.
struct FoundationPass {
    /// Our loop is waiting in it, and fires its own timers when the pass returns.
    bool ourWait;
    /// Its limit date is still to come, so it may block.
    bool mayWait;
};

thread_local ThreadJoin tJoin{};

/// A descriptor as the Foundation loop takes it for an ET_RDESC event.
void* asEventData(int descriptor) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(descriptor));
}

/// Parts the thread's loops when the thread ends (C++ thread-local destructors run before
/// Foundation takes its own thread state down). The Foundation loop does not retain its
/// watchers: the join owns its one.
struct JoinReaper {
    ~JoinReaper() {
        tJoin.ended = true;
        if (!tJoin.attached)
            return;
        tJoin.attached = false;
        NSAutoreleasePool* pool = [NSAutoreleasePool new];
        for (const std::string& mode : *tJoin.watchedModes)
            [tJoin.foundationLoop removeEvent:asEventData(tJoin.descriptor)
                                         type:ET_RDESC
                                      forMode:[NSString stringWithUTF8String:mode.c_str()]
                                          all:YES];
        [pool drain];
        delete tJoin.watchedModes;
        [tJoin.lastPassMode release];
        tJoin.lastPassMode = nil;
        [tJoin.watcher release];
        tJoin.watcher = nil;
    }
};

thread_local JoinReaper tReaper;

// The two loops name their default mode differently (on the real platform the names are one
// string); every other mode goes by the same name in both.

NSString* foundationMode(CFStringRef mode) {
    if (CFEqual(mode, kCFRunLoopDefaultMode))
        return NSDefaultRunLoopMode;
    char buffer[256];
    if (const char* utf8 = CFStringGetCStringPtr(mode, kCFStringEncodingUTF8))
        return [NSString stringWithUTF8String:utf8];
    if (CFStringGetCString(mode, buffer, sizeof buffer, kCFStringEncodingUTF8))
        return [NSString stringWithUTF8String:buffer];
    return nil;
}

/// Our name of a Foundation mode, owned by the caller.
CFStringRef ourMode(NSString* mode) {
    if (mode == nil)
        return nullptr;
    if ([mode isEqualToString:NSDefaultRunLoopMode])
        return static_cast<CFStringRef>(CFRetain(kCFRunLoopDefaultMode));
    return CFStringCreateWithCString(kCFAllocatorDefault, [mode UTF8String], kCFStringEncodingUTF8);
}

void watch(NSString* mode) {
    if (mode == nil || !tJoin.watchedModes->insert([mode UTF8String]).second)
        return;
    [tJoin.foundationLoop addEvent:asEventData(tJoin.descriptor)
                              type:ET_RDESC
                           watcher:tJoin.watcher
                           forMode:mode];
}

void watchModeOfTimer(const AUWrapScheduledTimer* timer, void*) {
    for (CFIndex i = 0; i < timer->modeCount; ++i)
        watch(foundationMode(timer->modes[i]));
}

/// Where our loop would sleep in `mode`: one pass of the Foundation loop in that mode.
void waitInFoundationLoop(void*, CFRunLoopMode mode, CFTimeInterval seconds) {
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    NSString* name = foundationMode(mode);
    watch(name);
    // Our descriptor wakes the pass at our point; the Foundation loop's own limit is kept
    // a little later, so that its coarser timeout never ends the wait before it.
    NSDate* limit =
        seconds > 0 ? [NSDate dateWithTimeIntervalSinceNow:seconds + 0.002] : [NSDate distantPast];
    tJoin.nextPassIsOurWait = true;
    [tJoin.foundationLoop acceptInputForMode:name beforeDate:limit];
    tJoin.nextPassIsOurWait = false;
    [pool drain];
}

void attach(NSRunLoop* foundationLoop) {
    if (tJoin.attached || tJoin.attaching || tJoin.ended || foundationLoop == nil)
        return;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    const int descriptor = AUWrapRunLoopGetDescriptor(loop);
    if (descriptor < 0)
        return;
    tJoin.attaching = true;
    (void)&tReaper; // its first use arms it for this thread
    tJoin.foundationLoop = foundationLoop;
    tJoin.descriptor = descriptor;
    tJoin.watchedModes = new std::set<std::string>;
    tJoin.watcher = [AUWrapRunLoopJoinWatcher new];
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    watch(NSDefaultRunLoopMode);
    if (loop == CFRunLoopGetMain()) {
        watch(kTrackingMode);
        watch(kModalPanelMode);
    }
    AUWrapRunLoopVisitTimers(loop, watchModeOfTimer, nullptr);
    [pool drain];
    const AUWrapForeignLoop foreign = {waitInFoundationLoop, nullptr};
    AUWrapRunLoopSetForeignLoop(loop, &foreign);
    tJoin.attaching = false;
    tJoin.attached = true;
}

IMP gCurrentRunLoop = nullptr;
IMP gAcceptInput = nullptr;
IMP gLimitDate = nullptr;
IMP gAddTimer = nullptr;
IMP gPostEvent = nullptr;

/// AppKit's display server, once AppKit is in the process: how to find the thread's server,
/// and where a server keeps the events it has made and not yet handed out.
struct DisplayServerAccess {
    id (*current)();
    ptrdiff_t eventQueueOffset;
};
std::atomic<const DisplayServerAccess*> gDisplayServer{nullptr};

/// An event queued during a pass ends the pass, so that the application's event loop takes
/// it at once rather than when the pass would have ended.
void joinedPostEvent(id self, SEL selector, id event, BOOL atStart) {
    reinterpret_cast<void (*)(id, SEL, id, BOOL)>(gPostEvent)(self, selector, event, atStart);
    if (tJoin.attached && tJoin.pass != nullptr)
        AUWrapRunLoopWakeOwnWait();
}

/// AppKit may be loaded after the join is made (a bundle that links it), so its display
/// server is looked for before each wait of the Foundation loop, until found.
const DisplayServerAccess* joinDisplayServer() {
    if (const DisplayServerAccess* found = gDisplayServer.load(std::memory_order_acquire))
        return found;
    Class server = objc_getClass("GSDisplayServer");
    if (server == Nil)
        return nullptr;
    auto current = reinterpret_cast<id (*)()>(dlsym(RTLD_DEFAULT, "GSCurrentServer"));
    Ivar queue = class_getInstanceVariable(server, "event_queue");
    if (current == nullptr || queue == nullptr)
        return nullptr;
    static const DisplayServerAccess access{current, ivar_getOffset(queue)};
    const DisplayServerAccess* expected = nullptr;
    if (!gDisplayServer.compare_exchange_strong(expected, &access))
        return expected;
    // GNUstep's own implementation is kept before ours goes in: another thread may post at once.
    if (Method post = class_getInstanceMethod(server, @selector(postEvent:atStart:))) {
        gPostEvent = method_getImplementation(post);
        method_setImplementation(post, reinterpret_cast<IMP>(joinedPostEvent));
    }
    return &access;
}

/// Whether the thread's display server holds events that a pass must not sleep on. Its
/// connection's descriptor tells only of bytes not yet read; but any call to the window
/// system (a view drawing in a timer's callout, say) may read events off the connection
/// into the client library's own queue, where no descriptor reports them and they would wait
/// for the next timer. So before each wait the server is asked to take in what its
/// connection has read (as it does itself before it looks for an event), and a pass that
/// would sleep while events are queued does not.
bool displayServerHasEvents() {
    const DisplayServerAccess* access = joinDisplayServer();
    id server = access != nullptr ? access->current() : nil;
    if (server == nil)
        return false;
    // A server of a back end without a connection to watch takes nothing in.
    if ([server respondsToSelector:@selector(receivedEvent:type:extra:forMode:)])
        [server receivedEvent:nullptr type:ET_RDESC extra:nullptr forMode:nil];
    NSArray* queue =
        *reinterpret_cast<NSArray**>(reinterpret_cast<char*>(server) + access->eventQueueOffset);
    return queue != nil && [queue count] > 0;
}

void addTimer(NSRunLoop* foundationLoop, NSTimer* timer, NSString* mode) {
    reinterpret_cast<void (*)(id, SEL, NSTimer*, NSString*)>(gAddTimer)(
        foundationLoop, @selector(addTimer:forMode:), timer, mode);
}

struct CommonTimer {
    NSRunLoop* foundationLoop;
    NSTimer* timer;
};

void addToCommonMode(CFRunLoopMode mode, void* context) {
    const auto* common = static_cast<const CommonTimer*>(context);
    NSString* name = foundationMode(mode);
    watch(name);
    addTimer(common->foundationLoop, common->timer, name);
}

/// The Foundation loop takes NSRunLoopCommonModes for a mode of its own, which nothing runs;
/// on the real platform a timer added there fires in every common mode. So it is added to
/// each common mode of the thread's loop instead.
void joinedAddTimer(id self, SEL selector, NSTimer* timer, NSString* mode) {
    if (tJoin.attached && self == tJoin.foundationLoop && mode != nil &&
        [mode isEqualToString:NSRunLoopCommonModes]) {
        CommonTimer common{tJoin.foundationLoop, timer};
        AUWrapRunLoopVisitCommonModes(CFRunLoopGetCurrent(), addToCommonMode, &common);
        return;
    }
    reinterpret_cast<void (*)(id, SEL, NSTimer*, NSString*)>(gAddTimer)(self, selector, timer,
                                                                        mode);
}

/// Keeps the innermost pass current, however the pass ends.
class PassScope {
public:
    explicit PassScope(FoundationPass* pass) : outer_(tJoin.pass) { tJoin.pass = pass; }
    ~PassScope() { tJoin.pass = outer_; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    FoundationPass* outer_;
};

/// A mode may come to our loop from another thread (a timer added there), which cannot
/// watch this thread's Foundation loop: the Foundation loop's first look at it here does.
void watchModeAboutToRun(id foundationLoop, NSString* mode) {
    if (!tJoin.attached || foundationLoop != tJoin.foundationLoop || mode == tJoin.lastPassMode)
        return;
    watch(mode);
    [tJoin.lastPassMode release];
    tJoin.lastPassMode = [mode retain];
}

/// Runs of the Foundation loop ask it first when a mode is next due, and skip a mode it
/// knows no input of: our loop's descriptor must be one by then.
id joinedLimitDate(id self, SEL selector, NSString* mode) {
    watchModeAboutToRun(self, mode);
    return reinterpret_cast<id (*)(id, SEL, NSString*)>(gLimitDate)(self, selector, mode);
}

void joinedAcceptInput(id self, SEL selector, NSString* mode, NSDate* limit) {
    watchModeAboutToRun(self, mode);
    FoundationPass pass{tJoin.nextPassIsOurWait, limit != nil && [limit timeIntervalSinceNow] > 0};
    tJoin.nextPassIsOurWait = false;
    const PassScope scope(&pass);
    reinterpret_cast<void (*)(id, SEL, NSString*, NSDate*)>(gAcceptInput)(self, selector, mode,
                                                                          limit);
}

id joinedCurrentRunLoop(id self, SEL selector) {
    NSRunLoop* foundationLoop = reinterpret_cast<id (*)(id, SEL)>(gCurrentRunLoop)(self, selector);
    if (!tJoin.attached)
        attach(foundationLoop);
    return foundationLoop;
}

} // namespace

@implementation AUWrapRunLoopJoinWatcher

+ (void)load {
    // Every use of a thread's Foundation loop starts by asking for it.
    Class runLoopClass = objc_getClass("NSRunLoop");
    Method currentRunLoop = class_getClassMethod(runLoopClass, @selector(currentRunLoop));
    if (currentRunLoop != nullptr)
        gCurrentRunLoop =
            method_setImplementation(currentRunLoop, reinterpret_cast<IMP>(joinedCurrentRunLoop));
    // Every pass of it is one -acceptInputForMode:beforeDate:, whose limit tells whether it
    // may wait, and which tells our loop's wait from the passes nested in it.
    Method acceptInput = class_getInstanceMethod(runLoopClass, @selector(acceptInputForMode:
                                                                                 beforeDate:));
    if (acceptInput != nullptr)
        gAcceptInput =
            method_setImplementation(acceptInput, reinterpret_cast<IMP>(joinedAcceptInput));
    Method limitDate = class_getInstanceMethod(runLoopClass, @selector(limitDateForMode:));
    if (limitDate != nullptr)
        gLimitDate = method_setImplementation(limitDate, reinterpret_cast<IMP>(joinedLimitDate));
    Method addTimerMethod = class_getInstanceMethod(runLoopClass, @selector(addTimer:forMode:));
    if (addTimerMethod != nullptr)
        gAddTimer = method_setImplementation(addTimerMethod, reinterpret_cast<IMP>(joinedAddTimer));
    // As on the real platform, AppKit's modes are common modes of the main thread, so that
    // what runs in the common modes goes on while a control is dragged or a panel is modal.
    CFRunLoopRef main = CFRunLoopGetMain();
    CFRunLoopAddCommonMode(main, CFSTR("NSEventTrackingRunLoopMode"));
    CFRunLoopAddCommonMode(main, CFSTR("NSModalPanelRunLoopMode"));
}

- (BOOL)runLoopShouldBlock:(BOOL*)trigger {
    // Never a trigger: a triggered event does not end the Foundation loop's pass, which then
    // blocks until its limit date; a readable descriptor does end it. So a timer already due
    // leaves the descriptor readable at once.
    *trigger = NO;
    if (displayServerHasEvents())
        AUWrapRunLoopWakeOwnWait();
    const FoundationPass* pass = tJoin.pass;
    // Our loop's own wait: it readied the descriptor for its run's next point, deadline
    // included.
    if (pass != nullptr && pass->ourWait)
        return YES;
    if (CFStringRef mode = ourMode([tJoin.foundationLoop currentMode])) {
        AUWrapRunLoopReadyToWait(mode, pass == nullptr || pass->mayWait);
        CFRelease(mode);
    }
    return YES;
}

- (void)receivedEvent:(void*)data
                 type:(RunLoopEventType)type
                extra:(void*)extra
              forMode:(NSString*)mode {
    const FoundationPass* pass = tJoin.pass;
    if (pass != nullptr && pass->ourWait) {
        // Our loop is the one waiting: it runs what is due when the pass returns.
        AUWrapRunLoopTakeWakeUps();
        return;
    }
    CFStringRef name = ourMode(mode);
    if (name == nullptr)
        return;
    AUWrapRunLoopRunDue(name);
    CFRelease(name);
}

@end
