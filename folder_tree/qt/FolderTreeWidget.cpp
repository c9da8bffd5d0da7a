#include "FolderTreeWidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>

using folder_tree::ExpandAction;
using folder_tree::ExpandingResult;
using folder_tree::TreeWidgetModel;

FolderTreeWidget::FolderTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    // Long names scroll sideways instead of being cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    setAnimated(false);

    connect(this, &QTreeWidget::itemExpanded, this, &FolderTreeWidget::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &FolderTreeWidget::OnItemCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            &FolderTreeWidget::OnItemSelectionChanged);
}

FolderTreeWidget::FolderTreeWidget(folder_tree::ListingMode mode, ExpandButtons buttons,
                                   QWidget* parent)
    : FolderTreeWidget(parent) {
    SetListingMode(mode);
    SetExpandButtons(buttons);
}

void FolderTreeWidget::SetExpandButtons(ExpandButtons buttons) {
    m_Buttons = buttons;
    viewport()->update();
}

int FolderTreeWidget::InsertDriveItems() {
    return folder_tree::InsertDriveItems(m_Model);
}

int FolderTreeWidget::InsertRootItems(const std::vector<std::string>& roots) {
    return folder_tree::InsertRootItems(m_Model, roots);
}

std::string FolderTreeWidget::ItemPath(const QTreeWidgetItem* item) const {
    return folder_tree::GetItemPath(m_Model, TreeWidgetModel::ToTreeItem(item));
}

QTreeWidgetItem* FolderTreeWidget::SelectPath(const std::string& path) {
    const std::optional<folder_tree::PathInTree> located = folder_tree::LocatePath(m_Model, path);
    if (!located) return nullptr;

    const auto findChild = [this](QTreeWidgetItem* parent, const std::string& name) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* child = parent->child(i);
            if (!TreeWidgetModel::IsPlaceholder(child) &&
                m_Model.ItemText(TreeWidgetModel::ToTreeItem(child)) == name) {
                return child;
            }
        }
        return static_cast<QTreeWidgetItem*>(nullptr);
    };

    QTreeWidgetItem* item = TreeWidgetModel::ToWidgetItem(located->root);
    for (const std::string& name : located->names) {
        QTreeWidgetItem* child = nullptr;
        if (item->isExpanded()) {
            child = findChild(item, name);
            // The listing may be older than the folder it shows.
            if (!child) item->setExpanded(false);
        }
        if (!child) {
            item->setExpanded(true);
            if (!item->isExpanded()) break;  // unreadable or empty: nothing below to find
            child = findChild(item, name);
        }
        if (!child) break;
        item = child;
    }
    setCurrentItem(item);
    // Centred, so that what lies around the item shows too.
    scrollToItem(item, QAbstractItemView::PositionAtCenter);
    return item;
}

void FolderTreeWidget::OnItemExpanded(QTreeWidgetItem* item) {
    if (m_UndoingExpansion) return;
    const ExpandingResult result = folder_tree::OnItemExpanding(
        m_Model, TreeWidgetModel::ToTreeItem(item), ExpandAction::Expand, m_Mode);
    if (result == ExpandingResult::Refuse) {
        // The view has already opened the item; close it again before anything is painted.
        m_UndoingExpansion = true;
        item->setExpanded(false);
        m_UndoingExpansion = false;
    }
}

void FolderTreeWidget::OnItemCollapsed(QTreeWidgetItem* item) {
    if (m_UndoingExpansion) return;
    SelectInsteadOfDescendant(item);
    folder_tree::OnItemExpanding(m_Model, TreeWidgetModel::ToTreeItem(item), ExpandAction::Collapse,
                                 m_Mode);
}

void FolderTreeWidget::SelectInsteadOfDescendant(QTreeWidgetItem* item) {
    // The collapse deletes the listing; a selection inside it moves to the collapsed item
    // (and is reported), rather than vanishing or jumping to some neighbour.
    const QTreeWidgetItem* current = currentItem();
    for (const QTreeWidgetItem* a = current ? current->parent() : nullptr; a; a = a->parent()) {
        if (a == item) {
            setCurrentItem(item);
            return;
        }
    }
}

void FolderTreeWidget::OnItemSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.size() != 1 || TreeWidgetModel::IsPlaceholder(selected.front())) return;
    const std::string path = ItemPath(selected.front());
    emit ItemPathSelected(folder_tree::DisplayPath(path), folder_tree::NativePath(path));
}

void FolderTreeWidget::drawBranches(QPainter* painter, const QRect& rect,
                                    const QModelIndex& index) const {
    if (m_Buttons == ExpandButtons::Shown) QTreeWidget::drawBranches(painter, rect, index);
}

void FolderTreeWidget::keyPressEvent(QKeyEvent* event) {
    // "*" would open every folder below the current one, level after level: on "/" that reads
    // the whole disk while the window stands still. Folders open one level at a time.
    if (event->key() == Qt::Key_Asterisk) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool FolderTreeWidget::IsOnHiddenBranch(const QPoint& position) const {
    if (m_Buttons == ExpandButtons::Shown) return false;
    const QModelIndex index = indexAt(position);
    return index.isValid() && position.x() < visualRect(index).left();
}

void FolderTreeWidget::mousePressEvent(QMouseEvent* event) {
    // Without drawn buttons a click where a button would be must not open the item.
    if (IsOnHiddenBranch(event->position().toPoint())) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void FolderTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (IsOnHiddenBranch(event->position().toPoint())) {
        QAbstractItemView::mouseReleaseEvent(event);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}
