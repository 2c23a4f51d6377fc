// Naming a function of a binary by an address inside it, from the binary's own symbol table:
// a crash in a function the binary does not export is named as well as one it does.
#pragma once

#include <stdint.h>

#include <string>

/// The symbol (as written in the binary, mangled) of the function that holds `offset`, an
/// address relative to where the binary was loaded; empty when the file is no 64-bit ELF
/// of this machine's byte order or has no such function.
std::string functionAtOffset(const std::string& binaryPath, uint64_t offset);
