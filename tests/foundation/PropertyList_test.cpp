// The property list reader, as the audio unit registry uses it on a component's Info.plist.
#include "TemporaryFolder.h"

#include <Foundation/PropertyList.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using auwrap::plist::parsePropertyList;
using auwrap::plist::readPropertyListFile;
using auwrap::plist::Value;

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

Value parsed(const std::string& body) {
    std::string error;
    std::optional<Value> value = parsePropertyList(plist(body), &error);
    EXPECT_TRUE(value.has_value()) << error;
    return value.value_or(Value{std::string()});
}

TEST(PropertyListTest, ReadsAComponentInfoPlist) {
    const Value info = parsed(R"(
        <dict>
            <key>CFBundleExecutable</key><string>DemoEffect</string>
            <key>AudioComponents</key>
            <array>
                <dict>
                    <key>type</key><string>aufx</string>
                    <key>subtype</key><string>Demo</string>
                    <key>manufacturer</key><string>AUWr</string>
                    <key>name</key><string>AUWrap: Demo Effect</string>
                    <key>version</key><integer>65536</integer>
                    <key>factoryFunction</key><string>DemoEffectFactory</string>
                    <key>sandboxSafe</key><true/>
                    <key>tags</key><array><string>Effects</string></array>
                </dict>
            </array>
        </dict>)");

    ASSERT_NE(info.findString("CFBundleExecutable"), nullptr);
    EXPECT_EQ(*info.findString("CFBundleExecutable"), "DemoEffect");
    const Value* components = info.find("AudioComponents");
    ASSERT_NE(components, nullptr);
    ASSERT_NE(components->asArray(), nullptr);
    ASSERT_EQ(components->asArray()->size(), 1u);

    const Value& component = components->asArray()->front();
    EXPECT_EQ(*component.findString("type"), "aufx");
    EXPECT_EQ(*component.findString("subtype"), "Demo");
    EXPECT_EQ(*component.findString("manufacturer"), "AUWr");
    EXPECT_EQ(*component.findString("factoryFunction"), "DemoEffectFactory");
    ASSERT_NE(component.find("version"), nullptr);
    EXPECT_EQ(*component.find("version")->asInteger(), 65536);
    EXPECT_EQ(*component.find("sandboxSafe")->asBoolean(), true);
    EXPECT_EQ(*component.find("tags")->asArray()->front().asString(), "Effects");

    // Lookups that do not fit answer null rather than something else.
    EXPECT_EQ(component.findString("version"), nullptr);
    EXPECT_EQ(component.find("missing"), nullptr);
    EXPECT_EQ(components->find("type"), nullptr);
    EXPECT_EQ(component.asArray(), nullptr);
}

TEST(PropertyListTest, KeepsTextExactly) {
    const Value info = parsed(R"(<dict>
        <key>escaped</key><string>a &amp; b &lt;c&gt;</string>
        <key>padded</key><string>  two  spaces  </string>
        <key>blank</key><string>   </string>
        <key>cdata</key><string><![CDATA[<raw>]]></string>
        <key>empty</key><string/>
        <key>k&#233;y</key><string>&#xE9;</string>
    </dict>)");
    EXPECT_EQ(*info.findString("escaped"), "a & b <c>");
    EXPECT_EQ(*info.findString("padded"), "  two  spaces  ");
    EXPECT_EQ(*info.findString("blank"), "   ");
    EXPECT_EQ(*info.findString("cdata"), "<raw>");
    EXPECT_EQ(*info.findString("empty"), "");
    EXPECT_EQ(*info.findString("k\xC3\xA9y"), "\xC3\xA9");
}

TEST(PropertyListTest, ReadsIntegersInRangeOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"0", 0},
        {" 12\n", 12},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Value> value =
            parsePropertyList(plist(std::string("<integer>") + c.text + "</integer>"));
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value->asInteger(), *c.value);
        }
    }
}

TEST(PropertyListTest, SkipsKindsItDoesNotModel) {
    const Value info = parsed(R"(<dict>
        <key>ratio</key><real>0.5</real>
        <key>kept</key><string>yes</string>
        <key>when</key><date>2024-01-01T00:00:00Z</date>
        <key>blob</key><data>AAEC</data>
        <key>list</key><array><real>1</real><integer>2</integer><data/></array>
    </dict>)");
    ASSERT_NE(info.asDictionary(), nullptr);
    EXPECT_EQ(info.asDictionary()->size(), 2u);
    EXPECT_EQ(info.find("ratio"), nullptr);
    EXPECT_EQ(*info.findString("kept"), "yes");
    ASSERT_EQ(info.find("list")->asArray()->size(), 1u);
    EXPECT_EQ(*info.find("list")->asArray()->front().asInteger(), 2);
}

TEST(PropertyListTest, LastOfRepeatedKeysWins) {
    const Value info = parsed("<dict><key>a</key><string>first</string>"
                              "<key>b</key><true/><key>a</key><string>second</string></dict>");
    EXPECT_EQ(info.asDictionary()->size(), 2u);
    EXPECT_EQ(*info.findString("a"), "second");
}

TEST(PropertyListTest, RejectsWhatIsNoPropertyList) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 1000; ++i) {
        deep += "</array>";
    }
    struct Case {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        {"not XML", "plain text"},
        {"unclosed element", plist("<dict><key>a</key><string>b</dict>")},
        {"another root", "<document><string>x</string></document>"},
        {"empty plist", plist("")},
        {"two values", plist("<string>a</string><string>b</string>")},
        {"unknown element", plist("<dict><key>a</key><float>1</float></dict>")},
        {"value without key", plist("<dict><string>lonely</string></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"root of a skipped kind", plist("<real>1.0</real>")},
        {"nesting past any real list", plist(deep)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parsePropertyList(c.xml, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(PropertyListTest, ReadsFiles) {
    TemporaryFolder folder;
    const std::string path =
        folder.write("Info.plist", plist("<dict><key>k</key><string>v</string></dict>"));
    std::optional<Value> value = readPropertyListFile(path);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value->findString("k"), "v");

    std::string error;
    EXPECT_FALSE(readPropertyListFile(folder.path() + "/missing.plist", &error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readPropertyListFile(folder.path(), &error).has_value());
}

} // namespace
