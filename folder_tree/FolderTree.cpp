#include "FolderTree.h"

#include <optional>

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

}  // namespace folder_tree
