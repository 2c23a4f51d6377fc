// Internal: tells the installed frame observer (AUWrapPlatform/ViewObserver.h) about a
// changed frame.
#pragma once

#include <Foundation/NSGeometry.h>

namespace auwrap {

void notifyFrameChange(void *view, NSRect oldFrame, NSRect newFrame);

} // namespace auwrap
