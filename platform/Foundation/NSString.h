// Immutable strings of UTF-8 text.
#pragma once

#include <Foundation/NSObject.h>

// Compile-time strings (@"...") are laid out by the compiler as {class, bytes, length};
// NSString keeps the same two fields, so literals and strings made at run time share one
// implementation.
@interface NSString : NSObject {
  @protected
    const char *_bytes;
    unsigned int _length;
}
/// An autoreleased copy of `text`; nil for NULL.
+ (instancetype)stringWithUTF8String:(const char *)text;
/// Copies `text`; answers nil (and frees the receiver) for NULL.
- (instancetype)initWithUTF8String:(const char *)text;
/// The empty string.
- (instancetype)init;
/// The string's own NUL-terminated bytes, valid while the string lives.
- (const char *)UTF8String;
/// Length in bytes of the UTF-8 form (not in characters).
- (NSUInteger)length;
/// Byte-wise equality; NO for nil.
- (BOOL)isEqualToString:(NSString *)other;
/// Answers the receiver itself.
- (NSString *)description;
@end

/// The class of every compile-time string. Literals are never allocated and never freed:
/// retaining, releasing or autoreleasing one changes nothing.
@interface NSConstantString : NSString
@end
