// Umbrella header of the Cocoa frameworks: Foundation and AppKit.
#pragma once

#include <AppKit/AppKit.h>
#include <Foundation/Foundation.h>
