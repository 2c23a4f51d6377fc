// GNUstep reads a backslash in a path as a separator, as on another system; on Linux it is
// just a byte of a file name, and a folder named `a\b` is as good as any.
#pragma once

/// Makes GNUstep take paths as the system does: slash-separated, no drive letters, and a
/// backslash kept where it is. Called once, before anything reaches GNUstep.
void useSystemPathsInGNUstep();
