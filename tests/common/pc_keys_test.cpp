/*
 * Checks the table of PC keys in both directions: from a key's name to the key, and from the key
 * to its code. The table itself drives the lookups, so a new entry is tested without a change
 * here, while a few fixed names pin down what must and must not match. In a window build a further
 * test checks that the window's own mappings cover the table.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/pc_keys.h"

#if defined(GLYVANTA_WINDOW_HOST)
#include "hosts/window/key_translation.h"
#endif

namespace glyvanta::platform {
namespace {

TEST(PcKeys, EveryKeyHasOneEntryAndOneName) {
    std::set<int> keys;
    std::set<std::string_view> names;
    for (const PcKey& entry : pc_keys) {
        EXPECT_TRUE(keys.insert(static_cast<int>(entry.key)).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_EQ(key_named(entry.name), entry.key) << entry.name;
        EXPECT_EQ(key_code(entry.key), entry.code) << entry.name;
    }
    // The inserts above rule out duplicates, so del + 1 entries means no key is missing. This
    // relies on Key counting up from 0 without gaps and ending with del.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(Key::del) + 1);
}

TEST(PcKeys, TheBrowsersNamesOfOtherKeysAreNoneOfThem) {
    // Matching is exact and case-sensitive: "enter" and "Up" fail, where "Enter" and "ArrowUp"
    // below succeed.
    for (std::string_view name : {"a", "L", "F11", "Shift", "Control", "PrintScreen", "enter", "Up", ""})
        EXPECT_FALSE(key_named(name).has_value()) << name;
    EXPECT_EQ(key_named("Enter"), Key::enter);
    EXPECT_EQ(key_named("ArrowUp"), Key::up);
    EXPECT_EQ(key_code(Key::up), (KeyCode{0, 72}));
}

#if defined(GLYVANTA_WINDOW_HOST)
// The window maps its own key names onto the same table: every key of it
// comes from some window key.
TEST(PcKeys, TheWindowReachesEveryKeyOfTheTable) {
    for (const PcKey& entry : pc_keys) {
        // Several window keys may lead to one table key; a single match is enough.
        bool reached = false;
        for (const window::KeyMapping& mapping : window::key_mappings) reached = reached || mapping.key == entry.key;
        EXPECT_TRUE(reached) << entry.name;
    }
}
#endif

}  // namespace
}  // namespace glyvanta::platform
