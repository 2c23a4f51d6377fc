// Reads an interface document (.xib) into an InterfaceDocument.
#pragma once

#include "InterfaceDocument.h"

#include <string>

/// False with `error` saying what is wrong or not supported; `document` is then unspecified.
bool readXib(const std::string& text, InterfaceDocument& document, std::string& error);
