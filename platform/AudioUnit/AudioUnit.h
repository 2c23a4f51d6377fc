// Umbrella header of the AudioUnit part of the platform layer. Plain C and C++ can use
// it; the Objective-C view protocol has its own header, <AudioUnit/AUCocoaUIView.h>.
#pragma once

#include <AudioUnit/AUComponent.h>
#include <AudioUnit/AudioComponent.h>
#include <AudioUnit/AudioUnitProperties.h>
