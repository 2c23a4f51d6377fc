// Property lists in the binary format, which the tests cannot write as text.
#pragma once

#include <string>

/// The XML property list `xml` re-encoded in the binary format; empty if it does not parse.
std::string binaryPropertyList(const std::string& xml);
