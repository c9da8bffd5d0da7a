/*
 * Fills a tree with folder listings on demand and maps between items and paths in both directions.
 * Root and folder items enter with an empty-text child, which OnItemExpanding swaps for what
 * ListFolderChildren reads from disk and puts back on collapse. The tree model is the sole state,
 * so GetItemPath rebuilds an item's path from the texts up to its root. LocatePath goes the other
 * way by comparing name lists, reading only the root items.
 */
#include "FolderTree.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "DirectoryListing.h"
#include "Roots.h"

namespace folder_tree {

namespace {

constexpr char kSeparator = '/';

TreeItem InsertPlaceholder(TreeModel& tree, TreeItem parent) {
    return tree.InsertItem(parent, "");
}

TreeItem InsertFolderItem(TreeModel& tree, TreeItem parent, const std::string& name) {
    const TreeItem folder = tree.InsertItem(parent, name);
    InsertPlaceholder(tree, folder);
    return folder;
}

}  // namespace

int InsertRootItems(TreeModel& tree, const std::vector<std::string>& roots) {
    int count = 0;
    for (const std::string& root : roots) {
        InsertFolderItem(tree, TreeItem{}, root);
        ++count;
    }
    return count;
}

int InsertDriveItems(TreeModel& tree) {
    return InsertRootItems(tree, platform::ListRoots());
}

std::string GetItemPath(const TreeModel& tree, TreeItem item) {
    // Builds the path from the item upwards by prepending: for "docs" below "home" below "/", it
    // goes from "docs" to "home/docs" to "/home/docs".
    std::string path = tree.ItemText(item);
    for (TreeItem ancestor = tree.Parent(item); ancestor; ancestor = tree.Parent(ancestor)) {
        std::string text = tree.ItemText(ancestor);
        if (text.empty() || text.back() != kSeparator) text.push_back(kSeparator);
        path.insert(0, text);
    }
    return path;
}

int ListFolderChildren(TreeModel& tree, TreeItem item, const std::string& path, ListingMode mode) {
    const std::optional<std::vector<platform::DirectoryEntry>> entries =
        platform::ListDirectory(path);
    if (!entries) {
        // Only an unreadable folder comes here; an empty one yields an empty list and gets no
        // placeholder, even as a root.
        if (!tree.Parent(item)) InsertPlaceholder(tree, item);
        return 0;
    }

    int count = 0;
    for (const platform::DirectoryEntry& entry : *entries) {
        if (!entry.isDirectory) continue;
        InsertFolderItem(tree, item, entry.name);
        ++count;
    }
    if (mode == ListingMode::FoldersThenFiles) {
        for (const platform::DirectoryEntry& entry : *entries) {
            if (entry.isDirectory) continue;
            tree.InsertItem(item, entry.name);
            ++count;
        }
    }
    return count;
}

void ResetChildren(TreeModel& tree, TreeItem item) {
    // Without this check, collapsing a childless file item would give it a placeholder and make it
    // expandable.
    if (!tree.FirstChild(item)) return;
    tree.DeleteChildren(item);
    InsertPlaceholder(tree, item);
}

ExpandingResult OnItemExpanding(TreeModel& tree, TreeItem item, ExpandAction action,
                                ListingMode mode) {
    const std::string path = GetItemPath(tree, item);
    if (action == ExpandAction::Collapse) {
        ResetChildren(tree, item);
        return ExpandingResult::Allow;
    }
    if (const TreeItem placeholder = tree.FirstChild(item)) tree.DeleteItem(placeholder);
    return ListFolderChildren(tree, item, path, mode) > 0 ? ExpandingResult::Allow
                                                          : ExpandingResult::Refuse;
}

namespace {

// The names of path between separators, without empty and "." ones; std::nullopt when one of
// them is "..", which a tree walk from a root cannot follow.
std::optional<std::vector<std::string>> SplitNames(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const size_t end = std::min(path.find(kSeparator), path.size());
        const std::string_view name = path.substr(0, end);
        if (name == "..") return std::nullopt;
        if (!name.empty() && name != ".") names.emplace_back(name);
        // For the last name end equals the size, so end + 1 would run past it; the cap leaves the
        // view empty and ends the loop.
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

// Whether the names of prefix lead the names of path.
bool StartsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    // Whole names are compared, so a root "/home" does not hold "/homework"; the size test comes
    // first to keep std::equal within names.
    return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

}  // namespace

std::optional<PathInTree> LocatePath(const TreeModel& tree, const std::string& path) {
    if (path.empty() || path.front() != kSeparator || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string>> names = SplitNames(path);
    if (!names) return std::nullopt;

    std::optional<PathInTree> found;
    size_t foundDepth = 0;
    for (TreeItem root = tree.FirstChild(TreeItem{}); root; root = tree.NextSibling(root)) {
        const std::string rootPath = tree.ItemText(root);
        if (rootPath.empty() || rootPath.front() != kSeparator) continue;
        const std::optional<std::vector<std::string>> rootNames = SplitNames(rootPath);
        if (!rootNames || !StartsWith(*names, *rootNames)) continue;
        // With roots "/" and "/home/u", the path "/home/u/docs" first matches "/" at depth 0, then
        // "/home/u" at depth 2, leaving the name "docs". At equal depth the earlier root stays.
        if (found && rootNames->size() <= foundDepth) continue;
        found =
            PathInTree{root, {names->begin() + std::ptrdiff_t(rootNames->size()), names->end()}};
        foundDepth = rootNames->size();
    }
    return found;
}

}  // namespace folder_tree
