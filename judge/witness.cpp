/*
 * Judges one routine by running it in a separate witness process and looking at what it leaves
 * behind. witness_routine starts that process, parses its first line with read_layout, then hands
 * planned_texts one by one to a routine_caller until a call fails or the texts run out. Each call
 * lays out memory and registers, points the return address at the trap page, runs the process and
 * compares registers, result and memory with what the routine's row in kinds permits. One process
 * serves all the calls, so the routine's static data and the remembered area_ carry over from text
 * to text.
 */
#include "witness.h"

#include "reference.h"
#include "signal_names_posix.h"
#include "system_call_names.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <iterator>
#include <random>

using namespace std::chrono_literals;

namespace {

// The columns of routines/routine_list.def that say how a routine is called and judged.
enum class takes { text, destination_and_text };
// Decides which bytes of the window memory_fault expects to change. With nothing or own_area the
// whole window must come back as it was written, since the routine's own area lies outside it.
enum class writes { nothing, destination, own_area, text_in_place };
// Selects the check in result_fault: nothing skips it, length compares a number, and own_area
// treats the result as a pointer to a static area.
enum class gives { nothing, length, own_area };
// Consulted together with writes::text_in_place: upper_text makes the expected text uppercase,
// same_text leaves it as it was passed.
enum class leaves { same_text, upper_text };

// One row of the routine list. Its fields stand in the order the ROUTINE macro below fills them,
// so a change of order here needs the same change there.
struct routine_kind {
    std::string_view name;
    takes arguments;
    writes written;
    gives result;
    leaves bytes;
};

// The row numbers of this array are also the row argument of witness_routine and the order of the
// addresses the witness process prints, because that process expands the same routine_list.def. A
// word in a column of the list has to be an enumerator of the matching enum, or this does not
// compile. The last column, order, is dropped here.
constexpr std::array kinds{
#define ROUTINE(name, how, what, back, bytes, order)                                               \
    routine_kind{#name, takes::how, writes::what, gives::back, leaves::bytes},
#include "routine_list.def"
#undef ROUTINE
};

// The bytes watched around the texts: the end of the data region, whose last byte lies right
// before an inaccessible page.
constexpr std::size_t window_bytes = 1024;
// Fills the window outside the text, so that a stray write shows up as a byte that is no longer
// 0xa5.
constexpr std::uint8_t marker = 0xa5;
// Leaves 64 marker bytes in front of the destination, so that a write just before it falls inside
// the window and is noticed.
constexpr std::size_t destination_offset = 64;
// Below the top of the stack region the stack pointer starts at, and how far below that an area
// given back is taken for one on the stack.
constexpr std::uint64_t stack_headroom = 1024;
// 64 << 10 is 65536 bytes, counted down from the top of the stack region.
constexpr std::uint64_t stack_reach = std::uint64_t{64} << 10;
constexpr auto cpu_budget = 2000ms;
// Bounds the stepped part of a call. A routine still going after 20000 instructions is not failed
// for that: run lets it go on at full speed under cpu_budget.
constexpr int most_steps = 20000;

// Builds 218 texts: 9 fixed ones, 9 slices covering every byte value but zero, and 200 random
// ones. The generator is seeded with the given seed, so equal seeds give equal texts. No text
// contains a zero byte, since that would end it early and the expected length would no longer fit.
std::vector<std::string> planned_texts(std::uint64_t seed) {
    // The stepped call's text comes first: the longest.
    std::vector<std::string> texts{
        std::string(mixed_text), "", "a", "`", "z", "{", "\x80", "\xe8", "\xff"};
    // Holds the 255 byte values 1 to 255 in order, to be cut into texts.
    std::string every;
    for (int byte = 1; byte <= 255; ++byte) {
        every += static_cast<char>(byte);
    }
    // Slices of 31 bytes fill a 32-byte text area together with the terminator. The starts run 0,
    // 31, ... 248, and the last slice holds the 7 bytes left over, as substr stops at the end of
    // the string.
    for (std::size_t start = 0; start < every.size(); start += 31) {
        texts.push_back(every.substr(start, 31));
    }
    // Lengths come out as 0 to 31, so an empty text can occur here too.
    std::mt19937_64 random(seed);
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`{@[";
    for (int count = 0; count < 200; ++count) {
        std::string text(random() % 32, ' ');
        std::generate(text.begin(), text.end(), [&] {
            // About half the bytes come from letters, which also holds the neighbours of the two
            // alphabets (` and {, @ and [) where a wrong range test shows. The others are 1 +
            // 0..254, that is 1 to 255.
            return random() % 2 != 0 ? letters[random() % letters.size()]
                                     : static_cast<char>(1 + random() % 255);
        });
        texts.push_back(text);
    }
    return texts;
}

std::string with_input(const std::string& words, const std::string& text) {
    return words + ": " + input_words(text);
}

std::string expected_got(std::span<const std::uint8_t> expected,
                         std::span<const std::uint8_t> got) {
    const auto as_text = [](std::span<const std::uint8_t> bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    return ", expected " + hex(as_text(expected)) + ", got " + hex(as_text(got));
}

// The result of one call. fault says the routine did wrong, lost says the judge could not carry
// out the call; with both empty the call passed. witness_routine turns the two into different
// verdicts, so a failure of the judge's own reads and writes belongs in lost.
struct call_outcome {
    std::optional<std::string> fault;
    std::optional<std::string> lost;
};

// Makes the calls of one routine in one witness process. It keeps references to the process,
// setting, layout and row, so these have to outlive it, and setting.convention must not be null.
// The random register values continue from call to call, as does the area the routine gave back.
class routine_caller {
  public:
    routine_caller(inferior& process, const witness_setting& setting, const witness_layout& layout,
                   const routine_kind& kind, std::uint64_t address, bool big_endian)
        : process_(process), setting_(setting), convention_(*setting.convention), layout_(layout),
          kind_(kind), address_(address), big_endian_(big_endian), random_(setting.seed ^ address) {
    }

    // Makes one call and checks it in a fixed order: how it ended, the stack pointer, the kept
    // registers, the result, the memory. The first check to fail gives the words of the fault.
    // outside is set to true when a stepped call leaves the program's own code and is otherwise
    // left alone.
    call_outcome call(const std::string& text, std::size_t index, bool stepped, bool& outside) {
        const std::size_t size = text.size() + 1;
        const std::uint64_t window = layout_.data + layout_.data_bytes - window_bytes;
        // The terminator becomes the last byte of the data region. For "abc" size is 4, so the
        // text starts 4 bytes before the end, and a read of one byte more touches the inaccessible
        // page and faults.
        const std::uint64_t text_at = layout_.data + layout_.data_bytes - size;
        // Moves the destination through 16 alignments: index 5 puts it at window + 69, index 17 at
        // window + 65.
        const std::uint64_t destination_at = window + destination_offset + index % 16;
        // The whole window is written afresh for each call, so nothing an earlier call left there
        // can count for or against this one. The same image later serves memory_fault as the base
        // of what it expects.
        std::vector<std::uint8_t> image(window_bytes, marker);
        std::copy(text.begin(), text.end(), image.end() - static_cast<std::ptrdiff_t>(size));
        image.back() = 0;
        if (!process_.write_memory(window, image)) {
            return lost("cannot write its memory");
        }

        std::vector<std::pair<std::string_view, std::uint64_t>> kept;
        const std::uint64_t mask = word_mask();
        // Natively too a random value below 2^38 is no address the routine could use.
        const std::uint64_t random_mask =
            convention_.word_bytes == 8 ? (std::uint64_t{1} << 38) - 1 : mask;
        // The random values go in before the arguments, return address, stack pointer and entry
        // are set. Done later, this would overwrite any of those registers that the convention
        // also lists as scratch or kept.
        for (const auto names : {convention_.scratch, convention_.kept}) {
            for (const std::string_view name : names) {
                const std::uint64_t value = random_() & random_mask;
                if (!process_.write_register(name, value)) {
                    return lost("cannot set " + std::string(name));
                }
            }
        }
        // The kept registers are read back from the process instead of remembered from the loop
        // above, so the later comparison starts from what each register really held at this point.
        std::transform(
            convention_.kept.begin(), convention_.kept.end(), std::back_inserter(kept),
            [](std::string_view name) { return std::make_pair(name, std::uint64_t{0}); });
        for (auto& [name, value] : kept) {
            if (!process_.read_register(name, value)) {
                return lost("cannot read " + std::string(name));
            }
        }
        // These registers hold values the process itself depends on, so they are not given random
        // ones but noted and compared after the call.
        std::vector<std::pair<std::string_view, std::uint64_t>> as_is;
        for (const std::string_view name : convention_.left_as_is) {
            std::uint64_t value = 0;
            if (!process_.read_register(name, value)) {
                return lost("cannot read " + std::string(name));
            }
            as_is.emplace_back(name, value);
        }

        std::vector<std::uint64_t> arguments;
        if (kind_.arguments == takes::destination_and_text) {
            arguments.push_back(destination_at);
        }
        arguments.push_back(text_at);
        const bool on_stack = convention_.arguments.empty();
        const std::uint64_t word = convention_.word_bytes;
        // The stack space the caller owes the routine: the larger of the convention's home area
        // and the arguments passed on the stack. Two 4-byte arguments on the stack need 8 bytes;
        // with register arguments the home area alone counts.
        const std::uint64_t space = std::max<std::uint64_t>(convention_.argument_home_bytes,
                                                            on_stack ? arguments.size() * word : 0);
        // At least 1, because the next statement divides by it.
        const std::uint64_t alignment = std::max(1U, convention_.stack_alignment);
        // Rounds down to the alignment. With stack_top 0x10000, 8 bytes of space and an alignment
        // of 16, 0x10000 - 0x400 - 8 = 0xfbf8 becomes 0xfbf0. read_layout has refused a stack_top
        // so low that this could wrap below zero.
        const std::uint64_t at_call =
            (layout_.stack_top - stack_headroom - space) / alignment * alignment;
        for (std::size_t argument = 0; argument < arguments.size(); ++argument) {
            // On the stack the first argument lies lowest, at at_call itself, and the next ones a
            // word higher each. In registers, more arguments than the convention has registers for
            // counts as a failure to pass them.
            const bool written = on_stack
                                     ? write_word(at_call + argument * word, arguments[argument])
                                     : argument < convention_.arguments.size() &&
                                           process_.write_register(convention_.arguments[argument],
                                                                   arguments[argument]);
            if (!written) {
                return lost("cannot pass the arguments");
            }
        }
        // The stack pointer at the first instruction. It equals at_call when a register holds the
        // return address, and lies one word lower when the address is pushed, as a call
        // instruction would have done.
        std::uint64_t at_entry = at_call;
        if (convention_.link) {
            if (!process_.write_register(*convention_.link, layout_.trap)) {
                return lost("cannot set the return address");
            }
        } else {
            at_entry -= word;
            if (!write_word(at_entry, layout_.trap)) {
                return lost("cannot push the return address");
            }
        }
        if (!process_.write_register(convention_.stack_pointer, at_entry) || !enter()) {
            return lost("cannot set the stack pointer and the entry");
        }

        const stop ended = run(stepped, outside);
        // Comes before the register checks, because registers and memory can be judged only once
        // the routine has returned to the trap.
        if (auto ending = fault_of(ended)) {
            return {with_input(*ending, text), std::nullopt};
        }
        std::uint64_t stack_pointer = 0;
        if (!process_.read_register(convention_.stack_pointer, stack_pointer)) {
            return lost("cannot read the stack pointer");
        }
        // A return that pops the pushed address brings the pointer back up to at_call, and a
        // return through a register leaves it there, so one comparison serves both. Arguments on
        // the stack are therefore expected to stay for the caller to remove.
        if (stack_pointer != at_call) {
            return fault(text, "leaves the stack pointer " + offset_words(stack_pointer, at_call) +
                                   " where the convention leaves it");
        }
        for (const auto& group : {kept, as_is}) {
            for (const auto& [name, before] : group) {
                std::uint64_t after = 0;
                if (!process_.read_register(name, after)) {
                    return lost("cannot read " + std::string(name));
                }
                // Compares word_bytes of the register: in a 32-bit process the upper half of the
                // 64-bit value is ignored.
                if ((after & mask) != (before & mask)) {
                    return fault(text,
                                 "changes " + std::string(name) + ", which it must keep, from " +
                                     hex_value(before & mask) + " to " + hex_value(after & mask));
                }
            }
        }
        if (auto wrong = result_fault(text)) {
            return {*wrong, std::nullopt};
        }
        return memory_fault(text, window, std::move(image), text_at, destination_at);
    }

  private:
    // Cuts a register value to the word of the convention: all 64 bits for 8-byte words, otherwise
    // the low 32.
    std::uint64_t word_mask() const {
        return convention_.word_bytes == 8 ? ~std::uint64_t{0} : 0xffffffffU;
    }

    static call_outcome lost(const std::string& why) {
        return {std::nullopt, "the judge " + why};
    }

    static call_outcome fault(const std::string& text, const std::string& words) {
        return {with_input(words, text), std::nullopt};
    }

    // Writes a word in the byte order of the target, whatever the judge's own is. 0x11223344 as
    // four bytes goes out as 11 22 33 44 when big-endian, with shifts 24, 16, 8, 0, and as 44 33
    // 22 11 otherwise.
    bool write_word(std::uint64_t address, std::uint64_t value) {
        std::vector<std::uint8_t> bytes(convention_.word_bytes);
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            const std::size_t shift = 8 * (big_endian_ ? bytes.size() - 1 - index : index);
            bytes[index] = static_cast<std::uint8_t>(value >> shift);
        }
        return process_.write_memory(address, bytes);
    }

    // The pc at the routine's first instruction, in the instruction set its address says.
    bool enter() {
        std::uint64_t pc = address_;
        // Bit 0 of the address tells Thumb code from ARM code and is no part of the place to fetch
        // from. It is moved into the status register's state bit, set or cleared, and taken off
        // the pc; without this the processor would decode the routine in whichever state the
        // process last had.
        if (convention_.thumb_state_bit != 0) {
            std::uint64_t status = 0;
            if (!process_.read_register(convention_.status_register, status)) {
                return false;
            }
            status = (address_ & 1) != 0 ? status | convention_.thumb_state_bit
                                         : status & ~std::uint64_t{convention_.thumb_state_bit};
            pc &= ~std::uint64_t{1};
            if (!process_.write_register(convention_.status_register, status)) {
                return false;
            }
        }
        // Receives the address as it was given, with bit 0 still in place.
        if (convention_.routine_address &&
            !process_.write_register(*convention_.routine_address, address_)) {
            return false;
        }
        return process_.write_register(convention_.pc, pc);
    }

    // The ranges are half open: a pc equal to end is already outside.
    bool in_own_code(std::uint64_t pc) const {
        return std::any_of(
            setting_.own_code.begin(), setting_.own_code.end(),
            [&](const code_range& range) { return pc >= range.start && pc < range.end; });
    }

    // Runs the process until it stops for a reason other than a step. Stepping exists to see where
    // the code goes; an unstepped call, or one that has used up most_steps, continues with resume
    // and is not watched for outside code.
    stop run(bool stepped, bool& outside) {
        if (stepped) {
            for (int steps = 0; steps < most_steps; ++steps) {
                const stop one = process_.step();
                // A finished step reports SIGTRAP. Anything else ends the call, including the
                // SIGSEGV of fetching from the trap page, which is how a normal return arrives
                // here.
                if (one.kind != stop::kind::signal || one.signal != SIGTRAP) {
                    return one;
                }
                // The step that returns leaves the pc at the trap before the next step faults
                // there, so the trap must not count as outside code.
                if (one.pc != layout_.trap && !in_own_code(one.pc)) {
                    outside = true;
                }
            }
        }
        return process_.resume(cpu_budget);
    }

    // Names a pc as an offset into the routine when it lies less than 4096 bytes past the start:
    // 0x10 bytes in gives the routine's name, a plus and the hex of 0x10. Bit 0 is cleared first
    // since it may be the Thumb mark. The test pc >= start has to come first, as the unsigned
    // difference would wrap.
    std::string place(std::uint64_t pc) const {
        const std::uint64_t start = address_ & ~std::uint64_t{1};
        if (pc >= start && pc - start < 4096) {
            return std::string(kind_.name) + "+" + hex_value(pc - start);
        }
        return hex_value(pc);
    }

    // What went wrong when the call did not come back to the trap.
    std::optional<std::string> fault_of(const stop& ended) const {
        switch (ended.kind) {
        case stop::kind::signal:
            // The expected end of a call: the trap page cannot be executed, so returning to it
            // raises SIGSEGV with the pc on it. A SIGSEGV with any other pc is a fault.
            if (ended.signal == SIGSEGV && ended.pc == layout_.trap) {
                return std::nullopt;
            }
            return "ends by " + signal_words(ended.signal) + " at " + place(ended.pc) +
                   (ended.address && *ended.address != ended.pc
                        ? ", touching " + hex_value(*ended.address)
                        : "");
        case stop::kind::system_call: {
            // Marks the number as one of the i386 table before the name is looked up, since the
            // same number can mean another call in another table.
            const auto number = static_cast<std::uint64_t>(ended.system_call) |
                                (setting_.system_calls_numbered_as_i386 ? i386_numbering : 0);
            return "makes a system call (" + system_call_name(number) + ") at " + place(ended.pc);
        }
        case stop::kind::exited:
            return "ends the process with status " + std::to_string(ended.status) +
                   " instead of returning";
        case stop::kind::ran_too_long:
            return "does not come back (still running after " +
                   std::to_string(cpu_budget.count() / 1000) + " s of CPU)";
        case stop::kind::lost:
            break;
        }
        return "the judge lost its process";
    }

    // Subtracts the smaller from the larger, since the values are unsigned. A stack pointer of
    // 0xfbec where 0xfbf0 is expected gives 4 bytes below.
    static std::string offset_words(std::uint64_t at, std::uint64_t expected) {
        const bool above = at > expected;
        const std::uint64_t distance = above ? at - expected : expected - at;
        return byte_count(distance) + (above ? " above" : " below");
    }

    // Checks the value given back. For a pointer the tests run from the register to the memory
    // behind it: both registers agree, the same area as last time, not on the stack, not in the
    // caller's data, readable, right bytes.
    std::optional<std::string> result_fault(const std::string& text) {
        std::uint64_t result = 0;
        if (kind_.result == gives::nothing) {
            return std::nullopt;
        }
        if (!process_.read_register(convention_.result, result)) {
            return with_input("the judge cannot read the result", text);
        }
        if (kind_.result == gives::length) {
            // Takes the low 32 bits as a signed number, matching the std::int32_t that
            // count_length returns; what a 64-bit register holds above them is not judged.
            const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
            if (length != static_cast<std::int32_t>(text.size())) {
                return with_input("gives back " + std::to_string(length) + " instead of " +
                                      std::to_string(text.size()),
                                  text);
            }
            return std::nullopt;
        }
        const std::uint64_t area = result & word_mask();
        // Starts out equal to area, so a convention without a second result register passes the
        // comparison.
        std::uint64_t also = area;
        if (convention_.also_result && process_.read_register(*convention_.also_result, also) &&
            (also & word_mask()) != area) {
            return with_input("gives back " + hex_value(area) + " in " +
                                  std::string(convention_.result) + " but " +
                                  hex_value(also & word_mask()) + " in " +
                                  std::string(*convention_.also_result),
                              text);
        }
        // On the first call area_ is empty and there is nothing to compare. From the second on, a
        // routine that hands out a new block each time is caught here, even if the bytes in it are
        // right.
        if (area_ && *area_ != area) {
            return with_input("gives back " + hex_value(area) + " after " + hex_value(*area_) +
                                  ": not the same area on every call",
                              text);
        }
        area_ = area;
        // Testing area <= stack_top first keeps the subtraction from wrapping. An area 0x100 below
        // the top is within the 0x10000 of stack_reach and counts as on the stack.
        if (area <= layout_.stack_top && layout_.stack_top - area < stack_reach) {
            return with_input("gives back an area on the stack (" + hex_value(area) +
                                  "), not static storage of its own",
                              text);
        }
        if (area >= layout_.data && area - layout_.data < layout_.data_bytes) {
            return with_input("gives back " + hex_value(area) +
                                  ", in the caller's memory, not static storage of its own",
                              text);
        }
        // Reads the text and its terminator; bytes further on in the area are not judged.
        std::vector<std::uint8_t> got(text.size() + 1);
        if (!process_.read_memory(area, got)) {
            return with_input("gives back " + hex_value(area) + ", which is not readable memory",
                              text);
        }
        const std::string upper = reference_upper(text);
        std::vector<std::uint8_t> expected(upper.begin(), upper.end());
        expected.push_back(0);
        if (got != expected) {
            return with_input("leaves wrong bytes in its area", text) + expected_got(expected, got);
        }
        return std::nullopt;
    }

    // Turns the image written before the call into the one expected after it, then compares the
    // whole window. expected is taken by value because it is edited here.
    call_outcome memory_fault(const std::string& text, std::uint64_t window,
                              std::vector<std::uint8_t> expected, std::uint64_t text_at,
                              std::uint64_t destination_at) {
        const std::size_t size = text.size() + 1;
        const std::size_t text_index = static_cast<std::size_t>(text_at - window);
        const std::size_t destination_index = static_cast<std::size_t>(destination_at - window);
        // Copied out before expected is changed; it holds the text with its terminator, which is
        // what a correct copy puts at the destination.
        const std::vector<std::uint8_t> source(
            expected.begin() + static_cast<std::ptrdiff_t>(text_index), expected.end());
        if (kind_.written == writes::destination) {
            std::copy(source.begin(), source.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(destination_index));
        } else if (kind_.written == writes::text_in_place && kind_.bytes == leaves::upper_text) {
            const std::string upper = reference_upper(text);
            // Leaves the terminator alone: it already stands behind the text in the image.
            std::copy(upper.begin(), upper.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(text_index));
        }
        std::vector<std::uint8_t> got(window_bytes);
        if (!process_.read_memory(window, got)) {
            return lost("cannot read its memory");
        }
        // Finds the lowest differing address, and that one alone picks the message. A stray byte
        // before the destination is thus reported ahead of wrong bytes inside it.
        const auto differs = std::mismatch(expected.begin(), expected.end(), got.begin());
        if (differs.first == expected.end()) {
            return {};
        }
        const auto at = static_cast<std::size_t>(differs.first - expected.begin());
        const auto part = [&](std::size_t start) {
            return std::make_pair(std::span(expected).subspan(start, size),
                                  std::span(got).subspan(start, size));
        };
        if (kind_.written == writes::destination && at >= destination_index &&
            at < destination_index + size) {
            const auto [wanted, found] = part(destination_index);
            return {with_input("writes the destination wrongly", text) +
                        expected_got(wanted, found),
                    std::nullopt};
        }
        // The text reaches to the end of the window, so no upper bound is needed. A routine that
        // should write the destination but altered its source ends up here as well.
        if (at >= text_index) {
            const auto [wanted, found] = part(text_index);
            const std::string words = kind_.written == writes::text_in_place
                                          ? "changes the text wrongly"
                                          : "writes its source, which it must only read";
            return {with_input(words, text) + expected_got(wanted, found), std::nullopt};
        }
        // The difference lies among the marker bytes, or for a routine with no destination to
        // write, anywhere before the text. With the text at index 1020 and the first change at
        // 1000, the words say 20 bytes before the text.
        const std::size_t before = text_index - at;
        return fault(text, "writes memory it was not given, " + byte_count(before) +
                               " before the text (" + hex_byte(static_cast<char>(got[at])) +
                               " in place of " + hex_byte(static_cast<char>(expected[at])) + ")");
    }

    inferior& process_;
    const witness_setting& setting_;
    const witness_convention& convention_;
    const witness_layout& layout_;
    const routine_kind& kind_;
    std::uint64_t address_;
    bool big_endian_;
    std::mt19937_64 random_;
    // The area given back by the previous call, empty until a routine of kind own_area has
    // returned one.
    std::optional<std::uint64_t> area_;
};

// Accepts a word that is hexadecimal from end to end, without a 0x prefix, as the %jx of the
// witness process prints it. "12g" is refused because parsing stops at the g, and so are an empty
// word and a number over 64 bits.
bool read_hex(std::string_view word, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

} // namespace

std::vector<std::string_view> routine_names() {
    std::vector<std::string_view> names(kinds.size());
    std::transform(kinds.begin(), kinds.end(), names.begin(),
                   [](const routine_kind& kind) { return kind.name; });
    return names;
}

// Parses the line the witness process prints: the word witness, four numbers for data, data_bytes,
// stack_top and trap, then one address per routine. Anything that does not fit gives nullopt. The
// line has to come without its newline, which read_hex would refuse as part of the last number.
std::optional<witness_layout> read_layout(std::string_view line, std::size_t routine_count) {
    std::vector<std::uint64_t> numbers;
    std::string_view rest = line;
    if (!rest.starts_with("witness ")) {
        return std::nullopt;
    }
    rest.remove_prefix(8);
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        std::uint64_t value = 0;
        if (!read_hex(rest.substr(0, blank), value)) {
            return std::nullopt;
        }
        numbers.push_back(value);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    // A different count means the process was built from another list than kinds, and the
    // addresses could not be matched to rows.
    if (numbers.size() != 4 + routine_count) {
        return std::nullopt;
    }
    witness_layout layout{numbers[0], numbers[1], numbers[2], numbers[3],
                          std::vector<std::uint64_t>(numbers.begin() + 4, numbers.end())};
    // Refuses what the later arithmetic could not bear: a data region smaller than the window, one
    // that wraps round the address space, or a stack top too low to subtract from. A trap at 0
    // would make a jump through a null pointer look like a return.
    if (layout.data_bytes < window_bytes || layout.data + layout.data_bytes < layout.data ||
        layout.stack_top < stack_headroom + 4096 || layout.trap == 0) {
        return std::nullopt;
    }
    return layout;
}

// The verdict starts as cannot_check, so the early returns that set words alone report a failure
// of the judge, not of the routine. row has to be a valid row of the list; at() throws otherwise.
witness_verdict witness_routine(std::size_t row, const witness_setting& setting) {
    witness_verdict verdict;
    const started_inferior started = setting.start();
    const std::string cannot = "the judge could not run the routines: ";
    if (!started.process) {
        verdict.words = cannot + started.why;
        return verdict;
    }
    const auto layout = read_layout(started.first_line, kinds.size());
    if (!layout) {
        verdict.words = cannot + "the witness process did not say where its memory lies";
        return verdict;
    }
    const std::uint64_t address = layout->routines.at(row);
    // The witness process prints 0 for a routine that is not defined, so this must be settled
    // before a call is made to that address.
    if (address == 0) {
        verdict.kind = witness_verdict::kind::not_submitted;
        verdict.words = "not submitted: your files do not define it";
        return verdict;
    }
    routine_caller caller(*started.process, setting, *layout, kinds.at(row), address,
                          setting.big_endian);
    const std::vector<std::string> texts = planned_texts(setting.seed);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        // The first text alone is stepped, so calls_outside speaks for that call and not for the
        // later ones.
        const call_outcome outcome =
            caller.call(texts[index], index, index == 0, verdict.calls_outside);
        // Looked at before fault, so that trouble on the judge's side is not held against the
        // routine.
        if (outcome.lost) {
            verdict.words = cannot + *outcome.lost;
            return verdict;
        }
        if (outcome.fault) {
            verdict.kind = witness_verdict::kind::fault;
            verdict.words = *outcome.fault;
            verdict.input = texts[index];
            return verdict;
        }
    }
    verdict.kind = witness_verdict::kind::ok;
    verdict.words = "ok";
    return verdict;
}
