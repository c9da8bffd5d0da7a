#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TreeModel.h"

namespace folder_tree {

// A TreeModel held in plain memory: the folder tree logic without any widget, for tests and
// for tools that only need paths.
class InMemoryTreeModel final : public TreeModel {
public:
    InMemoryTreeModel();
    ~InMemoryTreeModel() override;
    InMemoryTreeModel(const InMemoryTreeModel&) = delete;
    InMemoryTreeModel& operator=(const InMemoryTreeModel&) = delete;

    TreeItem InsertItem(TreeItem parent, std::string_view text) override;
    TreeItem FirstChild(TreeItem item) const override;
    TreeItem NextSibling(TreeItem item) const override;
    TreeItem Parent(TreeItem item) const override;
    void DeleteItem(TreeItem item) override;
    std::string ItemText(TreeItem item) const override;
    void DeleteChildren(TreeItem item) override;

private:
    struct Node {
        std::string text;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* NodeOf(TreeItem item) const;

    // The invisible parent of the roots; a null TreeItem stands for it.
    std::unique_ptr<Node> m_Top;
};

}  // namespace folder_tree
