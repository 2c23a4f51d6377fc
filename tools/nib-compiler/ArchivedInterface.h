// GNUstep's own archived interface: the form its nib loading reads without parsing XML
// (a folder NAME.gorm holding the archive objects.gorm), written with its own classes.
#pragma once

#include "InterfaceDocument.h"

#include <string>

/// The bytes of objects.gorm for `document`.
std::string archiveInterface(const InterfaceDocument& document);

/// Writes `folder`/objects.gorm, making the folders if need be and replacing the archive in
/// one step; false with `error` when it cannot.
bool writeArchivedInterface(const std::string& folder, const std::string& archive,
                            std::string& error);
