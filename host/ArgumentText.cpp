// GNUstep turns every argument and environment variable of the process into a string the
// first time anything asks for one (the user defaults do, early: in the sanitized builds,
// before main). A byte sequence that is not UTF-8, which a Linux file name may well be,
// makes it raise there: an uncaught exception before main, or, later, a failure blamed on
// whatever was being read at the time. The host looks first, before anything of GNUstep's
// runs, and ends the run with one line that says which.
#include <AUWrapPlatform/MessageText.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// The options whose value names a file.
constexpr const char* kPathOptions[] = {"--component", "--trace", "--screenshot"};

const char* pathOptionNamed(const std::string& argument) {
    for (const char* option : kPathOptions)
        if (argument == option)
            return option;
    return nullptr;
}

// `--option=value`: the option, if it takes a path.
const char* pathOptionJoinedTo(const std::string& argument) {
    for (const char* option : kPathOptions) {
        const size_t length = std::strlen(option);
        if (argument.compare(0, length, option) == 0 && argument.size() > length &&
            argument[length] == '=')
            return option;
    }
    return nullptr;
}

std::string described(const std::string& what, const std::string& text, size_t byte) {
    return what + " is not valid UTF-8 (byte " + std::to_string(byte) +
           "), and GNUstep reads the process's arguments and environment as UTF-8: " +
           quotedForMessage(text);
}

/// Where `text` stops being well-formed UTF-8 (shortest forms, no surrogates, nothing past
/// U+10FFFF), or nothing when it is all UTF-8.
std::optional<size_t> firstByteNotUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t index = 0; index < size;) {
        const unsigned char lead = bytes[index];
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead < 0x80) {
            ++index;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;  // overlong
            high = lead == 0xed ? 0x9f : 0xbf; // surrogates
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;  // overlong
            high = lead == 0xf4 ? 0x8f : 0xbf; // past U+10FFFF
        } else {
            return index;
        }
        if (size - index < length || bytes[index + 1] < low || bytes[index + 1] > high)
            return index;
        for (size_t next = 2; next < length; ++next)
            if (bytes[index + next] < 0x80 || bytes[index + next] > 0xbf)
                return index;
        index += length;
    }
    return std::nullopt;
}

/// The exit status for the first argument or environment entry that is not UTF-8, with the
/// line that says so in `message`: 1 for the program's path, a path given to --component,
/// --trace or --screenshot, or the environment (things the user may well have on disk); 2
/// for any other argument, which is bad usage. Nothing when all of it is text.
std::optional<int> findTextGNUstepCannotRead(int argc, const char* const* argv,
                                             const char* const* environment, std::string& message) {
    if (argc > 0 && argv[0] != nullptr) {
        const std::string program = argv[0];
        if (const auto byte = firstByteNotUtf8(program)) {
            message = described("the path this program was started by", program, *byte);
            return 1;
        }
    }
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const auto byte = firstByteNotUtf8(argument);
        if (!byte)
            continue;
        const char* option = index > 1 ? pathOptionNamed(argv[index - 1]) : nullptr;
        if (option != nullptr) {
            message = described(std::string("the path given to ") + option, argument, *byte);
            return 1;
        }
        if ((option = pathOptionJoinedTo(argument)) != nullptr) {
            const size_t valueStart = std::strlen(option) + 1;
            if (*byte >= valueStart) {
                message = described(std::string("the path given to ") + option,
                                    argument.substr(valueStart), *byte - valueStart);
                return 1;
            }
        }
        message = described("argument " + std::to_string(index), argument, *byte);
        return 2;
    }
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (const auto byte = firstByteNotUtf8(variable)) {
            message = described("a variable of the environment", variable, *byte);
            return 1;
        }
    }
    return std::nullopt;
}

// Runs before every other start-up function of the host's own (the sanitized builds make
// GNUstep's user defaults in one), after the libraries', which leave the arguments alone.
// glibc hands a program's start-up functions its arguments and environment.
__attribute__((constructor(101))) void refuseTextGNUstepCannotRead(int argc, char** argv,
                                                                   char** environment) {
    std::string message;
    const std::optional<int> status = findTextGNUstepCannotRead(argc, argv, environment, message);
    if (!status)
        return;
    std::fprintf(stderr, "auwrap-host: %s\n", message.c_str());
    // Nothing of the process is worth tearing down yet, and GNUstep's exit handlers would
    // ask for the very strings this is about.
    _exit(*status);
}

} // namespace
