// A component whose editor is one horizontal NSSlider, for driving with a real pointer.
// It writes what happens to it, one line each, to the file named by SLIDER_EFFECT_LOG
// (SliderLog.h reads them), with times on CLOCK_MONOTONIC so that the process moving the
// pointer can set them against its own:
//   slider X Y W H   where the slider lies on the screen, in X's pixels (top-left origin),
//                    once it is in a window
//   idle T           each idle of the editor
//   down T           the slider got a mouse-down, before its tracking loop
//   value V T        the slider's action, with the value it sent
//   up T             the tracking loop has ended
#import <Cocoa/Cocoa.h>

#include <AUWrap/Effect.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::FILE* logFile() {
    static std::FILE* file = [] {
        const char* path = std::getenv("SLIDER_EFFECT_LOG");
        return path != nullptr ? std::fopen(path, "w") : nullptr;
    }();
    return file;
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Whole lines only, flushed at once: the reader polls the file while the run goes on.
void logEvent(const char* name, double time) {
    if (std::FILE* file = logFile()) {
        std::fprintf(file, "%s %.6f\n", name, time);
        std::fflush(file);
    }
}

} // namespace

@interface SliderEffectSlider : NSSlider
@end

@implementation SliderEffectSlider
- (void)mouseDown:(NSEvent*)event {
    logEvent("down", monotonicSeconds());
    [super mouseDown:event];
    logEvent("up", monotonicSeconds());
}
- (void)moved:(id)sender {
    if (std::FILE* file = logFile()) {
        std::fprintf(file, "value %.6f %.6f\n", [sender doubleValue], monotonicSeconds());
        std::fflush(file);
    }
}
@end

namespace {

class SliderEditor : public AEffGUIEditor {
public:
    explicit SliderEditor(auwrap::Effect& effect) : effect(effect) {}

    void* getPlugIn() override { return &effect; }
    bool getRect(ERect** outRect) override {
        *outRect = &rect;
        return true;
    }
    bool open(void* parent) override {
        NSView* view = static_cast<NSView*>(parent);
        if (view == nil)
            return false;
        SliderEffectSlider* slider =
            [[SliderEffectSlider alloc] initWithFrame:NSMakeRect(20, 88, 280, 24)];
        [slider setMinValue:0];
        [slider setMaxValue:1];
        [slider setDoubleValue:0];
        [slider setContinuous:YES];
        [slider setTarget:slider];
        [slider setAction:@selector(moved:)];
        [view addSubview:slider];
        sliders.push_back(slider);
        if (sliders.size() == 1)
            effect.joinSharedTimer();
        return true;
    }
    void close() override {
        if (sliders.empty())
            return;
        NSSlider* slider = static_cast<NSSlider*>(sliders.front());
        sliders.erase(sliders.begin());
        [slider removeFromSuperviewWithoutNeedingDisplay];
        [slider release];
        if (sliders.empty())
            effect.leaveSharedTimer();
    }
    bool isOpen() override { return !sliders.empty(); }
    void idle() override {
        logEvent("idle", monotonicSeconds());
        if (!placed && !sliders.empty())
            placed = tellPlace(static_cast<NSSlider*>(sliders.front()));
    }

private:
    // The view is in no window when the editor opens; by its first idles it is.
    static bool tellPlace(NSSlider* slider) {
        NSWindow* window = [slider window];
        if (window == nil)
            return false;
        const NSRect inWindow = [slider convertRect:[slider bounds] toView:nil];
        const NSPoint origin = [window convertBaseToScreen:inWindow.origin];
        NSScreen* screen = [window screen] != nil ? [window screen] : [NSScreen mainScreen];
        const CGFloat screenHeight = [screen frame].size.height;
        if (std::FILE* file = logFile()) {
            std::fprintf(file, "slider %.0f %.0f %.0f %.0f\n", origin.x,
                         screenHeight - origin.y - inWindow.size.height, inWindow.size.width,
                         inWindow.size.height);
            std::fflush(file);
        }
        return true;
    }

    auwrap::Effect& effect;
    ERect rect{0, 0, 200, 320}; // top, left, bottom, right
    std::vector<void*> sliders;
    bool placed = false;
};

class SliderEffect : public auwrap::Effect {
public:
    AEffGUIEditor* editor() override { return &sliderEditor; }

private:
    SliderEditor sliderEditor{*this};
};

} // namespace

AUWRAP_EFFECT_FACTORY(SliderEffectFactory, SliderEffect)
