// Where a component finds the view bundle, and how it names it to a host through
// kAudioUnitProperty_CocoaUI.
#pragma once

#include <AudioUnit/AudioUnit.h>

#include <string>

namespace auwrap {

/// The folder of the component (`.component`) whose executable holds this code, absolute;
/// empty when the loader cannot tell.
std::string componentFolder();

/// `<component>/Resources/AUWrapCocoaView.bundle`: where a component built with
/// auwrap_add_component carries the view bundle. Empty when componentFolder() is.
std::string viewBundleInResources();

/// `<folder holding the component>/AUWrapCocoaView.bundle`: for a component installed beside
/// a shared view bundle. Empty when componentFolder() is.
std::string viewBundleBesideComponent();

/// The executable inside the view bundle at `bundlePath`.
std::string viewBundleExecutable(const std::string& bundlePath);

/// Answers kAudioUnitProperty_CocoaUI for the view bundle at `bundlePath`: an
/// AudioUnitCocoaViewInfo with the bundle's URL and its factory class, both owned by the
/// caller. A buffer too small is left untouched (kAudioUnitErr_InvalidParameter); an empty
/// path answers kAudioUnitErr_InvalidProperty.
OSStatus answerCocoaView(const std::string& bundlePath, void* outData, UInt32* ioDataSize);

} // namespace auwrap
