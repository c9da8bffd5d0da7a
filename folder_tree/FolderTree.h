#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TreeModel.h"

// The lazily filled tree of roots, folders and (in the filter editor) files that both programs
// use to pick a location. The tree starts with its roots, each holding one placeholder child
// (an item with empty text) that makes it expandable. Expanding an item reads its folder from
// disk and replaces the placeholder by the entries; collapsing it throws the entries away and
// puts a placeholder back, so every expansion shows the folder as it is now.
namespace folder_tree {

enum class ListingMode {
    FoldersOnly,       // the launcher's trees: sub-folders, each with a placeholder child
    FoldersThenFiles,  // the editor's tree: sub-folders as above, then the files, childless
};

enum class ExpandAction { Expand, Collapse };

enum class ExpandingResult { Allow, Refuse };

// Appends one root item per entry of roots, each with a placeholder child. Returns how many.
int InsertRootItems(TreeModel& tree, const std::vector<std::string>& roots);

// The roots of this machine ("/" and the user's home folder), as InsertRootItems.
int InsertDriveItems(TreeModel& tree);

// The full path of item, built from the texts of the item and its ancestors joined by "/".
// An ancestor text that already ends in "/" (the root "/") gets no second one: the folder
// "home" under the root "/" is "/home". A placeholder's path is its parent's path plus "/".
std::string GetItemPath(const TreeModel& tree, TreeItem item);

// Reads the folder at path and appends its entries to item as mode says; every folder item
// gets a placeholder child. Returns the number of items appended, 0 also when the folder
// cannot be read. A root that cannot be read gets a placeholder child back, so that it can be
// tried again later; a folder that cannot be read is left without children.
int ListFolderChildren(TreeModel& tree, TreeItem item, const std::string& path, ListingMode mode);

// Replaces all children of item by a single placeholder child; an item without children is
// left as it is.
void ResetChildren(TreeModel& tree, TreeItem item);

// Runs before the tree control expands or collapses item. Expanding removes the placeholder and
// lists the folder; when that lists nothing the expansion is refused (the item is then
// childless, or for an unreadable root, holds its placeholder again). Collapsing replaces the
// listing by a placeholder and is always allowed; a collapsed root holds exactly one
// placeholder like every other collapsed item.
ExpandingResult OnItemExpanding(TreeModel& tree, TreeItem item, ExpandAction action,
                                ListingMode mode);

// Where an absolute path lies in the tree: the root that holds it and the names below that
// root, in order. Of two roots that both hold the path, the deeper one wins, so a folder in the
// home folder is reached from the home root rather than from "/".
struct PathInTree {
    TreeItem root;
    std::vector<std::string> names;
};

// Finds the root for path without touching the disk. Empty and "." names are skipped, so
// "/a//b/." is "/a/b"; std::nullopt for a relative path, one with a ".." name or a NUL byte,
// and a path that no root holds.
std::optional<PathInTree> LocatePath(const TreeModel& tree, const std::string& path);

}  // namespace folder_tree
