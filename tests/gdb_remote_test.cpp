// The emulated inferior against qemu-user's gdb server, on a small guest program cross-built for
// each emulated target whose compiler and emulator are here; and its reading of replies and
// target descriptions on their own.

#include "gdb_remote.h"
#include "inferior.h"
#include "witness_convention.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <vector>

// Each target's table names its constant `witness`; a namespace each keeps them apart here (the
// headers they include are already in).
namespace aarch64 {
#include "aarch64/witness.h"
}
namespace riscv64 {
#include "riscv64/witness.h"
}
namespace arm32 {
#include "arm32/witness.h"
}
namespace mips32 {
#include "mips32/witness.h"
}
namespace m68k {
#include "m68k/witness.h"
}

namespace {

using namespace std::chrono_literals;

// An empty `decoded` means that the body has to be refused, which differs from a body that decodes
// to an empty text.
struct decoding_case {
    std::string_view body;
    std::optional<std::string_view> decoded;
};

TEST(RemoteBody, UndoesEscapesAndRuns) {
    // An escaped byte follows } and is XORed with 0x20, so 0x03 gives # and ] gives }. A run is a
    // byte, * and a count character whose code less 29 says how many more copies follow: the space
    // (32) adds three, making 0000, and the quote (34) adds five. The last three bodies are
    // malformed: a run with no byte before it, an escape with nothing after it, and a run without
    // its count.
    const std::array<decoding_case, 8> cases{{
        {"OK", "OK"},
        {"", ""},
        {"}\x03}\x04}]}\x0a", "#$}*"},
        {"0* ", "0000"},
        {"1*\"ab", "111111ab"},
        {"*!", std::nullopt},
        {"ab}", std::nullopt},
        {"a*", std::nullopt},
    }};
    for (const auto& each : cases) {
        auto decoded = decode_remote_body(each.body);
        EXPECT_EQ(decoded.has_value(), each.decoded.has_value()) << each.body;
        // Both are tested, so that a wrong refusal or acceptance, already reported above, does not
        // lead to reading an empty optional.
        if (decoded && each.decoded) {
            EXPECT_EQ(*decoded, *each.decoded) << each.body;
        }
    }
}

TEST(TargetDescription, NumbersRegistersOnFromRegnum) {
    std::vector<remote_register> registers;
    std::vector<std::string> includes;
    // The next free register number is carried from one call to the next by reference, as are the
    // two lists, so features read in turn number their registers on from each other.
    unsigned next = 0;
    read_feature("<target><xi:include href=\"core.xml\"/><xi:include href='fp.xml'/></target>",
                 next, registers, includes);
    EXPECT_EQ(includes, (std::vector<std::string>{"core.xml", "fp.xml"}));
    read_feature("<feature name=\"x\">\n  <reg name=\"r0\" bitsize=\"32\"/>\n"
                 "  <reg name=\"wide\" bitsize=\"128\" type=\"v\"/>\n"
                 "  <reg name='cpsr' bitsize='32' regnum=\"25\"/>\n"
                 "  <reg name=\"after\" bitsize=\"64\"/>\n  <reg bitsize=\"32\"/>\n"
                 "  <reg name=\"last\" bitsize=\"8\"/></feature>",
                 next, registers, includes);
    // An assertion rather than an expectation, since the loop below indexes up to the fifth
    // register.
    ASSERT_EQ(registers.size(), 5u);
    // Name, number and size in bytes. cpsr jumps to 25 by its regnum and `after` goes on at 26.
    // The register without a name is not listed but still uses up 27, so `last` is 28 and the next
    // free number is 29.
    const std::array<std::tuple<std::string_view, unsigned, unsigned>, 5> expected{
        {{"r0", 0, 4}, {"wide", 1, 16}, {"cpsr", 25, 4}, {"after", 26, 8}, {"last", 28, 1}}};
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(registers[at].name, std::get<0>(expected[at]));
        EXPECT_EQ(registers[at].number, std::get<1>(expected[at]));
        EXPECT_EQ(registers[at].bytes, std::get<2>(expected[at]));
    }
    EXPECT_EQ(next, 29u);
}

// A file of this test process's own, which the tests run side by side do not share.
std::string own_file(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           (std::string(name) + "." + std::to_string(getpid()));
}

// A file that starts as a 64-bit little-endian ELF program does, and is nothing more.
std::string fake_elf() {
    std::string path = own_file("gdb_remote_fake_elf");
    // The magic, then 2 for 64-bit and 1 for little-endian. The other fourteen bytes are zero;
    // twenty bytes reach just to the end of the header's machine field.
    const std::array<char, 20> head{0x7f, 'E', 'L', 'F', 2, 1};
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is handed out.
    std::ofstream(path, std::ios::binary).write(head.data(), head.size());
    return path;
}

TEST(StartEmulated, SaysWhyItCannot) {
    std::string not_elf = own_file("gdb_remote_not_elf");
    std::string elf = fake_elf();
    std::ofstream(not_elf) << "#!/bin/sh\n";
    // The first two cases fail on the program and the last two on the emulator. The latter use the
    // ELF head, so that the program is not what gets refused.
    const std::array<std::tuple<std::string, std::string, std::string_view>, 4> cases{{
        {"qemu-aarch64", not_elf, "not an ELF program"},
        {"qemu-aarch64", "/nonexistent/program", "cannot be read"},
        {"no-such-emulator-here", elf, "cannot run no-such-emulator-here"},
        {"", elf, "no emulator"},
    }};
    for (const auto& [emulator, program, why] : cases) {
        auto started = start_emulated(emulator, program);
        EXPECT_EQ(started.process, nullptr) << emulator << " " << program;
        EXPECT_NE(started.why.find(why), std::string::npos) << started.why;
    }
    std::filesystem::remove(not_elf);
    std::filesystem::remove(elf);
}

// A stand-in server that goes wrong one way, as gdb_remote_fake_server.py says.
struct fake_case {
    // Handed to the fake server as its argument; `starts` says whether start_emulated is expected
    // to give back a process despite it.
    std::string_view way;
    bool starts;
};

TEST(StartEmulated, TakesNothingMalformedForAnAnswer) {
    const std::array<fake_case, 5> cases{{
        {"as_qemu", true},
        {"bad_checksum", false},
        {"hang_up", false},
        {"short_register", false},
        {"bad_stop", true},
    }};
    std::string guest = fake_elf();
    for (const auto& [way, starts] : cases) {
        // The emulator is given here as a command with arguments, not as a bare program name, so
        // start_emulated has to split it into words.
        auto started = start_emulated("python3 " FAKE_SERVER " " + std::string(way), guest);
        ASSERT_EQ(started.process != nullptr, starts) << way << ": " << started.why;
        if (!starts) {
            continue;
        }
        EXPECT_EQ(started.first_line, "guest 1 2 3");
        stop ran = started.process->resume(1s);
        if (way == "as_qemu") {
            EXPECT_EQ(ran.kind, stop::kind::exited);
        } else {
            // Only bad_stop gets here: the start succeeds and the reply to the resume is what goes
            // wrong. From then on the process counts as lost, and even reading a register has to
            // fail rather than give back some value.
            EXPECT_EQ(ran.kind, stop::kind::lost) << way;
            std::uint64_t value = 0;
            EXPECT_FALSE(started.process->read_register("pc", value)) << way;
        }
    }
    std::filesystem::remove(guest);
}

// `name` picks the guest program, guest_ and the name, and also ends the test's name, where
// googletest takes letters and digits but no dashes. `big_endian` decides how write_word lays out
// a word in the guest's memory.
struct emulated_target {
    std::string_view name;
    std::string_view emulator;
    const witness_convention* convention;
    bool big_endian;
};

// Googletest finds this by the argument's type and prints a failing test's parameter with it,
// instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const emulated_target& target) {
    return out << target.name;
}

const std::array<emulated_target, 5> targets{{
    {"aarch64", "qemu-aarch64", &aarch64::witness, false},
    {"riscv64", "qemu-riscv64", &riscv64::witness, false},
    {"arm32", "qemu-arm", &arm32::witness, false},
    {"mips32", "qemu-mipsel", &mips32::witness, false},
    {"m68k", "qemu-m68k", &m68k::witness, true},
}};

bool on_path(std::string_view program) {
    const char* folders = std::getenv("PATH");
    // An unset PATH is read as an empty one, since a string cannot be built from a null pointer.
    std::istringstream path(folders != nullptr ? folders : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        if (access((folder + "/" + std::string(program)).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

TEST(StartEmulated, LetsAProgramWriteMoreThanAPipeHolds) {
    std::string guest = GUEST_DIR "/guest_aarch64";
    if (!std::filesystem::exists(guest)) {
        GTEST_SKIP() << "no cross compiler for aarch64 here";
    }
    if (!on_path("qemu-aarch64")) {
        GTEST_SKIP() << "qemu-aarch64 is not installed";
    }
    // The emulator inherits this variable and passes it to the guest, which then writes 4096 times
    // 256 bytes, one megabyte, before its SIGTRAP. A Linux pipe holds 64 KiB by default, so unless
    // the output is drained meanwhile, the guest blocks and never reaches its stop. The variable
    // is removed right after the start, so that guests started later do not flood too.
    setenv("GUEST_FLOOD", "1", 1);
    auto started = start_emulated("qemu-aarch64", guest);
    unsetenv("GUEST_FLOOD");
    ASSERT_NE(started.process, nullptr) << started.why;
    EXPECT_TRUE(started.first_line.starts_with("guest ")) << started.first_line;
}

// An address no guest maps: a return there is a SIGSEGV at it.
constexpr std::uint64_t trap_address = 0x100;

// Each test gets an emulator of its own, its guest stopped at the SIGTRAP it raises after printing
// its addresses. Tests then point the registers at a routine with set_up_call and resume. A skip
// in SetUp keeps the test's body from running, so bodies can rely on a process being there.
class EmulatedInferior : public testing::TestWithParam<emulated_target> {
  protected:
    void SetUp() override {
        const auto& target = GetParam();
        std::string guest = std::string(GUEST_DIR) + "/guest_" + std::string(target.name);
        if (!std::filesystem::exists(guest)) {
            GTEST_SKIP() << "no cross compiler for " << target.name << " here";
        }
        if (!on_path(target.emulator)) {
            GTEST_SKIP() << target.emulator << " is not installed";
        }
        started = start_emulated(std::string(target.emulator), guest);
        ASSERT_NE(started.process, nullptr) << started.why;
        std::istringstream words(started.first_line);
        std::string first;
        words >> first >> std::hex >> plus_one >> spin >> buffer;
        ASSERT_EQ(first, "guest") << started.first_line;
        // The stream has failed if one of the three hexadecimal addresses was missing or
        // unreadable.
        ASSERT_TRUE(words) << started.first_line;
        // Read once, before a call changes it: every later call takes its stack from this value,
        // so it does not matter where the call before left the stack pointer.
        ASSERT_TRUE(process().read_register(convention().stack_pointer, stack_at_start));
    }

    inferior& process() const {
        return *started.process;
    }
    static const witness_convention& convention() {
        return *GetParam().convention;
    }

    // Writes the low `word_bytes` bytes of the value in the target's byte order. With four-byte
    // words, 0x100 becomes 00 01 00 00 on a little-endian target and 00 00 01 00 on a big-endian
    // one.
    void write_word(std::uint64_t address, std::uint64_t value) {
        std::vector<std::uint8_t> bytes(convention().word_bytes);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            std::size_t place = GetParam().big_endian ? bytes.size() - 1 - at : at;
            bytes[at] = static_cast<std::uint8_t>(value >> (8 * place));
        }
        ASSERT_TRUE(process().write_memory(address, bytes));
    }

    // The routine at `routine` entered with one argument, returning to the trap address.
    void set_up_call(std::uint64_t routine, std::uint64_t argument) {
        const auto& call = convention();
        // Starts a page below the guest's own stack pointer and rounds down; the mask works only
        // for an alignment that is a power of two. With 16, 0x407FF123 becomes 0x407FF120.
        std::uint64_t sp = (stack_at_start - 4096) & ~std::uint64_t{call.stack_alignment - 1};
        sp -= call.argument_home_bytes;
        // Without argument registers, both words go on the stack: the argument first, the return
        // address in the word below it, where the stack pointer ends up. With four-byte words and
        // sp at 0x1000, the argument is at 0xFFC and the return address at 0xFF8.
        if (call.arguments.empty()) {
            write_word(sp - call.word_bytes, argument);
            sp -= 2 * std::uint64_t{call.word_bytes};
            write_word(sp, trap_address);
        } else {
            ASSERT_TRUE(process().write_register(call.arguments[0], argument));
        }
        if (call.link) {
            ASSERT_TRUE(process().write_register(*call.link, trap_address));
        }
        // Some conventions want the routine's own address in a register on entry, as
        // position-independent MIPS code does to find its data.
        if (call.routine_address) {
            ASSERT_TRUE(process().write_register(*call.routine_address, routine));
        }
        // Bit 0 of an ARM routine's address marks Thumb code. It is moved into the status
        // register, whose other bits are kept, and cleared from the address: 0x10459 sets the
        // state bit and starts at 0x10458. An even address clears the state bit, which an earlier
        // call may have left set.
        if (call.thumb_state_bit != 0) {
            std::uint64_t status = 0;
            ASSERT_TRUE(process().read_register(call.status_register, status));
            status = (routine & 1) != 0 ? status | call.thumb_state_bit
                                        : status & ~std::uint64_t{call.thumb_state_bit};
            ASSERT_TRUE(process().write_register(call.status_register, status));
            routine &= ~std::uint64_t{1};
        }
        ASSERT_TRUE(process().write_register(call.stack_pointer, sp));
        ASSERT_TRUE(process().write_register(call.pc, routine));
    }

    // Keeps a test value within the target's registers, as a 32-bit one could not give back the
    // upper half.
    static std::uint64_t word_mask() {
        return convention().word_bytes == 8 ? ~std::uint64_t{0} : 0xFFFFFFFF;
    }

    // Owns the emulator; destroying it has to end that process, which LeavesNoProcessBehind
    // checks.
    started_inferior started;
    std::uint64_t plus_one = 0;
    std::uint64_t spin = 0;
    std::uint64_t buffer = 0;
    std::uint64_t stack_at_start = 0;
};

TEST_P(EmulatedInferior, ReadsAndWritesMemory) {
    std::vector<std::uint8_t> written(3000);
    for (std::size_t at = 0; at < written.size(); ++at) {
        // The pattern repeats only every 256 bytes, so a chunk put in the wrong place shows unless
        // it is off by a multiple of that.
        written[at] = static_cast<std::uint8_t>(at * 7 + 1);
    }
    // More than one packet's worth, below the stack pointer.
    std::uint64_t area = stack_at_start - 8192;
    ASSERT_TRUE(process().write_memory(area, written));
    std::vector<std::uint8_t> read(written.size());
    ASSERT_TRUE(process().read_memory(area, read));
    EXPECT_EQ(read, written);
    // The four bytes with a meaning of their own in the protocol's packets: start, end, escape and
    // run. They have to come through as plain data.
    const std::array<std::uint8_t, 4> word{'$', '#', '}', '*'};
    ASSERT_TRUE(process().write_memory(buffer, word));
    std::array<std::uint8_t, 4> back{};
    ASSERT_TRUE(process().read_memory(buffer, back));
    EXPECT_EQ(back, word);
    // Nothing is mapped there, so both directions have to report failure.
    EXPECT_FALSE(process().read_memory(trap_address, back));
    EXPECT_FALSE(process().write_memory(trap_address, word));
}

TEST_P(EmulatedInferior, SetsEveryRegisterOfTheConvention) {
    const auto& call = convention();
    std::vector<std::string_view> names(call.arguments.begin(), call.arguments.end());
    names.insert(names.end(), call.kept.begin(), call.kept.end());
    names.insert(names.end(), call.scratch.begin(), call.scratch.end());
    names.insert(names.end(), {call.result, call.stack_pointer, call.pc});
    for (auto name : {call.also_result, call.link, call.routine_address}) {
        if (name) {
            names.push_back(*name);
        }
    }
    for (std::size_t at = 0; at < names.size(); ++at) {
        // Each value differs from the one before and is a multiple of 16, so it is aligned for the
        // stack pointer and pc as well. On a 32-bit target the mask leaves 0x1000, 0x1010 and so
        // on. The guest is not resumed afterwards, so a pc that points nowhere does no harm.
        std::uint64_t value = (0x5A5A5A5A00001000 + 0x10 * at) & word_mask();
        ASSERT_TRUE(process().write_register(names[at], value)) << names[at];
        std::uint64_t read = 0;
        ASSERT_TRUE(process().read_register(names[at], read)) << names[at];
        EXPECT_EQ(read, value) << names[at];
    }
    // These are only read: the test does not try to set them.
    for (auto name : call.left_as_is) {
        std::uint64_t value = 0;
        EXPECT_TRUE(process().read_register(name, value)) << name;
    }
    std::uint64_t value = 0;
    EXPECT_FALSE(process().read_register("no_such_register", value));
    EXPECT_FALSE(process().write_register("no_such_register", 1));
}

TEST_P(EmulatedInferior, CallReturnsToTheTrapWithItsResult) {
    // The second call runs in the same process after the first one's SIGSEGV, so a fault at the
    // trap address must leave the guest stopped and usable, not dead.
    for (std::uint64_t argument : {41, 1000}) {
        set_up_call(plus_one, argument);
        stop returned = process().resume(10s);
        ASSERT_EQ(returned.kind, stop::kind::signal);
        EXPECT_EQ(returned.signal, SIGSEGV);
        // This tells a return from a crash inside the routine, which would be a SIGSEGV at another
        // address.
        EXPECT_EQ(returned.pc, trap_address);
        std::uint64_t result = 0;
        ASSERT_TRUE(process().read_register(convention().result, result));
        EXPECT_EQ(result, argument + 1);
    }
}

TEST_P(EmulatedInferior, StepRunsOneInstruction) {
    set_up_call(plus_one, 1);
    std::uint64_t before = 0;
    ASSERT_TRUE(process().read_register(convention().pc, before));
    stop stepped = process().step();
    ASSERT_EQ(stepped.kind, stop::kind::signal);
    EXPECT_EQ(stepped.signal, SIGTRAP);
    // Holds for any first instruction but a jump to itself, which is why the routine stepped is
    // not `spin`.
    EXPECT_NE(stepped.pc, before);
}

TEST_P(EmulatedInferior, SpinningRunsTooLongAndStaysStopped) {
    set_up_call(spin, 0);
    stop spun = process().resume(300ms);
    ASSERT_EQ(spun.kind, stop::kind::ran_too_long);
    // Stopped, and good for another call.
    set_up_call(plus_one, 6);
    stop returned = process().resume(10s);
    ASSERT_EQ(returned.kind, stop::kind::signal);
    EXPECT_EQ(returned.pc, trap_address);
}

TEST_P(EmulatedInferior, LetGoItExits) {
    // Without a call set up, the guest goes on from its own SIGTRAP and returns from main. Were
    // that signal delivered to it, its default action would end the guest instead, and the status
    // would not be a plain 0.
    stop ended = process().resume(10s);
    ASSERT_EQ(ended.kind, stop::kind::exited);
    EXPECT_EQ(ended.status, 0);
    // Once the guest has exited there is nothing left to resume.
    EXPECT_EQ(process().resume(1s).kind, stop::kind::lost);
}

// The emulators this test process started, by /proc.
std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            // The number follows a tab, which stoi skips. /proc/self has a status file too, but
            // its parent is this process's parent, so its name, which is no number, does not reach
            // the conversion below.
            if (line.starts_with("PPid:") && std::stoi(line.substr(5)) == getpid()) {
                children.push_back(std::stoi(entry.path().filename()));
            }
        }
    }
    return children;
}

TEST_P(EmulatedInferior, KilledEmulatorIsLost) {
    auto children = own_children();
    // Exactly one, so that the process killed next is surely this test's emulator and not one left
    // over from an earlier test.
    ASSERT_EQ(children.size(), 1u);
    kill(children[0], SIGKILL);
    EXPECT_EQ(process().resume(10s).kind, stop::kind::lost);
    std::uint64_t value = 0;
    EXPECT_FALSE(process().read_register(convention().pc, value));
}

TEST_P(EmulatedInferior, LeavesNoProcessBehind) {
    started.process.reset();
    // A child that was killed but not waited for stays in /proc as a zombie with the same parent,
    // so an empty list means that it was reaped too.
    EXPECT_TRUE(own_children().empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, EmulatedInferior, testing::ValuesIn(targets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
