#pragma once
// The number texts on which the byte readers (message pages, socket frames) and the document reader
// must agree, shared by their tests: limits and one past them, fractions, exponents, negatives, and
// numbers no double holds, which the document reader refuses and so must the byte readers.

namespace zt::testing {

inline constexpr const char* kJsonNumberCases[] = {
    "0",
    "-0",
    "1",
    "-1",
    "1.5",
    "-1.5",
    "0.1",
    "1e3",
    "1E5",
    "1e-3",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "9007199254740993",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "1e19",
    "-1e19",
    "99999999999999999999",
    "1e308",
    "-1e308",
    "1.7976931348623157e308",
    "1.8e308",
    "1e400",
    "-1e400",
    "1e-400",
    "4.9e-324",
    "2e-324",
    "1e-320",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000"};

}  // namespace zt::testing
