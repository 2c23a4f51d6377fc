// The nib compiler refuses what it cannot carry whole, says what, and leaves no nib behind:
// a nib that silently lost part of its document would load, and load wrong.
#include <ArchivedInterface.h>
#include <XibReader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string documentWith(const std::string& objects) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<document type="com.apple.InterfaceBuilder3.Cocoa.XIB" version="3.0">
  <dependencies><plugIn identifier="com.apple.InterfaceBuilder.CocoaPlugin" version="1"/></dependencies>
  <objects>
    <customObject id="-2" userLabel="File's Owner" customClass="Owner">
      <connections><outlet property="view" destination="v" id="o"/></connections>
    </customObject>
)" + objects +
           "\n  </objects>\n</document>\n";
}

const std::string kView =
    R"(<customView id="v"><rect key="frame" x="0" y="0" width="4" height="4"/></customView>)";

} // namespace

TEST(NibCompilerTest, ReadsTheObjectsANibNeeds) {
    InterfaceDocument document;
    std::string error;
    ASSERT_TRUE(readXib(documentWith(R"(
    <customObject id="-1" customClass="FirstResponder"/>
    <customObject id="-3" userLabel="Application" customClass="NSObject"/>
    <customView id="v" customClass="Mine">
      <rect key="frame" x="1.5" y="-2" width="300" height="200.25"/>
      <autoresizingMask key="autoresizingMask" flexibleMinX="YES" widthSizable="NO" flexibleMaxX="YES"
                        flexibleMinY="YES" heightSizable="YES" flexibleMaxY="YES"/>
    </customView>)"),
                        document, error))
        << error;
    ASSERT_EQ(document.views.size(), 1u);
    const InterfaceView& view = document.views[0];
    EXPECT_EQ(view.identifier, "v");
    EXPECT_EQ(view.className, "Mine");
    EXPECT_EQ(view.x, 1.5);
    EXPECT_EQ(view.y, -2);
    EXPECT_EQ(view.width, 300);
    EXPECT_EQ(view.height, 200.25);
    EXPECT_EQ(view.autoresizingMask, 1u | 4u | 8u | 16u | 32u);
    ASSERT_EQ(document.outlets.size(), 1u);
    EXPECT_EQ(document.outlets[0].source, InterfaceDocument::kOwner);
    EXPECT_EQ(document.outlets[0].property, "view");
    EXPECT_EQ(document.outlets[0].destination, "v");
}

TEST(NibCompilerTest, RefusesWhatItCannotCarryAndSaysWhat) {
    struct Case {
        const char* what;
        std::string document;
        const char* message;
    };
    const Case cases[] = {
        {"not XML", "<document><objects><customView id=", "not well-formed XML"},
        {"not an interface document", "<plist version=\"1.0\"><dict/></plist>",
         "not a Cocoa interface document"},
        {"no objects",
         R"(<document type="com.apple.InterfaceBuilder3.Cocoa.XIB"><dependencies/></document>)",
         "no <objects>"},
        {"resources",
         R"(<document type="com.apple.InterfaceBuilder3.Cocoa.XIB"><objects/><resources/></document>)",
         "<resources> in the document is not supported"},
        {"a subview",
         documentWith(
             R"(<customView id="v"><subviews><customView id="s"/></subviews></customView>)"),
         "<subviews> in <customView id=\"v\"> is not supported"},
        {"a control", documentWith(kView + R"(<button id="b"/>)"),
         "<button id=\"b\"> in <objects> is not supported"},
        {"an object that is no placeholder",
         documentWith(kView + R"(<customObject id="c" customClass="Helper"/>)"),
         "only the placeholders"},
        {"an action",
         documentWith(
             R"(<customView id="v"><connections><action selector="go:" target="-2" id="a"/></connections></customView>)"),
         "<action id=\"a\"> in the connections of v is not supported"},
        {"an outlet to nothing", documentWith(R"(<customView id="w"/>)"),
         "names v, which is no object of the document"},
        {"an outlet to the first responder",
         documentWith(
             R"(<customObject id="-1"/><customView id="w"><connections><outlet property="p" destination="-1" id="o2"/></connections></customView>)" +
             kView),
         "names placeholder -1"},
        {"an id used twice", documentWith(kView + kView), "the id is used twice"},
        {"a reserved id", documentWith(R"(<customView id="NSOwner"/>)" + kView), "reserved"},
        {"a frame that is no number",
         documentWith(
             R"(<customView id="v"><rect key="frame" x="0" y="0" width="wide" height="4"/></customView>)"),
         "width=\"wide\" is not a number"},
        {"a frame of infinite size",
         documentWith(
             R"(<customView id="v"><rect key="frame" x="0" y="0" width="inf" height="4"/></customView>)"),
         "is not a number"},
        {"an autoresizing flag it does not know",
         documentWith(
             R"(<customView id="v"><autoresizingMask key="autoresizingMask" flexibleDepth="YES"/></customView>)"),
         "flexibleDepth=\"YES\" is not supported"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        InterfaceDocument document;
        std::string error;
        EXPECT_FALSE(readXib(testCase.document, document, error));
        EXPECT_NE(error.find(testCase.message), std::string::npos) << error;
    }
}

// The build's tool: a document it refuses fails the build and takes away the nib an earlier
// build made from it, so that no bundle ships a nib its document no longer says.
TEST(NibCompilerTest, TheToolFailsWithTheDocumentsNameAndLeavesNoNib) {
    const fs::path scratch =
        fs::temp_directory_path() / ("auwrap-nibc-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const fs::path input = scratch / "View.xib";
    const fs::path output = scratch / "View.gorm";
    const std::string command = std::string(NIB_COMPILER) + " " + input.string() + " " +
                                output.string() + " 2>" + (scratch / "err").string();

    std::ofstream(input) << documentWith(kView);
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_GT(fs::file_size(output / "objects.gorm"), 0u);

    std::ofstream(input) << documentWith(kView + R"(<button id="b"/>)");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(output)) << "the earlier nib is gone";

    // Named wrong, the output is no nib of the compiler's: nothing else in it goes.
    fs::create_directories(output);
    std::ofstream(output / "keep") << "not the compiler's";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(output / "keep"));
    std::ifstream err(scratch / "err");
    std::string message;
    std::getline(err, message);
    EXPECT_EQ(message, "auwrap-nib-compiler: " + input.string() +
                           ": <button id=\"b\"> in <objects> is not supported");
    fs::remove_all(scratch);
}
