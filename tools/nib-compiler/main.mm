// auwrap-nib-compiler INPUT.xib OUTPUT.gorm
//
// Compiles a view bundle's interface document into the archived interface GNUstep's nib
// loading reads without its XML loader. The build runs it for the bundle's nib; it refuses
// (exit 1, and no output left behind) anything of a document it cannot carry whole.
#include "ArchivedInterface.h"
#include "XibReader.h"

#import <Foundation/NSAutoreleasePool.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int failure(const std::string& input, const std::string& message) {
    std::fprintf(stderr, "auwrap-nib-compiler: %s: %s\n", input.c_str(), message.c_str());
    return 1;
}

int compile(const std::string& input, const std::string& output) {
    std::ifstream file(input, std::ios::binary);
    if (!file)
        return failure(input, "cannot read it");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    InterfaceDocument document;
    std::string error;
    if (!readXib(text, document, error))
        return failure(input, error);
    if (!writeArchivedInterface(output, archiveInterface(document), error))
        return failure(input, error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: auwrap-nib-compiler INPUT.xib OUTPUT.gorm\n");
        return 2;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int status = compile(argv[1], argv[2]);
    // A nib left from an earlier build would ship in place of the one that failed. Only
    // what the compiler writes goes, and the folder if that leaves it empty: the output may
    // be named wrong.
    if (status != 0) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(argv[2]) / "objects.gorm", ignored);
        std::filesystem::remove(argv[2], ignored);
    }
    [pool drain];
    return status;
}
