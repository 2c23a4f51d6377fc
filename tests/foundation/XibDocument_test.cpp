// The reader of interface files, apart from the runtime: what it takes from a file and what
// it refuses.
#include <AppKit/XibDocument.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using auwrap::parseXibDocument;
using auwrap::XibDocument;

std::string xib(const std::string& objects) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<document type=\"com.apple.InterfaceBuilder3.Cocoa.XIB\" version=\"3.0\">"
           "<objects>" +
           objects + "</objects></document>";
}

bool sameRect(NSRect a, NSRect b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

TEST(XibDocumentTest, ReadsViewsAndTheOwnersOutlets) {
    std::string error;
    const std::optional<XibDocument> document = parseXibDocument(xib(R"(
        <customObject id="-2" userLabel="File's Owner" customClass="AUWrapCocoaViewFactory">
            <connections>
                <outlet property="uiViewInstance" destination="c22-O7-iKe" id="abc-12-xyz"/>
            </connections>
        </customObject>
        <customObject id="-1" userLabel="First Responder" customClass="FirstResponder"/>
        <customObject id="-3" userLabel="Application" customClass="NSObject"/>
        <customView id="c22-O7-iKe" customClass="AUWrapCocoaView">
            <rect key="frame" x="0.0" y="0.0" width="400" height="300"/>
        </customView>)"),
                                                                 &error);
    ASSERT_TRUE(document.has_value()) << error;
    ASSERT_EQ(document->views.size(), 1u);
    EXPECT_EQ(document->views[0].id, "c22-O7-iKe");
    EXPECT_EQ(document->views[0].className, "AUWrapCocoaView");
    EXPECT_TRUE(sameRect(document->views[0].frame, NSMakeRect(0, 0, 400, 300)));
    ASSERT_EQ(document->ownerOutlets.size(), 1u);
    EXPECT_EQ(document->ownerOutlets[0].property, "uiViewInstance");
    EXPECT_EQ(document->ownerOutlets[0].destination, "c22-O7-iKe");
}

TEST(XibDocumentTest, FillsInWhatTheFileLeavesOut) {
    const std::optional<XibDocument> document = parseXibDocument(xib(R"(
        <customView id="plain"/>
        <customView id="bounded"><rect key="bounds" x="1" y="1" width="5" height="5"/></customView>
        <customView id="partial"><rect key="frame" x="-2.5" width="8"/></customView>)"));
    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(document->views.size(), 3u);
    EXPECT_EQ(document->views[0].className, "NSView");
    EXPECT_TRUE(sameRect(document->views[0].frame, NSZeroRect));
    EXPECT_TRUE(sameRect(document->views[1].frame, NSZeroRect));
    EXPECT_TRUE(sameRect(document->views[2].frame, NSMakeRect(-2.5, 0, 8, 0)));
    EXPECT_TRUE(document->ownerOutlets.empty());
}

TEST(XibDocumentTest, LeavesAsideWhatNibLoadingDoesNotMake) {
    const std::optional<XibDocument> document = parseXibDocument(xib(R"(
        <customObject id="-2" userLabel="File's Owner" customClass="Owner">
            <connections>
                <action selector="go:" target="top" id="act"/>
                <outlet property="mine" destination="top" id="o1"/>
            </connections>
        </customObject>
        <customObject id="helper" customClass="Helper">
            <connections><outlet property="theirs" destination="top" id="o2"/></connections>
        </customObject>
        <window id="win"/>
        <customView id="top">
            <subviews><customView id="nested"/></subviews>
        </customView>)"));
    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(document->views.size(), 1u);
    EXPECT_EQ(document->views[0].id, "top");
    ASSERT_EQ(document->ownerOutlets.size(), 1u);
    EXPECT_EQ(document->ownerOutlets[0].property, "mine");
}

TEST(XibDocumentTest, RefusesBrokenFiles) {
    struct Case {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        {"not XML", "<document><objects>"},
        {"another root", "<plist><objects/></plist>"},
        {"no objects", "<document/>"},
        {"view without id", xib("<customView customClass=\"V\"/>")},
        {"id used twice", xib("<customView id=\"a\"/><customView id=\"a\"/>")},
        {"frame that is no number",
         xib("<customView id=\"a\"><rect key=\"frame\" x=\"left\"/></customView>")},
        {"frame that is not finite",
         xib("<customView id=\"a\"><rect key=\"frame\" width=\"nan\"/></customView>")},
        {"outlet without property",
         xib("<customObject id=\"-2\"><connections><outlet destination=\"a\"/></connections>"
             "</customObject>")},
        {"outlet without destination",
         xib("<customObject id=\"-2\"><connections><outlet property=\"p\"/></connections>"
             "</customObject>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parseXibDocument(c.xml, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
