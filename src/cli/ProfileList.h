// Which profiles a batch converts: "-p 22,23,40-45", "-p all", "--carrier J".
#pragma once

#include <string>
#include <vector>

// Appends the list indices one item names: "N" (0..79), "A-B" (A <= B, both
// 0..79) or "all" (1..79, the built-in rows). Returns the error text, "" when
// the item is good.
std::string AddProfileItem(const std::string& item, std::vector<int>* indices);

// The items in order, each index kept once at its first place.
bool ParseProfileList(const std::vector<std::string>& items, std::vector<int>* indices,
                      std::string* error);

// The indices whose built-in row belongs to `carrier` ('J' or 'E', either
// case); the custom row belongs to none.
std::vector<int> ProfilesOfCarrier(const std::vector<int>& indices, char carrier);
