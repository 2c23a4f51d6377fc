#include <AUWrapPlatform/ViewObserver.h>

#include "FrameObserverInternal.h"

#include <mutex>

namespace {

struct FrameObserver {
    std::mutex mutex;
    AUWrapFrameObserver callback = nullptr;
    void* context = nullptr;
};

FrameObserver& frameObserver() {
    static FrameObserver observer;
    return observer;
}

} // namespace

void AUWrapSetFrameObserver(AUWrapFrameObserver observer, void* context) {
    FrameObserver& installed = frameObserver();
    std::lock_guard lock(installed.mutex);
    installed.callback = observer;
    installed.context = observer != nullptr ? context : nullptr;
}

void auwrap::notifyFrameChange(void* view, NSRect oldFrame, NSRect newFrame) {
    FrameObserver& installed = frameObserver();
    AUWrapFrameObserver callback = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(installed.mutex);
        callback = installed.callback;
        context = installed.context;
    }
    // Called unlocked, so that the observer may refit views or replace itself.
    if (callback != nullptr) {
        callback(context, view, oldFrame, newFrame);
    }
}
