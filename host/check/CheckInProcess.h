// The child's side of the checker: one check, run in this process on the component, its
// outcome written to standard output as one line of JSON for the checker to read.
#pragma once

#include <string>

/// Runs the check named `name` (a name of the catalog) and answers the exit status: 0 when
/// it passed or could not tell, 1 when it failed.
int runCheckInThisProcess(const std::string& name, const std::string& componentPath);
