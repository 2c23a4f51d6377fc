// How auwrap-host fails: bad usage is 2; anything it cannot have on the way from the
// component to a view is 1, said in one line of its own on stderr, with nothing on stdout.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class BadUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadUsageTest, ExitsWithTwoAndSaysWhy) {
    std::vector<std::string> arguments{"--manual-clock"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const HostRun run = runHost(arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadUsageTest,
                         ::testing::Values(UsageCase{"NoViews", {"--views", "0"}},
                                           UsageCase{"TooManyViews", {"--views", "65"}},
                                           UsageCase{"ViewsNotANumber", {"--views", "two"}},
                                           UsageCase{"ViewsMissingItsValue", {"--views"}},
                                           UsageCase{"ZeroSeconds", {"--seconds", "0"}},
                                           UsageCase{"NegativeSeconds", {"--seconds", "-1"}},
                                           UsageCase{"OverAnHour", {"--seconds", "3600.5"}},
                                           UsageCase{"SecondsNotANumber", {"--seconds", "nan"}},
                                           UsageCase{"UnknownOption", {"--bogus"}},
                                           UsageCase{"TraceToNoFile", {"--trace", ""}},
                                           UsageCase{"StrayArgument", {"stray"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostUsageTest, HelpListsEveryOptionAndSucceeds) {
    const HostRun run = runHost({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--component", "--views", "--seconds", "--json", "--trace", "--manual-clock"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(HostUsageTest, LimitsThemselvesAreAccepted) {
    EXPECT_EQ(runHost({"--manual-clock", "--views", "64", "--seconds", "0.07"}).exitCode, 0);
    EXPECT_EQ(runHost({"--manual-clock", "--seconds", "3600", "--json"}).exitCode, 0);
}

// Makes the component the host is pointed at, broken in one way.
using ComponentMaker = std::function<fs::path(const ScratchFolder&)>;

struct UnavailableCase {
    const char* name;
    ComponentMaker component;
    const char* message;
};

fs::path demoAlone(const ScratchFolder& scratch) {
    return scratch.copy(DEMO_COMPONENT);
}

// The demo beside a copy of the view bundle, which `breakBundle` then spoils.
fs::path demoBesideBundle(const ScratchFolder& scratch,
                          const std::function<void(const fs::path&)>& breakBundle) {
    breakBundle(scratch.copy(VIEW_BUNDLE));
    return scratch.copy(DEMO_COMPONENT);
}

const UnavailableCase kUnavailable[] = {
    {"MissingComponent", [](const ScratchFolder& s) { return s.path() / "Nowhere.component"; },
     "cannot register component"},
    {"ComponentWithoutExecutable",
     [](const ScratchFolder& s) {
         const fs::path component = demoAlone(s);
         fs::remove(component / "DemoEffect");
         return component;
     },
     "cannot register component"},
    {"ViewBundleMissing", demoAlone, "no view bundle at"},
    {"FactoryClassMissing",
     [](const ScratchFolder&) { return fs::path(FIXTURE_FOLDER "/NoSuchFactory.component"); },
     "no class \"NoSuchFactory\" in view bundle"},
    {"ClassIsNoViewFactory",
     [](const ScratchFolder&) { return fs::path(FIXTURE_FOLDER "/NotAFactory.component"); },
     "class \"AUWrapCocoaView\" does not adopt AUCocoaUIBase"},
};

void PrintTo(const UnavailableCase& unavailable, std::ostream* out) {
    *out << unavailable.name;
}

class UnavailableTest : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(UnavailableTest, ExitsWithOneAndOneLine) {
    ScratchFolder scratch;
    const fs::path component = GetParam().component(scratch);
    const HostRun run = runHost({"--manual-clock", "--component", component.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("auwrap-host: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Components, UnavailableTest, ::testing::ValuesIn(kUnavailable),
                         [](const auto& info) { return std::string(info.param.name); });

// The platform says what it could not do on its own line before the host's.
TEST(HostFailureTest, BrokenViewBundleEndsWithTheHostsLine) {
    struct Case {
        const char* name;
        const char* removed;
        const char* message;
    };
    const Case cases[] = {
        {"no nib", "Resources/AUWrapCocoaView.gorm", "answered no view to request 1 of 2"},
        {"no executable", "AUWrapCocoaView", "cannot load view bundle"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const fs::path component = demoBesideBundle(
            scratch, [&](const fs::path& bundle) { fs::remove_all(bundle / c.removed); });
        const HostRun run =
            runHost({"--manual-clock", "--views", "2", "--component", component.string()});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        const std::vector<std::string> lines = run.errLines();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back().rfind("auwrap-host: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(lines.back().find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
}

// An exception from the plug-in's code, of either kind, during a request or a tick ends the
// run with one line that names it; the platform may have its say on lines before it.
TEST(HostFailureTest, ExceptionsFromTheEditorEndTheRunWithTheirName) {
    struct Case {
        const char* component;
        const char* message;
    };
    const Case cases[] = {
        {"ThrowsInOpen",
         "a view request raised C++ exception std::runtime_error: the editor cannot open"},
        {"ThrowsInIdle", "a run-loop callout raised C++ exception std::out_of_range: the "
                         "editor idled out of range"},
        {"RaisesInOpen", "a view request raised Objective-C exception NSInvalidArgumentException"},
        {"RaisesInIdle", "a run-loop callout raised Objective-C exception FixtureIdleFailure: "
                         "the editor gave up idling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const HostRun run = runHost({"--manual-clock", "--views", "2", "--component",
                                     std::string(FIXTURE_FOLDER "/") + c.component + ".component"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = run.errLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(std::string("auwrap-host: ") + c.message, 0), 0u) << run.err;
    }
}

// A component or bundle made to hurt: each ends the run with exit 1 and a last line of the
// host's that says what is wrong, never a crash, a bus error or code run from elsewhere. The
// platform may say its piece on lines before (GNUstep's property-list reader does).
struct HostileCase {
    const char* name;
    ComponentMaker component;
    const char* message;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

fs::path demoWithPlist(const ScratchFolder& scratch, const std::string& from,
                       const std::string& to) {
    const fs::path component = demoBesideBundle(scratch, [](const fs::path&) {});
    replaceInFile(component / "Resources/Info.plist", from, to);
    return component;
}

fs::path demoWithFactory(const ScratchFolder& scratch, const std::string& factory) {
    return demoWithPlist(scratch, "<string>DemoEffectFactory</string>",
                         "<string>" + factory + "</string>");
}

// The real platform reads an Info.plist saved as UTF-16 XML, in either byte order; GNUstep's
// reader takes UTF-8 only, and is given the same list as UTF-8.
std::string asUtf16(const std::string& ascii, bool bigEndian) {
    std::string text = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const char c : ascii) {
        text += bigEndian ? '\0' : c;
        text += bigEndian ? c : '\0';
    }
    return text;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void saveAsUtf16(const fs::path& plist, bool bigEndian, const std::string& tail = "") {
    replaceInFile(plist, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    const std::string text = fileText(plist);
    std::ofstream(plist, std::ios::binary | std::ios::trunc) << asUtf16(text, bigEndian) + tail;
}

// The component's Info.plist in UTF-16, `tail` (UTF-16 too) after it; and the view
// bundle's as well when `viewBundleToo`.
fs::path demoWithUtf16Plist(const ScratchFolder& scratch, bool bigEndian,
                            const std::string& tail = "", bool viewBundleToo = false) {
    const fs::path component = demoBesideBundle(scratch, [&](const fs::path& bundle) {
        if (viewBundleToo)
            saveAsUtf16(bundle / "Resources/Info.plist", bigEndian);
    });
    saveAsUtf16(component / "Resources/Info.plist", bigEndian, tail);
    return component;
}

// The view's document with `from` replaced by `to` (the first of each), or cut at `from` when
// `to` is null.
std::string viewDocumentWith(const std::string& from, const char* to) {
    // As GNUstep's xib loader takes it headless (cmake/headless-xib.cmake).
    std::string xib = fileText(VIEW_XIB);
    const std::string label = " userLabel=\"Application\"";
    xib.erase(xib.find(label), label.size());
    const size_t at = xib.find(from);
    if (to == nullptr)
        xib.resize(at);
    else
        xib.replace(at, from.size(), to);
    return xib;
}

// The demo beside a copy of the view bundle whose nib is a xib, the view's document changed
// as `viewDocumentWith` does. Whatever nib the bundle carries goes, so that the loader has
// this one.
fs::path demoWithXib(const ScratchFolder& scratch, const std::string& from, const char* to) {
    const std::string xib = viewDocumentWith(from, to);
    return demoBesideBundle(scratch, [&](const fs::path& bundle) {
        for (const auto& entry : fs::directory_iterator(bundle / "Resources"))
            if (entry.path().stem() == "AUWrapCocoaView")
                fs::remove_all(entry.path());
        std::ofstream(bundle / "Resources/AUWrapCocoaView.xib", std::ios::binary) << xib;
    });
}

const fs::path kCompiledNib = "Resources/AUWrapCocoaView.gorm/objects.gorm";

// The demo beside a copy of the view bundle whose compiled nib `spoil` damages in place.
fs::path demoWithCompiledNib(const ScratchFolder& scratch,
                             const std::function<void(const fs::path& nib)>& spoil) {
    return demoBesideBundle(scratch, [&](const fs::path& bundle) { spoil(bundle / kCompiledNib); });
}

// The shipped compiled nib cut where its first `marker` begins (plus `past` bytes), or
// `fromTheEnd` bytes before its end when `marker` is null.
fs::path demoWithNibCutShort(const ScratchFolder& scratch, const char* marker, size_t past,
                             size_t fromTheEnd = 0) {
    return demoWithCompiledNib(scratch, [&](const fs::path& nib) {
        const std::string archive = fileText(nib);
        const size_t at =
            marker != nullptr ? archive.find(marker) + past : archive.size() - fromTheEnd;
        fs::resize_file(nib, at);
    });
}

// Compiles `document` with the build's own nib compiler into the nib folder of `nib`.
void compileNib(const ScratchFolder& scratch, const std::string& document, const fs::path& nib) {
    const fs::path xib = scratch.path() / "AUWrapCocoaView.xib";
    std::ofstream(xib, std::ios::binary | std::ios::trunc) << document;
    const std::string command = std::string("'" NIB_COMPILER "' '") + xib.string() + "' '" +
                                nib.parent_path().string() + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "the nib compiler refused the document: " << command;
}

// The demo beside a copy of the view bundle whose nib the build's own compiler made from
// the view's document changed as `viewDocumentWith` does: a nib that compiles, and that
// GNUstep's loader then cannot honour.
fs::path demoWithNibCompiledFrom(const ScratchFolder& scratch, const std::string& from,
                                 const char* to) {
    return demoWithCompiledNib(scratch, [&](const fs::path& nib) {
        compileNib(scratch, viewDocumentWith(from, to), nib);
    });
}

// Entities that expand to a gigabyte: ten of the one before, nine times over.
std::string expandingEntities(const std::string& root) {
    std::string doctype = "<!DOCTYPE " + root + " [\n<!ENTITY e0 \"0123456789\">\n";
    for (int level = 1; level <= 9; ++level) {
        std::string tenfold;
        for (int copy = 0; copy < 10; ++copy)
            tenfold += "&e" + std::to_string(level - 1) + ";";
        doctype += "<!ENTITY e" + std::to_string(level) + " \"" + tenfold + "\">\n";
    }
    return doctype + "]>\n";
}

std::string externalEntity(const std::string& root) {
    return "<!DOCTYPE " + root + " [\n<!ENTITY e9 SYSTEM \"file:///etc/passwd\">\n]>\n";
}

constexpr const char* kXibStart = "<document ";
constexpr size_t kHundredMegabytes = size_t{100} << 20;

// The component's Info.plist (or the view bundle's) with a document type of its own, whose
// entity e9 stands for the development region.
fs::path demoWithPlistDoctype(const ScratchFolder& scratch, bool ofViewBundle,
                              const std::string& doctype) {
    auto spoil = [&](const fs::path& plist) {
        std::string text = fileText(plist);
        const size_t existing = text.find("<!DOCTYPE");
        if (existing != std::string::npos)
            text.erase(existing, text.find('>', existing) + 1 - existing);
        text.insert(text.find("<plist"), doctype);
        const std::string region = "<string>English</string>";
        text.replace(text.find(region), region.size(), "<string>&e9;</string>");
        std::ofstream(plist, std::ios::binary | std::ios::trunc) << text;
    };
    const fs::path component = demoBesideBundle(scratch, [&](const fs::path& bundle) {
        if (ofViewBundle)
            spoil(bundle / "Resources/Info.plist");
    });
    if (!ofViewBundle)
        spoil(component / "Resources/Info.plist");
    return component;
}

constexpr const char* kNoView = "the view factory answered no view to request 1 of 1";
constexpr const char* kOwnEntities =
    "Info.plist: its document type declares entities of its own, which no property list has";

const HostileCase kHostile[] = {
    // GNUstep's xib loader, given broken documents, fails and says so; the factory answers
    // no view.
    {"XibCutShort", [](const ScratchFolder& s) { return demoWithXib(s, "<customView", nullptr); },
     kNoView},
    {"XibClassUnknown",
     [](const ScratchFolder& s) {
         return demoWithXib(s, "customClass=\"AUWrapCocoaView\"", "customClass=\"NoSuchView\"");
     },
     kNoView},
    {"XibClassNotAView",
     [](const ScratchFolder& s) {
         return demoWithXib(s, "<customView id=\"c22-O7-iKe\" customClass=\"AUWrapCocoaView\"",
                            "<customView id=\"c22-O7-iKe\" customClass=\"NSObject\"");
     },
     kNoView},
    {"XibClassIsTheFactory",
     [](const ScratchFolder& s) {
         return demoWithXib(s, "customClass=\"AUWrapCocoaView\"",
                            "customClass=\"AUWrapCocoaViewFactory\"");
     },
     kNoView},
    {"XibNested100000Deep",
     [](const ScratchFolder& s) {
         std::string nested;
         for (int depth = 0; depth < 100000; ++depth)
             nested += "<view>";
         for (int depth = 0; depth < 100000; ++depth)
             nested += "</view>";
         return demoWithXib(s, "</objects>", (nested + "</objects>").c_str());
     },
     kNoView},
    {"XibEntityExpansion",
     [](const ScratchFolder& s) {
         const std::string head = expandingEntities("document") + kXibStart + "label=\"&e9;\" ";
         return demoWithXib(s, kXibStart, head.c_str());
     },
     kNoView},
    {"XibExternalEntity",
     [](const ScratchFolder& s) {
         const std::string head = externalEntity("document") + kXibStart + "label=\"&e9;\" ";
         return demoWithXib(s, kXibStart, head.c_str());
     },
     kNoView},
    {"Xib100MB",
     [](const ScratchFolder& s) {
         const std::string tail = "<!--" + std::string(kHundredMegabytes, 'x') + "--></document>";
         return demoWithXib(s, "</document>", tail.c_str());
     },
     kNoView},
    {"XibAttribute100MB",
     [](const ScratchFolder& s) {
         const std::string head =
             kXibStart + ("label=\"" + std::string(kHundredMegabytes, 'x')) + "\" ";
         return demoWithXib(s, kXibStart, head.c_str());
     },
     kNoView},
    // The bundle ships its nib compiled: GNUstep's archived-interface loader, given one
    // damaged after the build or made from a document it cannot honour, fails and says so;
    // the factory answers no view.
    {"CompiledNibEmpty",
     [](const ScratchFolder& s) {
         return demoWithCompiledNib(s, [](const fs::path& nib) { fs::resize_file(nib, 0); });
     },
     kNoView},
    {"CompiledNibIsTheDocument",
     [](const ScratchFolder& s) {
         return demoWithCompiledNib(s, [](const fs::path& nib) {
             std::ofstream(nib, std::ios::binary | std::ios::trunc) << fileText(VIEW_XIB);
         });
     },
     kNoView},
    {"CompiledNibCutShortInItsHeader",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, "GNUstep archive", 20); }, kNoView},
    {"CompiledNibCutShortBeforeTheView",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, "GSCustomView", 0); }, kNoView},
    {"CompiledNibCutShortAfterTheView",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, nullptr, 0, 8); }, kNoView},
    // Cut inside a record the decoder has begun: a string, the table of names, the last value.
    {"CompiledNibCutShortInAString",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, "AUWrapCocoaView", 5); }, kNoView},
    {"CompiledNibCutShortInItsNameTable",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, "NSDictionary", 24); }, kNoView},
    {"CompiledNibShortOfItsLastByte",
     [](const ScratchFolder& s) { return demoWithNibCutShort(s, nullptr, 0, 1); }, kNoView},
    {"CompiledNibClassUnknown",
     [](const ScratchFolder& s) {
         return demoWithNibCompiledFrom(s, "customClass=\"AUWrapCocoaView\"",
                                        "customClass=\"NoSuchView\"");
     },
     kNoView},
    {"CompiledNibClassNotAView",
     [](const ScratchFolder& s) {
         return demoWithNibCompiledFrom(s, "customClass=\"AUWrapCocoaView\"",
                                        "customClass=\"NSObject\"");
     },
     kNoView},
    {"CompiledNibClassIsTheFactory",
     [](const ScratchFolder& s) {
         return demoWithNibCompiledFrom(s, "customClass=\"AUWrapCocoaView\"",
                                        "customClass=\"AUWrapCocoaViewFactory\"");
     },
     kNoView},
    // Property lists never get as far as GNUstep's reader with a document type of their own.
    {"InfoPlistEntityExpansion",
     [](const ScratchFolder& s) {
         return demoWithPlistDoctype(s, false, expandingEntities("plist"));
     },
     kOwnEntities},
    {"InfoPlistExternalEntity",
     [](const ScratchFolder& s) { return demoWithPlistDoctype(s, false, externalEntity("plist")); },
     kOwnEntities},
    {"ViewBundleInfoPlistEntityExpansion",
     [](const ScratchFolder& s) {
         return demoWithPlistDoctype(s, true, expandingEntities("plist"));
     },
     kOwnEntities},
    {"ViewBundleInfoPlistExternalEntity",
     [](const ScratchFolder& s) { return demoWithPlistDoctype(s, true, externalEntity("plist")); },
     kOwnEntities},
    {"FactoryIsACLibraryFunction",
     [](const ScratchFolder& s) { return demoWithFactory(s, "abort"); },
     "no factory function 'abort' in"},
    {"FactoryIsAnotherCLibraryFunction",
     [](const ScratchFolder& s) { return demoWithFactory(s, "getenv"); },
     "no factory function 'getenv' in"},
    {"FactoryIsData", [](const ScratchFolder& s) { return demoWithFactory(s, "environ"); },
     "no factory function 'environ' in"},
    {"ComponentExecutableCutShort",
     [](const ScratchFolder& s) {
         const fs::path component = demoBesideBundle(s, [](const fs::path&) {});
         fs::resize_file(component / "DemoEffect", 4096);
         return component;
     },
     "DemoEffect: cut short: its headers name bytes up to"},
    {"ViewBundleExecutableCutShort",
     [](const ScratchFolder& s) {
         return demoBesideBundle(
             s, [](const fs::path& bundle) { fs::resize_file(bundle / "AUWrapCocoaView", 4096); });
     },
     "AUWrapCocoaView.bundle: cut short: its headers name bytes up to"},
    {"ComponentExecutableOutsideItsBundle",
     [](const ScratchFolder& s) {
         return demoWithPlist(s, "<string>DemoEffect</string>",
                              "<string>../../../x/DemoEffect</string>");
     },
     "'CFBundleExecutable' must name a file in the bundle's own folder"},
    {"ViewBundleExecutableOutsideIt",
     [](const ScratchFolder& s) {
         return demoBesideBundle(s, [](const fs::path& bundle) {
             replaceInFile(bundle / "Resources/Info.plist", "<string>AUWrapCocoaView</string>",
                           "<string>../../DemoEffect.component/DemoEffect</string>");
         });
     },
     "its executable lies outside it"},
    {"ViewBundlePropertyListMadeToMisleadTheReader",
     [](const ScratchFolder& s) {
         return demoBesideBundle(s, [](const fs::path& bundle) {
             // A binary list whose trailer claims more objects than it holds.
             std::string list = "bplist00";
             list += std::string("\x08\x08", 2);                        // one object: false
             list += std::string(6, '\0') + std::string("\x01\x01", 2); // offset and ref sizes
             list += std::string(7, '\0') + std::string("\x7f", 1);     // 127 objects
             list += std::string(8, '\0');                              // top object 0
             list += std::string(7, '\0') + std::string("\x09", 1);     // offset table at 9
             std::ofstream(bundle / "Resources/Info.plist", std::ios::binary | std::ios::trunc)
                 << list;
         });
     },
     "Info.plist: binary property list: its offset table lies outside it"},
    // XML that is not well formed never reaches GNUstep's reader, which on `<?>` (an
    // instruction whose end is its own beginning) would ask for memory of a negative length
    // and read past the list, and on an instruction that never ends, then `&#`, overrun a
    // buffer of its own.
    {"InfoPlistInstructionEndsWhereItBegins",
     [](const ScratchFolder& s) {
         const fs::path component = demoAlone(s);
         std::ofstream(component / "Resources/Info.plist", std::ios::binary | std::ios::trunc)
             << "<?>\xff"
                "b<";
         return component;
     },
     "unreadable Info.plist: not well-formed XML (line 1: "},
    {"InfoPlistInstructionUnended",
     [](const ScratchFolder& s) {
         return demoWithPlist(s, "<plist", "<?plist-editor ignored <plist");
     },
     "unreadable Info.plist: not well-formed XML (line "},
    {"NameNotUtf8",
     [](const ScratchFolder& s) {
         return demoWithPlist(s, "DemoEffect</string>", "Demo\xff\xfe</string>");
     },
     "unreadable Info.plist"},
    {"NameOversized",
     [](const ScratchFolder& s) {
         return demoWithPlist(s, "Velmaric: DemoEffect", std::string(5000, 'n'));
     },
     "'name' is longer than 1024 bytes"},
    {"Utf16NameWithASurrogateWithoutItsPair",
     [](const ScratchFolder& s) {
         return demoWithUtf16Plist(s, false, std::string("\x00\xd8\x41\x00", 4));
     },
     "unreadable Info.plist: not valid UTF-16 text"},
    {"Utf16LargerAsUtf8ThanTheReaderIsGiven",
     [](const ScratchFolder& s) {
         // 700,000 bytes of UTF-16, 1,050,000 of UTF-8: U+20AC is three bytes there.
         std::string euros;
         for (int count = 0; count < 350000; ++count)
             euros += std::string("\xac\x20", 2);
         return demoWithUtf16Plist(s, false, euros);
     },
     "unreadable Info.plist: larger than 1048576 bytes"},
    {"PathLongerThanTheSystemTakes",
     [](const ScratchFolder& s) { return s.path() / (std::string(5000, 'p') + ".component"); },
     "path too long (5"},
};

class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, EndsWithOneAndSaysWhy) {
    ScratchFolder scratch;
    const fs::path component = GetParam().component(scratch);
    const HostRun run = runHost({"--manual-clock", "--component", component.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.errLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("auwrap-host: ", 0), 0u) << run.err;
    EXPECT_NE(lines.back().find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostileInputTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// The sanitized builds let the leak checker pass over what GNUstep's nib loaders lose when a
// load fails, by the names of GNUstep's calls or the addresses of its own records, never by
// what runs beneath them: a class of the component's, named by the nib, that drops an
// allocation as GNUstep makes it, still has that allocation reported, and alone, when the
// load then fails. The component finds the view bundle beside it.
TEST(HostLeakFenceTest, ALeakOfOursInAFailedNibLoadIsStillReported) {
#if __has_feature(address_sanitizer)
    const std::string leakyView =
        "<customView id=\"leaky\" customClass=\"FixtureLeakyView\">"
        "<rect key=\"frame\" x=\"0.0\" y=\"0.0\" width=\"10\" height=\"10\"/></customView>";
    const std::string unknownView =
        "<customView id=\"unknown\" customClass=\"NoSuchView\">"
        "<rect key=\"frame\" x=\"0.0\" y=\"0.0\" width=\"10\" height=\"10\"/></customView>";
    struct Case {
        const char* name;
        std::function<void(const ScratchFolder&, const fs::path& bundle)> spoil;
        // GNUstep's archived-interface loader keeps a nib's objects in a set, whose order
        // follows their addresses: the unknown class may fail the load before the leaking
        // object is made, and then nothing of ours is lost, and nothing may be reported.
        bool mayFailFirst = false;
    };
    const Case cases[] = {
        {"compiled nib cut short after the leaking object",
         [&](const ScratchFolder& s, const fs::path& bundle) {
             compileNib(s, viewDocumentWith("<customView ", (leakyView + "<customView ").c_str()),
                        bundle / kCompiledNib);
             fs::resize_file(bundle / kCompiledNib, fs::file_size(bundle / kCompiledNib) - 8);
         }},
        {"compiled nib with a class unknown after the leaking object",
         [&](const ScratchFolder& s, const fs::path& bundle) {
             compileNib(s,
                        viewDocumentWith("<customView ",
                                         (leakyView + unknownView + "<customView ").c_str()),
                        bundle / kCompiledNib);
         },
         true},
        {"xib with a class unknown after the leaking object",
         [&](const ScratchFolder&, const fs::path& bundle) {
             fs::remove_all(bundle / kCompiledNib.parent_path());
             std::ofstream(bundle / "Resources/AUWrapCocoaView.xib", std::ios::binary)
                 << viewDocumentWith("<customView ",
                                     (leakyView + unknownView + "<customView ").c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path component = scratch.copy(FIXTURE_FOLDER "/LeaksInANibObject.component");
        c.spoil(scratch, scratch.copy(VIEW_BUNDLE));
        const HostRun run = runHost({"--manual-clock", "--component", component.string()});
        EXPECT_NE(run.err.find("auwrap-host: the view factory answered no view to request 1 of 1"),
                  std::string::npos)
            << run.err;
        if (run.err.find("FixtureLeakyView made") == std::string::npos) {
            EXPECT_TRUE(c.mayFailFirst) << "the leaking object was never made";
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_NE(run.exitCode, 0) << run.err;
        EXPECT_NE(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("FixtureLeakyView"), std::string::npos) << run.err;
        EXPECT_NE(
            run.err.find("SUMMARY: AddressSanitizer: 1000 byte(s) leaked in 1 allocation(s)."),
            std::string::npos)
            << run.err;
    }
#else
    GTEST_SKIP() << "the leak checker is in the asan build";
#endif
}

// GNUstep reads every argument of the process and its whole environment as UTF-8, which a
// Linux file name need not be: the host says which one is not, in one line, before GNUstep
// sees it. A path may well be the user's own file (1); any other argument is bad usage (2).
struct NotTextCase {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& notTextFolder)> arguments;
    const char* environment; // a NAME=VALUE to run with, or null
    int exitCode;
    const char* message;
};

void PrintTo(const NotTextCase& notText, std::ostream* out) {
    *out << notText.name;
}

const NotTextCase kNotText[] = {
    {"ComponentPath",
     [](const fs::path& f) {
         return std::vector<std::string>{"--component", (f / "DemoEffect.component").string()};
     },
     nullptr, 1, "the path given to --component is not valid UTF-8 (byte "},
    {"ComponentPathJoinedToItsOption",
     [](const fs::path& f) {
         return std::vector<std::string>{"--component=" + (f / "DemoEffect.component").string()};
     },
     nullptr, 1, "the path given to --component is not valid UTF-8 (byte "},
    {"TracePath",
     [](const fs::path& f) {
         return std::vector<std::string>{"--trace", (f / "run.json").string()};
     },
     nullptr, 1, "the path given to --trace is not valid UTF-8"},
    {"ScreenshotPath",
     [](const fs::path& f) {
         return std::vector<std::string>{"--screenshot", (f / "view.png").string()};
     },
     nullptr, 1, "the path given to --screenshot is not valid UTF-8"},
    {"OptionValue",
     [](const fs::path&) {
         return std::vector<std::string>{"--views", "\xff"};
     },
     nullptr, 2, "argument 3 is not valid UTF-8 (byte 0)"},
    {"OverlongStrayArgument",
     [](const fs::path&) { return std::vector<std::string>{"st\xc0\x80ray"}; }, nullptr, 2,
     "argument 2 is not valid UTF-8 (byte 2)"},
    {"EnvironmentWithASurrogate", [](const fs::path&) { return std::vector<std::string>{}; },
     "AUWRAP_NOT_TEXT=\xed\xa0\x80", 1,
     "a variable of the environment is not valid UTF-8 (byte 16)"},
};

class NotTextTest : public ::testing::TestWithParam<NotTextCase> {};

TEST_P(NotTextTest, EndsBeforeGNUstepWithOneLine) {
    ScratchFolder scratch;
    // A real folder holding the demo: the name is all that is wrong.
    const fs::path folder = scratch.path() / "take\xff";
    fs::create_directory(folder);
    fs::copy(DEMO_COMPONENT, folder / "DemoEffect.component", fs::copy_options::recursive);
    std::vector<std::string> arguments{"--manual-clock"};
    for (const std::string& argument : GetParam().arguments(folder))
        arguments.push_back(argument);
    std::string variable = GetParam().environment != nullptr ? GetParam().environment : "";
    if (!variable.empty())
        putenv(variable.data());
    const HostRun run = runHost(arguments);
    if (!variable.empty())
        unsetenv(variable.substr(0, variable.find('=')).c_str());
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind(std::string("auwrap-host: ") + GetParam().message, 0), 0u) << lines[0];
    EXPECT_FALSE(fs::exists(folder / "run.json"));
    EXPECT_FALSE(fs::exists(folder / "view.png"));
}

INSTANTIATE_TEST_SUITE_P(ArgumentsAndEnvironment, NotTextTest, ::testing::ValuesIn(kNotText),
                         [](const auto& info) { return std::string(info.param.name); });

// GNUstep's reader is given the same list as UTF-8: the component's, and the view bundle's
// (of which GNUstep's NSBundle, reading it first itself, says on a line that it could not).
TEST(HostInfoPlistTest, Utf16IsReadLikeUtf8InEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ScratchFolder scratch;
        const HostRun run = runHost({"--manual-clock", "--seconds", "0.05", "--component",
                                     demoWithUtf16Plist(scratch, bigEndian, "", true).string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Velmaric: DemoEffect"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("open_calls    1"), std::string::npos) << run.out;
    }
}

// Where the report or the trace cannot go: exit 1 and one line on stderr that says why;
// what can be known before the run (a closed output, a trace file that takes no bytes) is
// said before anything runs.
TEST(HostFailureTest, OutputsThatCannotBeWrittenAreSaid) {
    ScratchFolder scratch;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        HostOutput output;
        const char* message;
    };
    const Case cases[] = {
        {"report to a full device",
         {},
         HostOutput::full,
         "auwrap-host: cannot write the report to standard output: No space left on device"},
        {"standard output closed",
         {},
         HostOutput::closed,
         "auwrap-host: standard output is closed: there is nowhere to write the report"},
        {"trace to a full device",
         {"--trace", "/dev/full"},
         HostOutput::captured,
         "auwrap-host: cannot write the trace to /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--manual-clock"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const HostRun run = runHost(arguments, c.output);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errLines(), std::vector<std::string>{c.message});
    }
}

TEST(HostFailureTest, UnwritableTraceFailsBeforeAnythingRuns) {
    ScratchFolder scratch;
    const HostRun run = runHost(
        {"--manual-clock", "--trace", (scratch.path() / "no/such/folder/run.json").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write the trace"), std::string::npos) << run.err;
}

} // namespace
