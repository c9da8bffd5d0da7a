#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

#include "FolderTree.h"
#include "TreeWidgetModel.h"

// The folder tree as a widget: a QTreeWidget whose expansion, collapse and selection run the
// folder tree logic. Owners set the listing mode and whether expand buttons are drawn, fill the
// roots once with InsertDriveItems, and listen to ItemPathSelected. In a Designer form, promote
// a QTreeWidget to this class and call SetListingMode and SetExpandButtons after setupUi.
class FolderTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    enum class ExpandButtons {
        Shown,   // buttons beside expandable folders (not beside the roots)
        Hidden,  // no buttons or lines; items open by double-click and keyboard
    };

    explicit FolderTreeWidget(QWidget* parent = nullptr);
    FolderTreeWidget(folder_tree::ListingMode mode, ExpandButtons buttons,
                     QWidget* parent = nullptr);

    void SetListingMode(folder_tree::ListingMode mode) { m_Mode = mode; }
    folder_tree::ListingMode GetListingMode() const { return m_Mode; }

    void SetExpandButtons(ExpandButtons buttons);
    ExpandButtons GetExpandButtons() const { return m_Buttons; }

    // Appends the machine's roots ("/" and the home folder), or the given folders, as root
    // items. Returns the number of roots appended.
    int InsertDriveItems();
    int InsertRootItems(const std::vector<std::string>& roots);

    // The full path of an item, as file-system bytes.
    std::string ItemPath(const QTreeWidgetItem* item) const;

    // Opens the tree along the absolute path one level at a time, reading each folder as a
    // user's expansion does, and selects the item for path and scrolls it into view. Where a
    // name is missing from its folder, the deepest item found is selected instead: its nearest
    // existing parent. An open folder that lacks the name is read again first, as a user would
    // close and reopen it. Returns the selected item; nullptr, with nothing read or changed,
    // when no root holds the path or the path cannot be walked (see folder_tree::LocatePath).
    QTreeWidgetItem* SelectPath(const std::string& path);

    // The logic's view of this widget, for owners that drive the tree themselves.
    folder_tree::TreeModel& Model() { return m_Model; }

signals:
    // The user selected an item (a root, folder or file): its path as text for display and
    // as the exact bytes for the file system.
    void ItemPathSelected(const QString& path, const QByteArray& nativePath);

protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void OnItemSelectionChanged();

    bool IsOnHiddenBranch(const QPoint& position) const;
    void SelectInsteadOfDescendant(QTreeWidgetItem* item);

    folder_tree::TreeWidgetModel m_Model{*this};
    folder_tree::ListingMode m_Mode = folder_tree::ListingMode::FoldersOnly;
    ExpandButtons m_Buttons = ExpandButtons::Shown;
    // Set while this widget undoes a refused expansion, so that the collapse is not handled.
    bool m_UndoingExpansion = false;
};
