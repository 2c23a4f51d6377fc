// The checks the checker knows, by name, with what each holds to in one line.
#pragma once

#include <string>
#include <vector>

class CheckedUnit;
struct CheckOutcome;

struct CheckInfo {
    const char* name;
    const char* summary;
    /// Runs in the check's own process (CheckInProcess.h).
    CheckOutcome (*run)(CheckedUnit& unit);
};

/// Every check, in the order they run.
const std::vector<CheckInfo>& checkCatalog();

/// The check of that name, or null.
const CheckInfo* findCheck(const std::string& name);

/// "NAME  summary" lines for --help.
std::string checkCatalogText();
