// A view of the demo requested through the real view bundle's factory and let go again, as
// a host does it, for the C++ suites.
#pragma once

#include <AudioUnit/AudioUnit.h>

/// Requests a view of `unit` from the factory of the bundle whose executable is
/// VIEW_BUNDLE_EXECUTABLE, lets the view go again without ever running the Foundation run
/// loop, as a headless host may, and answers how many references are left on the editor's
/// panel that the view held (the caller's is let go); -1 when there was no view or panel.
long referencesLeftOnPanelOfReleasedView(AudioUnit unit);
