#pragma once

#include <QByteArray>
#include <QString>

#include "TreeModel.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace folder_tree {

// TreeModel over a QTreeWidget: a TreeItem is a QTreeWidgetItem*, the null item the widget's
// invisible root. The widget shows each text decoded as a file name; a name that is not valid
// UTF-8 keeps its exact bytes beside it, so paths built from the tree still reach the file.
class TreeWidgetModel final : public TreeModel {
public:
    explicit TreeWidgetModel(QTreeWidget& widget) : m_Widget(widget) {}

    TreeItem InsertItem(TreeItem parent, std::string_view text) override;
    TreeItem FirstChild(TreeItem item) const override;
    TreeItem NextSibling(TreeItem item) const override;
    TreeItem Parent(TreeItem item) const override;
    void DeleteItem(TreeItem item) override;
    std::string ItemText(TreeItem item) const override;
    void DeleteChildren(TreeItem item) override;

    static TreeItem ToTreeItem(const QTreeWidgetItem* item);
    static QTreeWidgetItem* ToWidgetItem(TreeItem item);

    // Placeholder children are the only items with empty text.
    static bool IsPlaceholder(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* ItemOrRoot(TreeItem item) const;

    QTreeWidget& m_Widget;
};

// A path from the tree as text for the user, and back as the bytes for the file system.
QString DisplayPath(const std::string& path);
QByteArray NativePath(const std::string& path);

}  // namespace folder_tree
