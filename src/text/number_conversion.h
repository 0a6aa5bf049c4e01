// Doubles to decimal text and back without the floating-point std::to_chars
// and std::from_chars, which not every standard library has (the WebAssembly
// build's lacks them): exact integer arithmetic, so every build gives the same
// text and the same doubles, in any locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text std::to_chars(first, last, value) writes: the fewest significant
// digits that read back as value (the nearest such digits, ties to even), in
// fixed notation unless scientific ("1e+22", "5e-324") is shorter; "inf",
// "-inf" and "nan" for the rest. Any double is accepted.
std::string shortest_text(double value);

// The whole of text as a number in the general format of std::from_chars: an
// optional '-', digits with an optional '.', an optional exponent ("e-7");
// or "inf", "infinity", "nan" or "nan(...)" in any case. Gives the double
// nearest to it (ties to even), as from_chars does; a number past the largest
// double gives an infinity and one below half the smallest gives zero, where
// from_chars reports them out of range. Anything else, including a '+' in
// front, leading spaces or trailing characters, gives nullopt.
std::optional<double> parse_double(std::string_view text);
