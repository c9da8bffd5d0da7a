/*
 * Keeps the tree as nodes that own their children, with plain pointers back to the parent. Item
 * handles are node addresses, and NodeOf turns a null handle into the hidden top node, so roots
 * are inserted and searched like other children. Deleting a node frees its subtree through the
 * owning pointers.
 */
#include "InMemoryTreeModel.h"

#include <algorithm>

namespace folder_tree {

InMemoryTreeModel::InMemoryTreeModel() : m_Top(std::make_unique<Node>()) {}

InMemoryTreeModel::~InMemoryTreeModel() = default;

InMemoryTreeModel::Node* InMemoryTreeModel::NodeOf(TreeItem item) const {
    return item ? static_cast<Node*>(item.Handle()) : m_Top.get();
}

TreeItem InMemoryTreeModel::InsertItem(TreeItem parent, std::string_view text) {
    Node* parentNode = NodeOf(parent);
    auto node = std::make_unique<Node>();
    node->text = text;
    node->parent = parentNode;
    parentNode->children.push_back(std::move(node));
    // The node stays at this address when the vector grows, since only the owning pointer moves;
    // the handle remains valid until deletion.
    return TreeItem(parentNode->children.back().get());
}

TreeItem InMemoryTreeModel::FirstChild(TreeItem item) const {
    const Node* node = NodeOf(item);
    return node->children.empty() ? TreeItem{} : TreeItem(node->children.front().get());
}

TreeItem InMemoryTreeModel::NextSibling(TreeItem item) const {
    if (!item) return {};
    const Node* node = NodeOf(item);
    const auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [&](const std::unique_ptr<Node>& n) { return n.get() == node; });
    if (it == siblings.end() || std::next(it) == siblings.end()) return {};
    return TreeItem(std::next(it)->get());
}

TreeItem InMemoryTreeModel::Parent(TreeItem item) const {
    if (!item) return {};
    Node* parent = NodeOf(item)->parent;
    // Hides the top node, so an upward walk ends with a null handle at a root.
    return parent == m_Top.get() ? TreeItem{} : TreeItem(parent);
}

void InMemoryTreeModel::DeleteItem(TreeItem item) {
    if (!item) return;
    const Node* node = NodeOf(item);
    auto& siblings = node->parent->children;
    std::erase_if(siblings, [&](const std::unique_ptr<Node>& n) { return n.get() == node; });
}

std::string InMemoryTreeModel::ItemText(TreeItem item) const {
    return item ? NodeOf(item)->text : std::string();
}

void InMemoryTreeModel::DeleteChildren(TreeItem item) {
    NodeOf(item)->children.clear();
}

}  // namespace folder_tree
