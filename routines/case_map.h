#pragma once

// The case map of both uppercase routines: only the bytes a to z change, by this distance.
inline constexpr unsigned char first_lowercase = 0x61; // a
inline constexpr unsigned char last_lowercase = 0x7A;  // z
inline constexpr unsigned char case_distance = 0x20;   // a - A
