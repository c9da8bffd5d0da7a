/*
 * Checks two ways of arriving at a path: SelectPath, which walks the tree down to a given path,
 * and DraggedLocalPath, which takes a path out of dropped data. The fixture shows a deliberately
 * small widget over a scratch folder, and its tests compare the current item's path after the
 * call. The drag test needs no widget and passes URL lists directly.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "FileDropRouter.h"
#include "FolderTreeWidget.h"
#include "ScratchFolder.h"

using folder_tree::ListingMode;

namespace {

// A shown widget over a scratch folder as its only root:
//   Beta/inner/deep/, Apple.jpg
class SelectPathTest : public ::testing::Test {
protected:
    void Open(ListingMode mode) {
        disk.MakeFolder("Beta/inner/deep");
        disk.MakeFile("Apple.jpg");
        tree = std::make_unique<FolderTreeWidget>(mode, FolderTreeWidget::ExpandButtons::Shown);
        tree->resize(200, 60);  // too small for the walk's items: they must be scrolled to
        ASSERT_EQ(tree->InsertRootItems({disk.Path()}), 1);
        root = tree->topLevelItem(0);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }

    // Gives the exact bytes of the path, or an empty string when nothing is selected.
    std::string Selected() const {
        return tree->currentItem() ? tree->ItemPath(tree->currentItem()) : std::string();
    }

    ScratchFolder disk;
    std::unique_ptr<FolderTreeWidget> tree;
    QTreeWidgetItem* root = nullptr;
};

}  // namespace

TEST_F(SelectPathTest, OpensTheWayDownSelectsAndScrollsToTheItem) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly));
    QSignalSpy spy(tree.get(), &FolderTreeWidget::ItemPathSelected);
    QTreeWidgetItem* item = tree->SelectPath(disk.Path("Beta/inner/deep"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Selected(), disk.Path("Beta/inner/deep"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(item->parent()->isExpanded());
    // The folders on the way are opened, but the target itself is only selected.
    EXPECT_FALSE(item->isExpanded());
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualItemRect(item).center()));
    // One signal for the whole walk: the folders passed on the way must not be reported as
    // selections.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toByteArray().toStdString(), disk.Path("Beta/inner/deep"));
}

TEST_F(SelectPathTest, MissingNameFallsBackToItsNearestExistingParent) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly));
    // Beta exists and "gone" does not, so the walk stops at Beta and never looks for "deeper". The
    // result is still an item, not null.
    EXPECT_NE(tree->SelectPath(disk.Path("Beta/gone/deeper")), nullptr);
    EXPECT_EQ(Selected(), disk.Path("Beta"));

    // A file is no folder for the launcher's tree; the editor's tree selects it.
    EXPECT_NE(tree->SelectPath(disk.Path("Apple.jpg")), nullptr);
    // Apple.jpg is not listed in this mode, so its nearest listed parent is the root.
    EXPECT_EQ(Selected(), disk.Path());
    tree.reset();
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersThenFiles));
    tree->SelectPath(disk.Path("Apple.jpg"));
    EXPECT_EQ(Selected(), disk.Path("Apple.jpg"));
}

TEST_F(SelectPathTest, AnOpenFolderIsReadAgainForANameItLacks) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly));
    // Lists the root before Gamma exists, so the walk meets an open folder whose children are out
    // of date.
    tree->expandItem(root);
    disk.MakeFolder("Gamma");
    tree->SelectPath(disk.Path("Gamma"));
    EXPECT_EQ(Selected(), disk.Path("Gamma"));
}

TEST_F(SelectPathTest, PathOutsideTheRootsChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(ListingMode::FoldersOnly));
    QSignalSpy spy(tree.get(), &FolderTreeWidget::ItemPathSelected);
    // "/" lies above the only root, "Beta" is relative, and the last path is refused for its ".."
    // even though it would lead to an existing folder.
    for (const std::string& path :
         {std::string("/"), std::string("Beta"), disk.Path("Beta/../Beta")}) {
        EXPECT_EQ(tree->SelectPath(path), nullptr) << path;
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(root->isExpanded());
}

TEST(DraggedLocalPath, TakesOneLocalFileWithItsExactBytes) {
    const auto pathOf = [](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        return DraggedLocalPath(&data);
    };
    // Percent escapes become single bytes: %FF is the byte FF, which is not valid UTF-8, and %20
    // is a space.
    EXPECT_EQ(pathOf({QUrl::fromEncoded("file:///tmp/raw%FF%20name")}),
              std::string("/tmp/raw\xFF name"));
    // The host "localhost" means this machine, just like an empty host.
    EXPECT_EQ(pathOf({QUrl::fromEncoded("file://localhost/tmp/a")}), std::string("/tmp/a"));

    // Refused are no URL, two URLs, a web address, a file on another host and a path with an
    // encoded null byte.
    for (const QList<QUrl>& urls :
         {QList<QUrl>{}, QList<QUrl>{QUrl("file:///a"), QUrl("file:///b")},
          QList<QUrl>{QUrl("https://example.org/a.png")}, QList<QUrl>{QUrl("file://host/a")},
          QList<QUrl>{QUrl::fromEncoded("file:///a%00b")}}) {
        EXPECT_FALSE(pathOf(urls)) << urls.size();
    }
    // Plain text that looks like a path is not a dragged file.
    QMimeData text;
    text.setText("/tmp/a");
    EXPECT_FALSE(DraggedLocalPath(&text));
}
