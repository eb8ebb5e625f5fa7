#pragma once

// The parts of the gdb remote serial protocol the emulated inferior speaks through, apart so that
// a reply's decoding can be tried on its own. start_emulated itself is declared in inferior.h: its
// `emulator` is a command in words parted by blanks, e.g. "qemu-arm -L /usr/arm-linux-gnueabihf"
// for a dynamically linked program, to which "-g SOCKET PROGRAM" is added. Under qemu a memory
// fault's address is not known: stop::address stays empty, and a return to the trap address is
// told by stop::pc.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A packet's body as it came, between '$' and '#', with its escapes ('}' and the byte xor 0x20)
// and its run-length encoding ('*' and a count) undone; none where either is cut short or
// malformed.
std::optional<std::string> decode_remote_body(std::string_view body);

// A register of the target description: its number in p and P packets and its size.
struct remote_register {
    std::string name;
    unsigned number = 0;
    unsigned bytes = 0;
};

// The registers one feature of a target description names, in order, numbered on from `next`
// (which is left one past the last); and the files it includes, for the caller to read in turn.
void read_feature(std::string_view xml, unsigned& next, std::vector<remote_register>& registers,
                  std::vector<std::string>& includes);
