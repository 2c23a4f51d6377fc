// Where the demo finds the view bundle: beside its own component folder, which holds in
// the build tree and in an installation alike.
#pragma once

#include <string>

/// `<folder holding DemoEffect.component>/AUWrapCocoaView.bundle`, absolute; empty when the
/// component cannot tell where it was loaded from.
std::string viewBundlePathBesideComponent();

/// The executable inside the view bundle at `bundlePath`.
std::string viewBundleExecutablePath(const std::string& bundlePath);
