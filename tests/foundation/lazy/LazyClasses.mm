// The one class of Lazy.bundle, which only the test of loading loads.
#include <Foundation/Foundation.h>

@interface LazyPrincipal : NSObject
@end

@implementation LazyPrincipal
@end
