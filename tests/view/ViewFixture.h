// Views of a fake audio unit on the manual clock, held by the test as a host holds them. Each
// test runs inside an autorelease pool, as everything on a host's main thread does.
#pragma once

#import "FakeAudioUnit.h"
#import "RecordingView.h"

#include <ManualClockTest.h>

#include <string>
#include <vector>

using Messages = std::vector<std::string>;
inline const double k65ms = 0.0650000050663948;

class ViewFixture : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        pool = [[NSAutoreleasePool alloc] init];
    }
    void TearDown() override {
        for (RecordingView* view : views)
            [view release];
        views.clear();
        [pool drain];
        ManualClockTest::TearDown();
    }

    RecordingView* makeView(NSRect frame = NSMakeRect(0, 0, 0, 0)) {
        RecordingView* view = [[RecordingView alloc] initWithFrame:frame];
        views.push_back(view);
        return view;
    }
    void releaseView(RecordingView* view) {
        std::erase(views, view);
        [view release];
    }

    NSAutoreleasePool* pool = nil;
    FakeAudioUnit au;
    std::vector<RecordingView*> views;
};
