// Test-only: the smoke tests run one case per registered art, so CTest can split them across shards
// and a failure names the painter that broke.

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>

namespace zt::cosmetics::review {

// gtest prints a parameter it cannot read as raw bytes; a reviewed entry reads as its id.
template <class Entry>
requires requires(const Entry& e) {
    e.id;
    e.make;
}
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << entry.id.toStdString();
}

// "border.gold" → "border_gold": case names may hold letters, digits and underscores only.
struct CaseName {
    template <class Entry>
    std::string operator()(const ::testing::TestParamInfo<Entry>& info) const {
        std::string name = info.param.id.toStdString();
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    }
};

// The entries of a registry with its probe appended, for INSTANTIATE_TEST_SUITE_P.
template <class Entry>
std::vector<Entry> withProbe(std::vector<Entry> entries, Entry probe) {
    entries.push_back(std::move(probe));
    return entries;
}

}  // namespace zt::cosmetics::review
