// Bundles: finding them, describing their folders, loading their executables, and telling
// which classes belong to which bundle.
#include "TemporaryFolder.h"
#include "TestObjects.h"
#include "fixture/FixtureInterfaces.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <objc/runtime.h>
#include <string>

// Adopts the fixture's protocol here too, so that the runtime holds two protocols of that
// name, one from each binary, as when a host and a plug-in both compile the same header.
@interface LocalGreeter : NSObject <FixtureGreeting>
@end

@implementation LocalGreeter
- (NSString *)greeting {
    return @"hello from the test";
}
@end

namespace {

std::string programFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

NSString *string(const std::string &text) { return [NSString stringWithUTF8String:text.c_str()]; }

std::string text(NSString *string) { return string != nil ? [string UTF8String] : "(nil)"; }

const char *const kBundleInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>%s</dict></plist>)";

std::string infoPlist(const std::string &entries) {
    std::string info = kBundleInfo;
    return info.replace(info.find("%s"), 2, entries);
}

class BundleTest : public ::testing::Test {
  protected:
    void SetUp() override { pool_ = [[NSAutoreleasePool alloc] init]; }
    void TearDown() override { [pool_ drain]; }

    static std::string fixturePath() { return programFolder() + "/Fixture.bundle"; }
    static NSBundle *fixture() { return [NSBundle bundleWithPath:string(fixturePath())]; }

  private:
    NSAutoreleasePool *pool_ = nil;
};

TEST_F(BundleTest, OnePathOneBundleHoweverSpelled) {
    TemporaryFolder folder;
    const std::string link = folder.path() + "/link.bundle";
    std::filesystem::create_directory_symlink(fixturePath(), link);

    NSBundle *bundle = fixture();
    ASSERT_NE(bundle, nil);
    EXPECT_EQ([NSBundle bundleWithPath:string(fixturePath())], bundle);
    EXPECT_EQ([NSBundle bundleWithPath:string(fixturePath() + "/")], bundle);
    const std::string folderName = std::filesystem::path(programFolder()).filename().string();
    EXPECT_EQ([NSBundle bundleWithPath:string(programFolder() + "/./../" + folderName +
                                              "/Fixture.bundle")],
              bundle);
    EXPECT_EQ([NSBundle bundleWithPath:string(link)], bundle);
    EXPECT_EQ(text([bundle bundlePath]), fixturePath());

    // Bundles live as long as the process; dropping references does nothing.
    [bundle release];
    [bundle release];
    EXPECT_EQ(fixture(), bundle);
    EXPECT_EQ(text([bundle bundlePath]), fixturePath());
}

TEST_F(BundleTest, NilForWhatIsNoBundle) {
    TemporaryFolder folder;
    folder.write("NoInfo.bundle/Contents/Resources/file.txt", "x");
    folder.write("Malformed.bundle/Contents/Info.plist", "<plist><dict><key>a</key>");
    folder.write("NotADictionary.bundle/Contents/Info.plist",
                 "<plist><array><string>a</string></array></plist>");
    folder.write("AFile.bundle", "not a folder");

    EXPECT_EQ([NSBundle bundleWithPath:nil], nil);
    for (const char *name : {"Missing.bundle", "NoInfo.bundle", "Malformed.bundle",
                             "NotADictionary.bundle", "AFile.bundle"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ([NSBundle bundleWithPath:string(folder.path() + "/" + name)], nil);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ([[NSBundle alloc] init], nil);
}

TEST_F(BundleTest, DescribesItsFolderFromInfoPlist) {
    NSBundle *bundle = fixture();
    ASSERT_NE(bundle, nil);
    const std::string resources = fixturePath() + "/Contents/Resources";
    EXPECT_EQ(text([bundle resourcePath]), resources);
    EXPECT_EQ(text([bundle executablePath]), fixturePath() + "/Contents/Linux/Fixture");
    EXPECT_EQ(text([bundle bundleIdentifier]), "org.auwrap.tests.fixture");

    EXPECT_EQ(text([bundle objectForInfoDictionaryKey:@"NSPrincipalClass"]), "FixturePrincipal");
    EXPECT_EQ([bundle objectForInfoDictionaryKey:@"CFBundleVersion"], nil) << "an integer";
    EXPECT_EQ([bundle objectForInfoDictionaryKey:@"NoSuchKey"], nil);
    EXPECT_EQ([bundle objectForInfoDictionaryKey:nil], nil);

    EXPECT_EQ(text([bundle pathForResource:@"greeting" ofType:@"txt"]),
              resources + "/greeting.txt");
    EXPECT_EQ(text([bundle pathForResource:@"greeting.txt" ofType:nil]),
              resources + "/greeting.txt");
    EXPECT_EQ(text([bundle pathForResource:@"greeting.txt" ofType:@""]),
              resources + "/greeting.txt");
    EXPECT_EQ([bundle pathForResource:@"greeting" ofType:@"xib"], nil);
    EXPECT_EQ([bundle pathForResource:@"" ofType:nil], nil);
    EXPECT_EQ([bundle pathForResource:nil ofType:@"txt"], nil);
}

TEST_F(BundleTest, LoadsItsExecutableWhenAClassIsFirstAskedFor) {
    NSBundle *lazy = [NSBundle bundleWithPath:string(programFolder() + "/Lazy.bundle")];
    ASSERT_NE(lazy, nil);
    EXPECT_FALSE([lazy isLoaded]);
    EXPECT_EQ(objc_lookUpClass("LazyPrincipal"), Nil);

    Class principal = [lazy principalClass];
    ASSERT_NE(principal, Nil);
    EXPECT_STREQ(class_getName(principal), "LazyPrincipal");
    EXPECT_TRUE([lazy isLoaded]);
    EXPECT_EQ(objc_lookUpClass("LazyPrincipal"), principal);
    EXPECT_TRUE([lazy load]);
    EXPECT_EQ([lazy classNamed:@"LazyPrincipal"], principal);
}

TEST_F(BundleTest, LoadedClassesWorkAndKeepTheirProtocols) {
    NSBundle *bundle = fixture();
    ASSERT_TRUE([bundle load]);
    EXPECT_TRUE([bundle isLoaded]);
    Class principal = [bundle principalClass];
    ASSERT_NE(principal, Nil);
    EXPECT_TRUE([principal conformsToProtocol:@protocol(FixtureGreeting)]);
    EXPECT_TRUE([LocalGreeter conformsToProtocol:@protocol(FixtureGreeting)]);

    id<FixtureGreeting> object = [[principal alloc] init];
    EXPECT_EQ(text([object greeting]), "hello from the fixture");
    EXPECT_EQ([[object greeting] class], [NSConstantString class]);
    [object release];
}

TEST_F(BundleTest, ClassNamedAnswersOnlyClassesOfItsOwnExecutable) {
    NSBundle *bundle = fixture();
    NSBundle *main = [NSBundle mainBundle];
    struct Case {
        NSBundle *bundle;
        NSString *name;
        bool found;
    };
    const Case cases[] = {
        {bundle, @"FixturePrincipal", true}, {bundle, @"FixturePanelView", true},
        {bundle, @"DeallocRecorder", false}, // the test program's
        {bundle, @"NSView", false},          // the platform library's
        {bundle, @"NoSuchClass", false},     {bundle, nil, false},
        {main, @"DeallocRecorder", true},    {main, @"FixturePrincipal", false},
        {main, @"NSObject", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(text([c.bundle bundlePath]) + " / " + text(c.name));
        Class cls = [c.bundle classNamed:c.name];
        EXPECT_EQ(cls != Nil, c.found);
        if (cls != Nil) {
            EXPECT_STREQ(class_getName(cls), [c.name UTF8String]);
        }
    }
}

TEST_F(BundleTest, BundleForClassFindsTheBundleThatDefinesIt) {
    NSBundle *bundle = fixture();
    Class principal = [bundle principalClass];
    ASSERT_NE(principal, Nil);
    EXPECT_EQ([NSBundle bundleForClass:principal], bundle);
    EXPECT_EQ([NSBundle bundleForClass:[DeallocRecorder class]], [NSBundle mainBundle]);
    EXPECT_EQ([NSBundle bundleForClass:[NSView class]], [NSBundle mainBundle]);
    EXPECT_EQ([NSBundle bundleForClass:Nil], nil);
}

TEST_F(BundleTest, MainBundleIsTheProgramFolder) {
    NSBundle *main = [NSBundle mainBundle];
    ASSERT_NE(main, nil);
    EXPECT_EQ([NSBundle mainBundle], main);
    EXPECT_EQ(text([main bundlePath]), programFolder());
    EXPECT_EQ(text([main resourcePath]), programFolder());
    EXPECT_EQ(text([main executablePath]), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_TRUE([main isLoaded]);
    EXPECT_TRUE([main load]);
    EXPECT_EQ([main bundleIdentifier], nil);
    EXPECT_EQ([main principalClass], Nil);
    EXPECT_EQ(text([main pathForResource:@"NibOk" ofType:@"xib"]), programFolder() + "/NibOk.xib");
}

TEST_F(BundleTest, FailedLoadLeavesTheBundleUnloaded) {
    TemporaryFolder folder;
    folder.write("NoExecutable.bundle/Contents/Info.plist", infoPlist(""));
    folder.write("MissingExecutable.bundle/Contents/Info.plist",
                 infoPlist("<key>CFBundleExecutable</key><string>Gone</string>"));
    folder.write("NotABinary.bundle/Contents/Info.plist",
                 infoPlist("<key>CFBundleExecutable</key><string>Text</string>"
                           "<key>NSPrincipalClass</key><string>NSObject</string>"));
    folder.write("NotABinary.bundle/Contents/Linux/Text", "#!/bin/sh\necho not a library\n");

    for (const char *name :
         {"NoExecutable.bundle", "MissingExecutable.bundle", "NotABinary.bundle"}) {
        SCOPED_TRACE(name);
        NSBundle *bundle = [NSBundle bundleWithPath:string(folder.path() + "/" + name)];
        ASSERT_NE(bundle, nil);
        testing::internal::CaptureStderr();
        EXPECT_FALSE([bundle load]);
        EXPECT_FALSE([bundle isLoaded]);
        EXPECT_EQ([bundle principalClass], Nil);
        EXPECT_EQ([bundle classNamed:@"NSObject"], Nil);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
}

} // namespace
