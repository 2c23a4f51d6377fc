#include <Foundation/NSString.h>

#include "ClassHierarchyInternal.h"

#include <climits>
#include <cstdlib>
#include <cstring>

@implementation NSString

+ (instancetype)stringWithUTF8String:(const char *)text {
    return [[[self alloc] initWithUTF8String:text] autorelease];
}

- (instancetype)initWithUTF8String:(const char *)text {
    self = [super init];
    if (self == nil) {
        return nil;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char *copy = text != nullptr && length <= UINT_MAX
                     ? static_cast<char *>(std::malloc(length + 1))
                     : nullptr;
    if (copy == nullptr) {
        [self release];
        return nil;
    }
    std::memcpy(copy, text, length + 1);
    _bytes = copy;
    _length = static_cast<unsigned int>(length);
    return self;
}

- (instancetype)init {
    return [self initWithUTF8String:""];
}

- (void)dealloc {
    std::free(const_cast<char *>(_bytes));
    [super dealloc];
}

- (const char *)UTF8String {
    return _bytes != nullptr ? _bytes : "";
}

- (NSUInteger)length {
    return _length;
}

- (BOOL)isEqualToString:(NSString *)other {
    if (other == self) {
        return YES;
    }
    if (other == nil || [other length] != _length) {
        return NO;
    }
    return std::memcmp([other UTF8String], [self UTF8String], _length) == 0;
}

- (BOOL)isEqual:(id)object {
    // Asked through the runtime rather than by message: `object` may be of a class that
    // does not descend from NSObject.
    return object != nil && auwrap::classInheritsFrom(object_getClass(object), [NSString class]) &&
           [self isEqualToString:object];
}

- (NSUInteger)hash {
    // FNV-1a over the bytes, so that equal strings hash alike whatever their class.
    NSUInteger hash = 14695981039346656037ull;
    const char *bytes = [self UTF8String];
    for (unsigned int i = 0; i < _length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    }
    return hash;
}

- (NSString *)description {
    return self;
}

@end

@implementation NSConstantString

- (instancetype)retain {
    return self;
}

- (oneway void)release {
}

- (instancetype)autorelease {
    return self;
}

- (NSUInteger)retainCount {
    return NSUIntegerMax;
}

@end
