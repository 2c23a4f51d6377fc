#include "CrashReport.h"

#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Only async-signal-safe work below: a fixed buffer, write(2), and dladdr, which reads the
// loader's tables without allocating once the binaries are loaded.
struct LineBuffer {
    char text[1024];
    size_t length = 0;

    void add(const char* part) {
        for (; part != nullptr && *part != '\0' && length + 1 < sizeof(text); ++part)
            text[length++] = *part;
    }
    void addHex(uintptr_t value) {
        char digits[2 + 2 * sizeof(value) + 1];
        size_t at = sizeof(digits) - 1;
        digits[at] = '\0';
        do {
            digits[--at] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        digits[--at] = 'x';
        digits[--at] = '0';
        add(digits + at);
    }
    // "FUNCTION+0xOFFSET (BINARY)", the function mangled: the checker demangles it.
    bool addPlace(uintptr_t address) {
        Dl_info info{};
        if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 ||
            info.dli_fname == nullptr)
            return false;
        if (info.dli_sname != nullptr) {
            add(info.dli_sname);
            add("+");
            addHex(address - reinterpret_cast<uintptr_t>(info.dli_saddr));
        } else {
            add("an unnamed function at +");
            addHex(address - reinterpret_cast<uintptr_t>(info.dli_fbase));
        }
        add(" (");
        add(info.dli_fname);
        add(")");
        return true;
    }
};

struct Registers {
    uintptr_t instruction = 0;
    // Where the faulting code returns to, when it was entered by a call through a bad pointer.
    uintptr_t returnAddress = 0;
};

Registers registersOf(void* context) {
    Registers registers;
    const ucontext_t* const machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    registers.instruction = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
    // A call leaves its return address on top of the stack; only read when the fault lies
    // outside every binary, that is when the call itself went astray.
    registers.returnAddress = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    registers.instruction = static_cast<uintptr_t>(machine->uc_mcontext.pc);
    registers.returnAddress = static_cast<uintptr_t>(machine->uc_mcontext.regs[30]);
#else
    (void)machine;
#endif
    return registers;
}

uintptr_t callerOf(const Registers& registers) {
#if defined(__x86_64__)
    if (registers.returnAddress == 0)
        return 0;
    // The stack pointer of a thread is readable; its top word is the return address.
    return *reinterpret_cast<const uintptr_t*>(registers.returnAddress);
#else
    return registers.returnAddress;
#endif
}

void onCrash(int signal, siginfo_t* info, void* context) {
    LineBuffer line;
    line.add(kCrashLinePrefix);
    line.add(" (");
    line.add(sigabbrev_np(signal));
    line.add(") in ");
    const Registers registers = registersOf(context);
    if (!line.addPlace(registers.instruction)) {
        line.add("no loaded binary, at ");
        line.addHex(registers.instruction);
        line.add(", called from ");
        if (!line.addPlace(callerOf(registers)))
            line.add("an unknown place");
    }
    if (signal == SIGSEGV || signal == SIGBUS) {
        line.add(", touching ");
        line.addHex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    line.add("\n");
    ssize_t ignored = write(STDERR_FILENO, line.text, line.length);
    (void)ignored;
    // Die of the signal itself, as the checker expects of a crash.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

void reportCrashesInThisProcess() {
    // Resolve dladdr's own symbol now, so that the handler's first use binds nothing lazily.
    Dl_info warmUp{};
    dladdr(reinterpret_cast<void*>(&reportCrashesInThisProcess), &warmUp);
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    for (const int signal : kCrashSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_sigaction = &onCrash;
        handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&handler.sa_mask);
        sigaction(signal, &handler, nullptr);
    }
}
