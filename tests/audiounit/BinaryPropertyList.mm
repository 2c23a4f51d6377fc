#include "BinaryPropertyList.h"

#import <Foundation/Foundation.h>

std::string binaryPropertyList(const std::string& xml) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSData* text = [NSData dataWithBytes:xml.data() length:xml.size()];
    id root = [NSPropertyListSerialization propertyListWithData:text
                                                        options:NSPropertyListImmutable
                                                         format:nullptr
                                                          error:nullptr];
    NSData* binary = root == nil ? nil
                                 : [NSPropertyListSerialization
                                       dataWithPropertyList:root
                                                     format:NSPropertyListBinaryFormat_v1_0
                                                    options:0
                                                      error:nullptr];
    std::string bytes(static_cast<const char*>([binary bytes]), [binary length]);
    [pool drain];
    return bytes;
}
