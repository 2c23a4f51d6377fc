// Lets a host watch views being refitted: every frame change of every NSView.
//
// Not part of the portable framework surface; product code never includes it. Plain C and
// C++ may include it.
#pragma once

#include <Foundation/NSGeometry.h>

/// Called after every -[NSView setFrame:] that changes a view's frame, on the thread that
/// sent it. `view` is the view's id.
typedef void (*AUWrapFrameObserver)(void *context, void *view, NSRect oldFrame, NSRect newFrame);

/// Installs `observer` with its `context` in place of any earlier one; a null observer
/// removes it. A call already under way on another thread may still reach the observer
/// being replaced.
FOUNDATION_EXPORT void AUWrapSetFrameObserver(AUWrapFrameObserver observer, void *context);
