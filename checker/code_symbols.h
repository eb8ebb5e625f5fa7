#pragma once

// The program's own symbols, as its symbol table names them: which function an instruction lies
// in, and which symbols own the bytes at or beside an address. On an ELF system the table is
// read from the program's file (/proc/self/exe) at the first question, and placed where the
// program was loaded; elsewhere, and for a program stripped of every table, there are none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct program_symbol {
    // A label is a bare name for an address, as assembly written without .type and .size
    // gives: it has no size, so it holds no bytes.
    enum class kind { function, object, label };

    std::string name;
    std::uintptr_t address = 0; // in this process; for a function, where its code starts
    std::size_t size = 0;
    enum kind kind = kind::label;
};

// The function or object whose bytes hold `address`; none where no symbol with a size does.
std::optional<program_symbol> symbol_containing(std::uintptr_t address);

// The symbols that hold any of the `size` bytes from `start` (a label: that lies among them),
// and the nearest on each side of them, in the order of their addresses. A scratch area's
// neighbours, say, are the symbols it lies between.
std::vector<program_symbol> symbols_around(std::uintptr_t start, std::size_t size);

// The symbols of the ELF file at `path` (the full table, else the dynamic one), their addresses
// moved by `load_bias`; none where the file cannot be read or is no ELF file of this program's
// class.
std::vector<program_symbol> symbols_in_file(const char* path, std::uintptr_t load_bias);
