// The root class and the protocol every object answers to.
//
// Memory is managed by hand: +alloc and +new hand out one reference that the caller owns,
// -retain adds one, -release drops one, and the last -release sends -dealloc. Class
// objects are never freed; retaining or releasing them changes nothing.
#pragma once

#include <Foundation/NSObjCRuntime.h>

@class NSString;

@protocol NSObject
- (BOOL)isEqual:(id)object;
/// Equal objects answer equal hashes.
- (NSUInteger)hash;
- (Class)class;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)respondsToSelector:(SEL)aSelector;
/// Whether the object's class, or one of its superclasses, adopts `aProtocol`.
- (BOOL)conformsToProtocol:(Protocol *)aProtocol;
- (instancetype)retain;
- (oneway void)release;
/// Hands one reference to the innermost autorelease pool of this thread, which releases it
/// when drained.
- (instancetype)autorelease;
- (NSUInteger)retainCount;
- (NSString *)description;
@end

// The runtime lays out every object as its class pointer followed by its instance
// variables; nothing else may live here, so that compile-time strings fit the layout.
__attribute__((objc_root_class))
@interface NSObject<NSObject> {
    Class isa;
}
+ (instancetype)alloc;
/// [[self alloc] init].
+ (instancetype)new;
- (instancetype)init;
/// Frees the object. Sent by the last -release; subclasses free their own resources and
/// then send [super dealloc].
- (void)dealloc;

+ (Class)class;
+ (BOOL)conformsToProtocol:(Protocol *)aProtocol;
/// The class name.
+ (NSString *)description;

+ (id)retain;
+ (oneway void)release;
+ (id)autorelease;
+ (NSUInteger)retainCount;
@end
