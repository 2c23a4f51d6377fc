// Umbrella header of the AppKit part of the platform layer.
#pragma once

#include <AppKit/NSNibLoading.h>
#include <AppKit/NSView.h>
#include <Foundation/Foundation.h>
