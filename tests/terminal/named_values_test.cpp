// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "terminal/capabilities/terminfo_entry.h"

namespace tomepeek {
namespace {

using Strings = NamedValues<std::string>;

// Every entry carries the hash that hashOf gives for its own name, so the tests do not depend on
// how names are hashed.
Strings hashedByName(const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<Strings::Named> named;
    named.reserve(values.size());
    for (const auto& [name, value] : values) named.push_back({Strings::hashOf(name), name, value});
    return Strings(std::move(named));
}

TEST(NamedValuesTest, FindsWhatItHoldsAndNothingElse) {
    const Strings strings = hashedByName({{"kcuu1", "\x1bOA"}, {"kf1", "\x1bOP"}, {"cup", "x"}});
    for (const auto& [name, value] :
         {std::pair{"kcuu1", "\x1bOA"}, {"kf1", "\x1bOP"}, {"cup", "x"}}) {
        // Stops the test before the next line would dereference a null result.
        ASSERT_NE(strings.find(name), nullptr) << name;
        EXPECT_EQ(*strings.find(name), value) << name;
    }
    // These are a name cut short, one with a character added, the empty name and one with a
    // trailing space: a lookup has to match the whole name.
    for (const char* absent : {"kf", "kf10", "", "cup "}) EXPECT_FALSE(strings.contains(absent));
}

TEST(NamedValuesTest, EmptyTablesFindNothing) {
    // A default table and one built from no entries are separate cases, and a lookup must come to
    // an end in both.
    EXPECT_FALSE(Strings().contains("cup"));
    EXPECT_FALSE(Strings(std::vector<Strings::Named>{}).contains("cup"));
}

// As full as an entry's table: names that meet on a slot are probed past
// and told apart by name; of one name given twice the first counts.
TEST(NamedValuesTest, AFullTableFindsEveryName) {
    std::vector<Strings::Named> named;
    named.reserve(301);
    for (int i = 0; i < 300; ++i) {
        const std::string name = "k" + std::to_string(i);
        named.push_back({Strings::hashOf(name), name, std::to_string(i)});
    }
    // Added last, so "k3" is in the table twice.
    named.push_back({Strings::hashOf("k3"), "k3", "second"});
    const Strings strings(std::move(named));
    for (int i = 0; i < 300; ++i) {
        const std::string* found = strings.find("k" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        // For i = 3 this must be "3" and not "second".
        EXPECT_EQ(*found, std::to_string(i));
    }
    EXPECT_FALSE(strings.contains("k300"));
}

}  // namespace
}  // namespace tomepeek
