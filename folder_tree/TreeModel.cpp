/*
 * Deletes children one by one, fetching each next sibling before deletion invalidates the handle.
 */
#include "TreeModel.h"

namespace folder_tree {

void TreeModel::DeleteChildren(TreeItem item) {
    TreeItem child = FirstChild(item);
    while (child) {
        const TreeItem next = NextSibling(child);
        DeleteItem(child);
        child = next;
    }
}

}  // namespace folder_tree
