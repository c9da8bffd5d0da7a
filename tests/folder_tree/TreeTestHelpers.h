#pragma once

#include <string>
#include <vector>

#include "TreeModel.h"

// The texts of item's children in order; the null item gives the roots.
inline std::vector<std::string> ChildTexts(const folder_tree::TreeModel& tree,
                                           folder_tree::TreeItem item) {
    std::vector<std::string> texts;
    for (auto child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
        texts.push_back(tree.ItemText(child));
    }
    return texts;
}

inline folder_tree::TreeItem FindChild(const folder_tree::TreeModel& tree,
                                       folder_tree::TreeItem item, const std::string& text) {
    for (auto child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
        if (tree.ItemText(child) == text) return child;
    }
    return {};
}

// One placeholder child and nothing below it: what an expandable, unlisted item holds.
inline bool HoldsOnlyPlaceholder(const folder_tree::TreeModel& tree, folder_tree::TreeItem item) {
    const folder_tree::TreeItem child = tree.FirstChild(item);
    return child && tree.ItemText(child).empty() && !tree.NextSibling(child) &&
           !tree.FirstChild(child);
}
