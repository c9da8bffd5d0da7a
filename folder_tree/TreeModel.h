#pragma once

#include <string>
#include <string_view>

namespace folder_tree {

// Handle of one item in a TreeModel. The null handle stands for "no item": the parent of a
// root, the end of a sibling chain, and as a parent, the invisible level above the roots.
class TreeItem {
public:
    constexpr TreeItem() = default;
    constexpr explicit TreeItem(void* handle) : m_Handle(handle) {}

    constexpr void* Handle() const { return m_Handle; }
    constexpr explicit operator bool() const { return m_Handle != nullptr; }
    friend constexpr bool operator==(TreeItem, TreeItem) = default;

private:
    void* m_Handle = nullptr;
};

// The few tree-control operations the folder tree logic needs. The tree holds nothing but item
// texts; the logic rebuilds paths from them, so it runs the same on a widget and in memory.
// Texts are file-name bytes (normally UTF-8), passed through unchanged.
class TreeModel {
public:
    virtual ~TreeModel() = default;

    // Appends an item as the last child of parent, or as the last root when parent is null.
    virtual TreeItem InsertItem(TreeItem parent, std::string_view text) = 0;

    // The first child of item; with a null item, the first root. Null when there is none.
    virtual TreeItem FirstChild(TreeItem item) const = 0;
    virtual TreeItem NextSibling(TreeItem item) const = 0;
    virtual TreeItem Parent(TreeItem item) const = 0;

    // Deletes item with its whole subtree; the handles of all of them become invalid.
    virtual void DeleteItem(TreeItem item) = 0;

    virtual std::string ItemText(TreeItem item) const = 0;

    // Deletes all children of item with their subtrees. The default walks the sibling chain;
    // a model that can drop a large listing at once should override it.
    virtual void DeleteChildren(TreeItem item);
};

}  // namespace folder_tree
