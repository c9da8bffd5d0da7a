/*
 * Checks how a tree of folders fills itself from disk one level at a time. An item that may have
 * children starts with a single empty-text placeholder; expanding it swaps that for the folder's
 * real entries or refuses, and collapsing it puts one placeholder back. The fixture drives this
 * through OnItemExpanding on an in-memory model, with no window, over a scratch folder built anew
 * for each test. The remaining tests cover the functions that work on texts alone: joining item
 * texts into a path, resetting children, and finding the root and names that lead to a path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FolderTree.h"
#include "InMemoryTreeModel.h"
#include "Roots.h"
#include "ScratchFolder.h"
#include "TreeTestHelpers.h"

using namespace folder_tree;
using Texts = std::vector<std::string>;

namespace {

// A scratch folder as the tree's only root:
//   Beta/inner/, alpha/ (empty), .dot/, only-files/one.txt, zeta.txt, Apple.jpg
class FolderTreeTest : public ::testing::Test {
protected:
    // Checks use EXPECT here because a fatal ASSERT contains a return statement, which a
    // constructor does not allow.
    FolderTreeTest() {
        disk.MakeFolder("Beta/inner");
        disk.MakeFolder("alpha");
        disk.MakeFolder(".dot");
        disk.MakeFolder("only-files");
        disk.MakeFile("only-files/one.txt");
        disk.MakeFile("zeta.txt");
        disk.MakeFile("Apple.jpg");
        EXPECT_EQ(InsertRootItems(tree, {disk.Path()}), 1);
        // The null item stands for the level above the roots, so its first child is the one root.
        root = tree.FirstChild({});
    }

    // Plays the part of the view, which asks before it opens an item. The tree's children change
    // inside this call, so a test looks at the tree right after it.
    ExpandingResult Expand(TreeItem item, ListingMode mode = ListingMode::FoldersOnly) {
        return OnItemExpanding(tree, item, ExpandAction::Expand, mode);
    }
    ExpandingResult Collapse(TreeItem item, ListingMode mode = ListingMode::FoldersOnly) {
        return OnItemExpanding(tree, item, ExpandAction::Collapse, mode);
    }
    // Yields the null item when no child has that text. Items found this way go stale once an
    // ancestor is collapsed, because its children are replaced, so tests look them up again after
    // reopening.
    TreeItem Child(TreeItem item, const std::string& text) { return FindChild(tree, item, text); }

    ScratchFolder disk;
    InMemoryTreeModel tree;
    TreeItem root;
};

}  // namespace

// The roots depend on the machine that runs the test, so the expected list comes from
// platform::ListRoots and not from fixed names. Both the count and the order must agree with it.
TEST(FolderTreeRoots, DriveItemsAreTheMachineRootsEachWithOnePlaceholder) {
    InMemoryTreeModel tree;
    const std::vector<std::string> roots = platform::ListRoots();
    EXPECT_EQ(InsertDriveItems(tree), static_cast<int>(roots.size()));
    EXPECT_EQ(ChildTexts(tree, {}), roots);
    for (TreeItem r = tree.FirstChild({}); r; r = tree.NextSibling(r)) {
        EXPECT_TRUE(HoldsOnlyPlaceholder(tree, r)) << tree.ItemText(r);
    }

    InMemoryTreeModel empty;
    EXPECT_EQ(InsertRootItems(empty, {}), 0);
    EXPECT_FALSE(empty.FirstChild({}));
}

// The expected order ignores case: "alpha" comes before "Beta", although a plain byte comparison
// would put the capital B first.
TEST_F(FolderTreeTest, LauncherListsFoldersOnlyEachExpandable) {
    ASSERT_EQ(Expand(root), ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, root), (Texts{".dot", "alpha", "Beta", "only-files"}));
    for (TreeItem c = tree.FirstChild(root); c; c = tree.NextSibling(c)) {
        EXPECT_TRUE(HoldsOnlyPlaceholder(tree, c)) << tree.ItemText(c);
    }
}

// Folders come as one sorted group and files as a second one, so "Apple.jpg" follows "only-files".
// Only folders get a placeholder, since that child is what makes an item expandable.
TEST_F(FolderTreeTest, EditorListsFoldersThenFilesAndFilesHaveNoChildren) {
    ASSERT_EQ(Expand(root, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, root),
              (Texts{".dot", "alpha", "Beta", "only-files", "Apple.jpg", "zeta.txt"}));
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, Child(root, "Beta")));
    EXPECT_FALSE(tree.FirstChild(Child(root, "Apple.jpg")));
    EXPECT_FALSE(tree.FirstChild(Child(root, "zeta.txt")));
}

TEST_F(FolderTreeTest, ListFolderChildrenCountsWhatItAppends) {
    // The root still holds the placeholder from its insertion. ListFolderChildren appends without
    // clearing, so the test empties the root before each listing.
    tree.DeleteChildren(root);
    EXPECT_EQ(ListFolderChildren(tree, root, disk.Path(), ListingMode::FoldersOnly), 4);
    tree.DeleteChildren(root);
    // The four folders plus zeta.txt and Apple.jpg make 6; one.txt lies a level deeper and is not
    // counted.
    EXPECT_EQ(ListFolderChildren(tree, root, disk.Path(), ListingMode::FoldersThenFiles), 6);

    // Appended after what is there; an unreadable folder below a root appends nothing.
    const TreeItem beta = Child(root, "Beta");
    // Beta's placeholder stays in front as the empty text, and the result is 1 because only
    // "inner" was added.
    EXPECT_EQ(ListFolderChildren(tree, beta, disk.Path("Beta"), ListingMode::FoldersOnly), 1);
    EXPECT_EQ(ChildTexts(tree, beta), (Texts{"", "inner"}));
    EXPECT_EQ(ListFolderChildren(tree, beta, disk.Path("gone"), ListingMode::FoldersOnly), 0);
    EXPECT_EQ(ChildTexts(tree, beta), (Texts{"", "inner"}));
}

TEST_F(FolderTreeTest, FolderThatListsNothingRefusesAndLosesItsExpanderUntilParentReopens) {
    ASSERT_EQ(Expand(root), ExpandingResult::Allow);
    // The launcher lists no files: a folder holding only files is as empty as an empty one.
    for (const char* name : {"alpha", "only-files"}) {
        const TreeItem folder = Child(root, name);
        // Refusing takes the placeholder away as well, so the item no longer looks expandable.
        EXPECT_EQ(Expand(folder), ExpandingResult::Refuse) << name;
        EXPECT_FALSE(tree.FirstChild(folder)) << name;
    }
    // A childless folder has nothing to reset when collapsed.
    EXPECT_EQ(Collapse(Child(root, "alpha")), ExpandingResult::Allow);
    EXPECT_FALSE(tree.FirstChild(Child(root, "alpha")));

    // Collapsing the root discards the childless items, and the next expansion builds new ones
    // from disk, each with a placeholder again. That is how a folder that was empty gets another
    // chance.
    Collapse(root);
    ASSERT_EQ(Expand(root), ExpandingResult::Allow);
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, Child(root, "alpha")));
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, Child(root, "only-files")));
}

TEST_F(FolderTreeTest, EditorOpensAFolderOfFilesButRefusesAnEmptyOne) {
    ASSERT_EQ(Expand(root, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    // In this mode one.txt counts as an entry, so the folder refused under FoldersOnly opens here.
    EXPECT_EQ(Expand(Child(root, "only-files"), ListingMode::FoldersThenFiles),
              ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, Child(root, "only-files")), (Texts{"one.txt"}));
    EXPECT_EQ(Expand(Child(root, "alpha"), ListingMode::FoldersThenFiles), ExpandingResult::Refuse);
    EXPECT_FALSE(tree.FirstChild(Child(root, "alpha")));
}

// Covers items that outlive what they stand for: Beta is deleted after it was listed, while
// zeta.txt still exists but cannot be listed as a folder. Both end without children.
TEST_F(FolderTreeTest, VanishedFolderOrFileRefusesWithoutChildren) {
    ASSERT_EQ(Expand(root, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    disk.Remove("Beta");
    for (const char* name : {"Beta", "zeta.txt"}) {
        const TreeItem item = Child(root, name);
        EXPECT_EQ(Expand(item, ListingMode::FoldersThenFiles), ExpandingResult::Refuse) << name;
        EXPECT_FALSE(tree.FirstChild(item)) << name;
    }
}

// A root has no parent whose reopening could restore its placeholder. It therefore keeps one after
// a failure, unlike a folder further down, and can be tried again.
TEST(FolderTreeRoots, RootThatCannotBeListedKeepsOnePlaceholder) {
    ScratchFolder disk;
    disk.MakeFile("file");
    InMemoryTreeModel tree;
    // The first path does not exist and the second is a regular file, so neither can be listed.
    InsertRootItems(tree, {disk.Path("missing"), disk.Path("file")});
    for (TreeItem r = tree.FirstChild({}); r; r = tree.NextSibling(r)) {
        // Twice: a retried root must not pile up placeholders.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(OnItemExpanding(tree, r, ExpandAction::Expand, ListingMode::FoldersThenFiles),
                      ExpandingResult::Refuse);
            EXPECT_TRUE(HoldsOnlyPlaceholder(tree, r)) << tree.ItemText(r);
        }
    }
    // Once the folder exists, the same root opens.
    disk.MakeFolder("missing/now-here");
    // Roots keep the order of insertion, so the first one is "missing".
    const TreeItem missing = tree.FirstChild({});
    EXPECT_EQ(OnItemExpanding(tree, missing, ExpandAction::Expand, ListingMode::FoldersOnly),
              ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, missing), (Texts{"now-here"}));
}

TEST_F(FolderTreeTest, CollapsedRootHoldsOnePlaceholderAndReopensWithOnlyTheEntries) {
    ASSERT_EQ(Expand(root), ExpandingResult::Allow);
    // Opening Beta puts real items two levels below the root, so the collapse has a whole subtree
    // to drop.
    ASSERT_EQ(Expand(Child(root, "Beta")), ExpandingResult::Allow);
    EXPECT_EQ(Collapse(root), ExpandingResult::Allow);
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, root));
    ASSERT_EQ(Expand(root), ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, root), (Texts{".dot", "alpha", "Beta", "only-files"}));
}

TEST_F(FolderTreeTest, ReexpansionShowsChangesOnDisk) {
    ASSERT_EQ(Expand(root, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    // This item stays usable through the collapse below, because collapsing Beta replaces its
    // children and not Beta itself.
    const TreeItem beta = Child(root, "Beta");
    ASSERT_EQ(Expand(beta, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, beta), (Texts{"inner"}));

    // The same stem for a folder and a file shows both being picked up, the folder first, while
    // "inner" must vanish from the new listing.
    disk.MakeFolder("Beta/added");
    disk.MakeFile("Beta/added.png");
    disk.Remove("Beta/inner");
    EXPECT_EQ(Collapse(beta, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, beta));
    ASSERT_EQ(Expand(beta, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    EXPECT_EQ(ChildTexts(tree, beta), (Texts{"added", "added.png"}));
}

// A separator is added only where the parent's path does not already end in one: "/" and "home"
// give "/home", not "//home", while "/home/user" and "Photos" give "/home/user/Photos".
TEST(ItemPath, JoinsTextsWithOneSeparator) {
    InMemoryTreeModel tree;
    const TreeItem slash = tree.InsertItem({}, "/");
    const TreeItem slashPlaceholder = tree.InsertItem(slash, "");
    const TreeItem home = tree.InsertItem(slash, "home");
    const TreeItem homePlaceholder = tree.InsertItem(home, "");
    const TreeItem user = tree.InsertItem(home, "user");
    const TreeItem file = tree.InsertItem(user, "a.jpg");
    const TreeItem homeRoot = tree.InsertItem({}, "/home/user");
    const TreeItem photos = tree.InsertItem(homeRoot, "Photos");
    const TreeItem odd = tree.InsertItem(photos, "name with spaces\\and backslash");

    // A placeholder adds its empty text like any other name: below "/" the result stays "/", below
    // "/home" it becomes "/home/". A backslash is an ordinary character of a name and passes
    // through unchanged.
    const std::pair<TreeItem, std::string> cases[] = {
        {slash, "/"},
        {home, "/home"},
        {user, "/home/user"},
        {file, "/home/user/a.jpg"},
        {slashPlaceholder, "/"},
        {homePlaceholder, "/home/"},
        {homeRoot, "/home/user"},
        {photos, "/home/user/Photos"},
        {odd, "/home/user/Photos/name with spaces\\and backslash"},
    };
    for (const auto& [item, path] : cases) EXPECT_EQ(GetItemPath(tree, item), path);
}

TEST_F(FolderTreeTest, ListedItemsLeadBackToTheirFiles) {
    ASSERT_EQ(Expand(root, ListingMode::FoldersThenFiles), ExpandingResult::Allow);
    EXPECT_EQ(GetItemPath(tree, root), disk.Path());
    EXPECT_EQ(GetItemPath(tree, Child(root, "Beta")), disk.Path() + "/Beta");
    EXPECT_EQ(GetItemPath(tree, Child(root, "zeta.txt")), disk.Path() + "/zeta.txt");
    // Beta has not been opened, so its first child is the placeholder and the path ends in a
    // slash.
    EXPECT_EQ(GetItemPath(tree, tree.FirstChild(Child(root, "Beta"))), disk.Path() + "/Beta/");
}

TEST(ResetChildren, ReplacesAnyChildrenByOnePlaceholderAndLeavesChildlessItems) {
    InMemoryTreeModel tree;
    const TreeItem item = tree.InsertItem({}, "/");
    // The children include one with a child of its own and an existing placeholder, so the reset
    // must remove a nested item and must not leave two placeholders.
    tree.InsertItem(tree.InsertItem(item, "a"), "");
    tree.InsertItem(item, "b");
    tree.InsertItem(item, "");
    ResetChildren(tree, item);
    EXPECT_TRUE(HoldsOnlyPlaceholder(tree, item));

    // An item without children is one that cannot be expanded. Giving it a placeholder would bring
    // its expander back.
    const TreeItem bare = tree.InsertItem({}, "/bare");
    ResetChildren(tree, bare);
    EXPECT_FALSE(tree.FirstChild(bare));
}

TEST(LocatePath, TakesTheDeepestRootThatHoldsThePathAndTheNamesBelowIt) {
    InMemoryTreeModel tree;
    // The first two roots overlap, so a path below /home/ann lies under both and the deeper one
    // must win.
    InsertRootItems(tree, {"/", "/home/ann", "relative"});
    const TreeItem slash = tree.FirstChild({});
    const TreeItem home = tree.NextSibling(slash);

    struct Case {
        std::string path;
        TreeItem root;
        Texts names;
    };
    // Matching goes by whole names: "/home/ann" is a textual prefix of "/home/anna/x" but does not
    // hold it, so that path falls to "/". Repeated slashes, "." and a trailing slash leave no
    // names behind. "/relative" also falls to "/", because the root "relative" is not absolute.
    const Case found[] = {
        {"/home/ann/Pictures/2024", home, {"Pictures", "2024"}},
        {"/home/ann", home, {}},
        {"//home/./ann//Pictures/", home, {"Pictures"}},
        {"/home/anna/x", slash, {"home", "anna", "x"}},
        {"/", slash, {}},
        {"/relative", slash, {"relative"}},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.path);
        const std::optional<PathInTree> located = LocatePath(tree, c.path);
        // Fatal, because the next lines read through the optional.
        ASSERT_TRUE(located);
        EXPECT_EQ(located->root, c.root);
        EXPECT_EQ(located->names, c.names);
    }

    // Empty and relative paths, ".." and an embedded null byte are all turned down. The length 11
    // is needed to keep the null: nine characters of "/home/ann", the null and the "x". Without it
    // the string would end at "/home/ann", which is found.
    for (const std::string& path :
         {std::string(), std::string("relative"), std::string("home/ann"),
          std::string("/home/ann/../bob"), std::string("/home/ann\0x", 11)}) {
        EXPECT_FALSE(LocatePath(tree, path)) << path;
    }
    // With no "/" to fall back on, the path has no root at all, which shows that "relative" is not
    // read as "/relative".
    InMemoryTreeModel relativeOnly;
    InsertRootItems(relativeOnly, {"relative"});
    EXPECT_FALSE(LocatePath(relativeOnly, "/relative"));
}
