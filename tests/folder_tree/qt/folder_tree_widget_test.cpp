/*
 * Drives the real FolderTreeWidget with keys, clicks and direct calls, and checks what the user
 * would see and what the widget reports. Each test calls Open first, which fills the scratch
 * folder, builds the widget with the wanted listing mode and expand buttons, and waits until it is
 * on screen. Expanding and collapsing then go through the widget, whose children are compared with
 * the disk. Selections are observed through the ItemPathSelected signal, which carries the path as
 * text and as raw bytes.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "FolderTreeWidget.h"
#include "ScratchFolder.h"
#include "TreeTestHelpers.h"

using folder_tree::ListingMode;
using Buttons = FolderTreeWidget::ExpandButtons;
using Texts = std::vector<std::string>;

namespace {

// A shown widget over a scratch folder as its only root:
//   Beta/inner/, alpha/ (empty), Apple.jpg
class FolderTreeWidgetTest : public ::testing::Test {
protected:
    // A plain method and not SetUp, because mode and buttons differ between tests. A failed ASSERT
    // returns only from here, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    // It may run more than once in a test: the same folders are made again and the widget is
    // replaced.
    void Open(ListingMode mode, Buttons buttons) {
        disk.MakeFolder("Beta/inner");
        disk.MakeFolder("alpha");
        disk.MakeFile("Apple.jpg");
        tree = std::make_unique<FolderTreeWidget>(mode, buttons);
        tree->resize(300, 300);
        ASSERT_EQ(tree->InsertRootItems({disk.Path()}), 1);
        root = tree->topLevelItem(0);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        tree->setFocus();
    }

    // Compares the displayed text and returns null if no child matches. A name with bytes that are
    // not UTF-8 cannot be found this way, since its text has lost them.
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text) return parent->child(i);
        }
        return nullptr;
    }

    void DoubleClick(QTreeWidgetItem* item) {
        // The rectangle is in viewport coordinates, which is why the clicks go to the viewport.
        // The item must be visible, with its ancestors open, or there is no rectangle to click.
        const QPoint center = tree->visualItemRect(item).center();
        // A double-click arrives after a press and release, as from a real mouse.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, center);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, center);
    }

    // Where the expand button of item is drawn, or would be.
    QPoint BranchPoint(QTreeWidgetItem* item) {
        // The branch area lies just left of the item, one indentation wide. With an indentation of
        // 20 and an item starting at x = 40, the point is at x = 30.
        const QRect rect = tree->visualItemRect(item);
        return {rect.left() - tree->indentation() / 2, rect.center().y()};
    }

    Texts ChildTexts(QTreeWidgetItem* item) {
        // The leading :: picks the shared helper; the member of the same name would hide it.
        return ::ChildTexts(tree->Model(), ToTreeItem(item));
    }

    static folder_tree::TreeItem ToTreeItem(QTreeWidgetItem* item) {
        return folder_tree::TreeWidgetModel::ToTreeItem(item);
    }

    ScratchFolder disk;
    // Declared after disk, so the widget is destroyed before the scratch folder.
    std::unique_ptr<FolderTreeWidget> tree;
    // Owned by the widget: it dangles after tree.reset() or tree->clear() until it is set again.
    QTreeWidgetItem* root = nullptr;
};

}  // namespace

TEST_F(FolderTreeWidgetTest, KeyboardExpandsListsAndCollapsesToOnePlaceholder) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly, Buttons::Hidden));
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree->Model(), ToTreeItem(root)));
    tree->setCurrentItem(root);

    // The right arrow opens the current item and the left arrow closes it, as in any QTreeView, so
    // the listing has to hang on the expansion itself and not on a mouse handler.
    QTest::keyClick(tree.get(), Qt::Key_Right);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(ChildTexts(root), (Texts{"alpha", "Beta"}));
    // With this policy the expander follows the children: a placeholder shows it, and removing the
    // last child hides it.
    EXPECT_EQ(Child(root, "Beta")->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(Child(root, "Beta")->childCount(), 1);

    QTest::keyClick(tree.get(), Qt::Key_Left);
    EXPECT_FALSE(root->isExpanded());
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree->Model(), ToTreeItem(root)));

    // The placeholder never opens, and "*" opens nothing (it would read the whole subtree).
    EXPECT_TRUE(root->child(0)->flags().testFlag(Qt::ItemNeverHasChildren));
    QTest::keyClick(tree.get(), Qt::Key_Asterisk);
    EXPECT_FALSE(root->isExpanded());
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree->Model(), ToTreeItem(root)));
}

TEST_F(FolderTreeWidgetTest, DoubleClickExpandsAndRefusedExpansionLeavesNoExpander) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly, Buttons::Hidden));
    DoubleClick(root);
    ASSERT_TRUE(root->isExpanded());

    QTreeWidgetItem* beta = Child(root, "Beta");
    DoubleClick(beta);
    EXPECT_TRUE(beta->isExpanded());
    EXPECT_EQ(ChildTexts(beta), (Texts{"inner"}));

    QTreeWidgetItem* alpha = Child(root, "alpha");
    DoubleClick(alpha);
    EXPECT_FALSE(alpha->isExpanded());
    EXPECT_EQ(alpha->childCount(), 0);
    // Asks the item model too, since that is what the view goes by when it decides whether an item
    // can open.
    EXPECT_FALSE(tree->model()->hasChildren(tree->indexFromItem(alpha)));

    // Reopening the parent gives the folder a fresh placeholder.
    tree->collapseItem(root);
    tree->expandItem(root);
    EXPECT_EQ(Child(root, "alpha")->childCount(), 1);
}

TEST_F(FolderTreeWidgetTest, UnreadableRootStaysCollapsedAndExpandable) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly, Buttons::Hidden));
    // Only Apple.jpg is left, which this mode does not list.
    disk.Remove("Beta");
    disk.Remove("alpha");
    tree->expandItem(root);
    EXPECT_FALSE(root->isExpanded());  // readable but without folders: childless
    EXPECT_EQ(root->childCount(), 0);

    tree->clear();
    // A root that cannot be read is treated differently from the empty one above: it keeps its
    // placeholder and may be tried again.
    tree->InsertRootItems({disk.Path("missing")});
    QTreeWidgetItem* missing = tree->topLevelItem(0);
    tree->expandItem(missing);
    EXPECT_FALSE(missing->isExpanded());
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree->Model(), ToTreeItem(missing)));
}

TEST_F(FolderTreeWidgetTest, ButtonsOpenItemsOnlyWhereTheyAreShown) {
    for (const Buttons buttons : {Buttons::Shown, Buttons::Hidden}) {
        SCOPED_TRACE(buttons == Buttons::Shown ? "shown" : "hidden");
        tree.reset();
        ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly, buttons));
        tree->expandItem(root);
        QTreeWidgetItem* beta = Child(root, "Beta");
        ASSERT_NE(beta, nullptr);
        // The same spot is clicked in both rounds; it must open Beta when buttons are shown and do
        // nothing when they are hidden.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, BranchPoint(beta));
        EXPECT_EQ(beta->isExpanded(), buttons == Buttons::Shown);
    }
}

TEST_F(FolderTreeWidgetTest, SelectionHandsOverTheItemPath) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersThenFiles, Buttons::Shown));
    QSignalSpy spy(tree.get(), &FolderTreeWidget::ItemPathSelected);
    tree->expandItem(root);
    EXPECT_EQ(ChildTexts(root), (Texts{"alpha", "Beta", "Apple.jpg"}));

    // Clears earlier signals first, so the count covers this click alone. A missing signal gives
    // an empty string, because takeFirst must not be called on an empty list.
    const auto clickAndTakePath = [&](QTreeWidgetItem* item) {
        spy.clear();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
        EXPECT_EQ(spy.count(), 1);
        return spy.isEmpty() ? QString() : spy.takeFirst().at(0).toString();
    };
    EXPECT_EQ(clickAndTakePath(root), QString::fromStdString(disk.Path()));
    EXPECT_EQ(clickAndTakePath(Child(root, "Apple.jpg")),
              QString::fromStdString(disk.Path("Apple.jpg")));

    // Collapsing over the selection moves it to the collapsed item, which is reported.
    QTreeWidgetItem* beta = Child(root, "Beta");
    tree->expandItem(beta);
    EXPECT_EQ(clickAndTakePath(Child(beta, "inner")),
              QString::fromStdString(disk.Path("Beta/inner")));
    spy.clear();
    // The current item "inner" is removed along with everything else below the root. The selection
    // must move to the root with exactly one signal, so that listeners do not keep the path of an
    // item that is gone.
    tree->collapseItem(root);
    EXPECT_EQ(tree->currentItem(), root);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QString::fromStdString(disk.Path()));
}

TEST_F(FolderTreeWidgetTest, NameThatIsNotUtf8KeepsItsBytes) {
    // The bytes FF and FE never occur in valid UTF-8, so the name cannot survive a conversion to
    // QString and back.
    const std::string name = "raw\xFF\xFEname";
    disk.MakeFolder(name);
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly, Buttons::Shown));
    QSignalSpy spy(tree.get(), &FolderTreeWidget::ItemPathSelected);
    tree->expandItem(root);

    QTreeWidgetItem* raw = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        // Searches by ItemPath, which keeps the bytes, because the text shows replacement
        // characters.
        if (tree->ItemPath(root->child(i)) == disk.Path(name)) raw = root->child(i);
    }
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->text(0).contains(QChar::ReplacementCharacter));

    tree->setCurrentItem(raw);
    ASSERT_EQ(spy.count(), 1);
    // The second signal argument holds the exact bytes; the first is only text for display.
    EXPECT_EQ(spy.at(0).at(1).toByteArray().toStdString(), disk.Path(name));

    tree->expandItem(raw);  // the folder is empty: reached by its bytes, it refuses
    EXPECT_FALSE(raw->isExpanded());
    EXPECT_EQ(raw->childCount(), 0);
    disk.MakeFolder(name + "/sub");
    // The refusal took the folder's placeholder, so its parent must be read again before it can
    // open. That replaces the item, hence the new search.
    tree->collapseItem(root);
    tree->expandItem(root);
    for (int i = 0; i < root->childCount(); ++i) {
        if (tree->ItemPath(root->child(i)) == disk.Path(name)) raw = root->child(i);
    }
    tree->expandItem(raw);
    EXPECT_TRUE(raw->isExpanded());
    EXPECT_EQ(ChildTexts(raw), (Texts{"sub"}));
}
