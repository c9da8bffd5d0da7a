#include "TreeWidgetModel.h"

#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <memory>

namespace folder_tree {

namespace {

// Where an item keeps its name's exact bytes when the shown text cannot carry them.
constexpr int kNativeNameRole = Qt::UserRole;

}  // namespace

QString DisplayPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromRawData(path.data(), qsizetype(path.size())));
}

QByteArray NativePath(const std::string& path) {
    return QByteArray(path.data(), qsizetype(path.size()));
}

TreeItem TreeWidgetModel::ToTreeItem(const QTreeWidgetItem* item) {
    return TreeItem(const_cast<QTreeWidgetItem*>(item));
}

QTreeWidgetItem* TreeWidgetModel::ToWidgetItem(TreeItem item) {
    return static_cast<QTreeWidgetItem*>(item.Handle());
}

bool TreeWidgetModel::IsPlaceholder(const QTreeWidgetItem* item) {
    return item != nullptr && item->parent() != nullptr && item->text(0).isEmpty();
}

QTreeWidgetItem* TreeWidgetModel::ItemOrRoot(TreeItem item) const {
    return item ? ToWidgetItem(item) : m_Widget.invisibleRootItem();
}

TreeItem TreeWidgetModel::InsertItem(TreeItem parent, std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QString shown = QFile::decodeName(bytes);
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{shown});
    if (QFile::encodeName(shown) != bytes) item->setData(0, kNativeNameRole, bytes);
    if (text.empty()) {
        // A placeholder only makes its parent expandable: it never opens and is never picked.
        item->setFlags(Qt::ItemNeverHasChildren);
    }
    QTreeWidgetItem* inserted = item.get();
    ItemOrRoot(parent)->addChild(item.release());
    return ToTreeItem(inserted);
}

TreeItem TreeWidgetModel::FirstChild(TreeItem item) const {
    const QTreeWidgetItem* parent = ItemOrRoot(item);
    return parent->childCount() > 0 ? ToTreeItem(parent->child(0)) : TreeItem{};
}

TreeItem TreeWidgetModel::NextSibling(TreeItem item) const {
    if (!item) return {};
    const QTreeWidgetItem* widgetItem = ToWidgetItem(item);
    const QTreeWidgetItem* parent =
        widgetItem->parent() ? widgetItem->parent() : m_Widget.invisibleRootItem();
    const int index = parent->indexOfChild(const_cast<QTreeWidgetItem*>(widgetItem));
    return index >= 0 && index + 1 < parent->childCount() ? ToTreeItem(parent->child(index + 1))
                                                          : TreeItem{};
}

TreeItem TreeWidgetModel::Parent(TreeItem item) const {
    return item ? ToTreeItem(ToWidgetItem(item)->parent()) : TreeItem{};
}

void TreeWidgetModel::DeleteItem(TreeItem item) {
    // Deleting a QTreeWidgetItem takes it out of its widget together with its children.
    delete ToWidgetItem(item);
}

std::string TreeWidgetModel::ItemText(TreeItem item) const {
    if (!item) return {};
    const QTreeWidgetItem* widgetItem = ToWidgetItem(item);
    const QVariant native = widgetItem->data(0, kNativeNameRole);
    const QByteArray bytes =
        native.isValid() ? native.toByteArray() : QFile::encodeName(widgetItem->text(0));
    return bytes.toStdString();
}

void TreeWidgetModel::DeleteChildren(TreeItem item) {
    // One removal for the whole listing: deleting children one by one from the front would
    // shift the rest each time.
    qDeleteAll(ItemOrRoot(item)->takeChildren());
}

}  // namespace folder_tree
