// Loading interface files (.xib) from a bundle's resources.
#pragma once

#include <Foundation/NSBundle.h>

@interface NSBundle (NSNibLoading)
/// Loads `<nibName>.xib` from the resources of the bundle that defines the owner's class,
/// or else from the main bundle. Each view in the file is made with -initWithFrame: and
/// left with one reference that the caller owns; each outlet of the File's Owner is set,
/// without a retain, as the owner's object instance variable of that name. Answers NO,
/// with nothing made and no outlet touched, for a nil name or owner, a missing or
/// malformed file, an unknown class or one that is no NSView, an outlet the owner lacks,
/// or an outlet to an object the file does not make.
+ (BOOL)loadNibNamed:(NSString *)nibName owner:(id)owner;
@end
