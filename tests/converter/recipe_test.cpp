/*
 * Writes recipe texts to a temporary folder, reads them with ReadRecipe and checks either the list
 * of OutputSpec it returns or the message of the RecipeError it throws. ErrorOf turns the second
 * outcome into a string, so that an accepted recipe shows as an empty one and a table of faulty
 * recipes can be compared in one loop. A script that a recipe names must exist on disk while the
 * recipe is read, which is why RecipeFolder creates one beforehand.
 */
#include "Recipe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "encoder_test_support.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// A folder with a recipe's surroundings: a script, a folder where a script could be.
class RecipeFolder {
public:
    RecipeFolder() {
        WriteText(m_Dir.Path() / "fit.fil", "FILTER_FIT(320, 320);\r\n");
        fs::create_directories(m_Dir.Path() / "folder.fil");
    }
    // Makes missing folders in the name, as for sub/r.toml, and replaces a file of the same name,
    // so one RecipeFolder can serve many recipes in turn.
    std::string Write(const std::string& text, const std::string& name = "r.toml") const {
        WriteText(m_Dir.Path() / name, text);
        return m_Dir.File(name);
    }
    const fs::path& Path() const { return m_Dir.Path(); }

private:
    TempFolder m_Dir;
};

// The message for a recipe, or "" when it reads.
std::string ErrorOf(const std::string& path) {
    // Only RecipeError becomes text; any other exception passes through and fails the test.
    try {
        ReadRecipe(path);
    } catch (const RecipeError& e) {
        return e.what();
    }
    return {};
}

TEST(Recipe, ReadsEveryKeyOfEveryOutputInFileOrder) {
    RecipeFolder dir;
    const std::string absoluteScript = (dir.Path() / "fit.fil").string();
    const std::string path = dir.Write(R"(# three outputs
[[output]]
format = "JPG"
script = "fit.fil"
quality = 85

[[output]]
format = "webp"
script = ")" + absoluteScript + R"("
name = "{name}-small"
folder = "thumbs//./small/"
lossless = true

[[output]]
format = "png"
folder = "."
lossless = true
)");
    const std::vector<OutputSpec> specs = ReadRecipe(path);
    // Stops here on a wrong count, since the lines below index three elements.
    ASSERT_EQ(specs.size(), 3u);

    // The format is read without regard to case, and jpg is another name for jpeg: the label below
    // shows jpeg although the recipe says JPG.
    EXPECT_EQ(specs[0].format, OutputFormat::Jpeg);
    EXPECT_EQ(specs[0].quality, 85);
    EXPECT_FALSE(specs[0].lossless);
    EXPECT_EQ(specs[0].scriptPath, absoluteScript);
    EXPECT_EQ(specs[0].namePattern, "{name}");
    EXPECT_EQ(specs[0].folder, "");
    EXPECT_EQ(specs[0].label, "output 1 (jpeg)");

    EXPECT_EQ(specs[1].format, OutputFormat::WebP);
    // This output sets no quality, so 90 is the default.
    EXPECT_EQ(specs[1].quality, 90);
    EXPECT_TRUE(specs[1].lossless);
    EXPECT_EQ(specs[1].scriptPath, absoluteScript);
    EXPECT_EQ(specs[1].namePattern, "{name}-small");
    // The doubled slash, the dot and the last slash of thumbs//./small/ are gone, so one folder
    // has one spelling when outputs are compared.
    EXPECT_EQ(specs[1].folder, "thumbs/small");
    EXPECT_EQ(specs[1].label, "output 2 (webp)");

    // Lossless changes nothing for a format that always is.
    EXPECT_EQ(specs[2].format, OutputFormat::Png);
    EXPECT_EQ(specs[2].scriptPath, "");
    // The folder "." means DEST itself and reads the same as no folder.
    EXPECT_EQ(specs[2].folder, "");
    EXPECT_EQ(specs[2].label, "output 3 (png)");
}

TEST(Recipe, FindsScriptsBesideTheRecipeNotBesideTheCaller) {
    RecipeFolder dir;
    WriteText(dir.Path() / "sub/scripts/fit.fil", "FILTER_FIT(10, 10);");
    const std::string absolute = dir.Write(
        "[[output]]\nformat = \"png\"\nscript = \"scripts/../scripts/fit.fil\"\n", "sub/r.toml");
    // The same recipe named by a path relative to the working folder.
    const std::string relative = fs::relative(absolute).string();
    ASSERT_FALSE(fs::path(relative).is_absolute());
    // The script's path is joined to the recipe's folder and shortened, so the ".." in
    // scripts/../scripts/fit.fil is gone.
    EXPECT_EQ(ReadRecipe(absolute).at(0).scriptPath, (dir.Path() / "sub/scripts/fit.fil").string());
    const std::string resolved = ReadRecipe(relative).at(0).scriptPath;
    // A relative recipe path gives a relative script path, so its spelling depends on the working
    // folder; the check after this one asks whether both name the same file.
    EXPECT_FALSE(fs::path(resolved).is_absolute()) << resolved;
    EXPECT_TRUE(fs::equivalent(resolved, dir.Path() / "sub/scripts/fit.fil")) << resolved;
}

TEST(Recipe, NamesTheLineAndColumnOfEachProblem) {
    // Lines and columns count from 1 and point at the value when the value is wrong, at the key
    // when the key is. In format = "gif" nine characters come before the value, hence 2:10. An
    // output that lacks a format or repeats another is told at the start of its table: in the
    // inline list the second opening brace is character 29, hence 1:29.
    struct Case {
        const char* text;
        const char* where;  // "LINE:COLUMN: " and the start of the problem
    } cases[] = {
        {"[[output]]\nformat = \"jpeg\"\n\n[[output]]\nformat = \"webp\"\nfolder = \"t\"\nqualty = "
         "80\n",
         "7:1: unknown key 'qualty' in [[output]] 2"},
        {"title = \"web\"\n[[output]]\nformat = \"png\"\n", "1:1: unknown key 'title'"},
        {"[[output]]\nformat = \"png\"\n[extra]\n", "3:2: unknown key 'extra'"},
        {"[output]\nformat = \"png\"\n", "1:2: 'output' must be a list of tables"},
        {"output = []\n", "1:10: 'output' holds no output"},
        {"output = [1]\n", "1:11: output 1 must be a table, not an integer"},
        {"", "1:1: no [[output]] table"},
        {"# only a comment\n", "1:1: no [[output]] table"},
        {"[[output]]\nquality = 80\n", "1:1: [[output]] 1 has no 'format'"},
        {"[[output]]\nformat = \"gif\"\n", "2:10: unknown format 'gif' in [[output]] 1 (use bmp, "},
        {"[[output]]\nformat = 5\n",
         "2:10: 'format' in [[output]] 1 must be a string, not an integer"},
        {"[[output]]\nformat = \"jpeg\"\nquality = \"high\"\n",
         "3:11: 'quality' in [[output]] 1 must be a whole"},
        {"[[output]]\nformat = \"jpeg\"\nquality = 85.5\n",
         "3:11: 'quality' in [[output]] 1 must be a whole"},
        {"[[output]]\nformat = \"jpeg\"\nquality = 0\n",
         "3:11: 'quality' in [[output]] 1 must be from 1 to 100, not 0"},
        {"[[output]]\nformat = \"jpeg\"\nquality = 101\n",
         "3:11: 'quality' in [[output]] 1 must be from 1 to 100"},
        {"[[output]]\nquality = 50\nformat = \"png\"\n",
         "2:11: 'quality' in [[output]] 1 is not available for png"},
        {"[[output]]\nformat = \"jpg\"\nlossless = true\n",
         "3:12: 'lossless' in [[output]] 1 is not available for jpeg"},
        {"[[output]]\nformat = \"webp\"\nlossless = \"yes\"\n",
         "3:12: 'lossless' in [[output]] 1 must be true or false"},
        {"[[output]]\nformat = \"png\"\nscript = \"absent.fil\"\n", "3:10: cannot read script '"},
        {"[[output]]\nformat = \"png\"\nscript = \"folder.fil\"\n", "3:10: script '"},
        {"[[output]]\nformat = \"png\"\nscript = \"\"\n",
         "3:10: 'script' in [[output]] 1 must name a file"},
        {"[[output]]\nformat = \"png\"\nscript = [\"fit.fil\"]\n",
         "3:10: 'script' in [[output]] 1 must be a string, not an array"},
        {"[[output]]\nformat = \"png\"\nfolder = \"/srv/web\"\n",
         "3:10: 'folder' in [[output]] 1 must be relative"},
        {"[[output]]\nformat = \"png\"\nfolder = \"a/../../b\"\n",
         "3:10: 'folder' in [[output]] 1 must stay inside DEST"},
        {"[[output]]\nformat = \"png\"\nfolder = \"a\\u0000b\"\n",
         "3:10: 'folder' in [[output]] 1 holds a control"},
        {"[[output]]\nformat = \"png\"\nname = \"\"\n",
         "3:8: 'name' in [[output]] 1: the pattern is empty"},
        {"[[output]]\nformat = \"png\"\nname = \"{nmae}\"\n",
         "3:8: 'name' in [[output]] 1: unknown token '{nmae}'"},
        {"[[output]]\nformat = \"png\"\nname = \"../{name}\"\n", "3:8: 'name' in [[output]] 1: "},
        {"[[output]]\nformat = \"png\"\n[output.sizes]\n",
         "3:9: unknown key 'sizes' in [[output]] 1"},
        // Two outputs that would write the same files, told at the later one.
        {"[[output]]\nformat = \"jpeg\"\nfolder = \"thumbs/\"\n\n[[output]]\nformat = "
         "\"JPG\"\nfolder = \"./thumbs\"\n",
         "5:1: output 2 (jpeg) would write the same files as output 1 (jpeg)"},
        {"output = [{format = \"tif\"}, {format = \"tiff\", script = \"fit.fil\"}]\n",
         "1:29: output 2 (tiff) would write the same files as output 1 (tiff)"},
        // Syntax errors, as the parser places them.
        {"[[output]]\nformat = jpeg\n", "2:10: "},
        {"[[output]]\nformat = \"png\"\nformat = \"jpeg\"\n", "3:"},
        {"[[output]]\nformat = \"p\xffng\"\n", "2:"},
    };
    RecipeFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.text);
        const std::string error = ErrorOf(path);
        // Compares the start alone, so an entry may end where the wording is the parser's. An
        // accepted recipe gives an empty error and fails here. EXPECT lets the remaining cases
        // run.
        EXPECT_TRUE(error.starts_with(path + ":" + c.where)) << c.text << "\n" << error;
    }
}

TEST(Recipe, LetsOutputsApartInFolderNameOrExtensionShareTheRest) {
    RecipeFolder dir;
    // For an image a these give a.jpg, a.webp, big/a.jpg and a-2.jpg, four different files. A
    // clash would throw before the count is checked.
    const std::string path = dir.Write(R"([[output]]
format = "jpeg"
[[output]]
format = "webp"
[[output]]
format = "jpeg"
folder = "big"
[[output]]
format = "jpeg"
name = "{name}-2"
)");
    EXPECT_EQ(ReadRecipe(path).size(), 4u);
}

TEST(Recipe, RefusesFilesThatAreNoSmallRegularFile) {
    RecipeFolder dir;
    const std::string absent = (dir.Path() / "absent.toml").string();
    EXPECT_EQ(ErrorOf(absent), "cannot read recipe '" + absent + "': No such file or directory");
    EXPECT_NE(ErrorOf(dir.Path().string()).find("is not a file"), std::string::npos);
    // A FIFO without a writer would block a plain open; it is refused at once.
    const std::string fifo = (dir.Path() / "fifo.toml").string();
    // If this failed, the path would be absent and the next check would fail for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(ErrorOf(fifo).find("is not a file"), std::string::npos);

    // Padded with a comment to the ceiling it reads; one byte more is refused unparsed.
    std::string text = "[[output]]\nformat = \"png\"\n#";
    // The text so far has 27 bytes and the final newline takes one, so the ceiling less 28 letters
    // fills the file exactly.
    text += std::string(kRecipeByteCeiling - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), kRecipeByteCeiling);
    EXPECT_EQ(ErrorOf(dir.Write(text)), "");
    // One more newline leaves the recipe valid, so its size is the only reason to refuse it.
    EXPECT_NE(ErrorOf(dir.Write(text + "\n")).find("is larger than 1024 KiB"), std::string::npos);
}

TEST(Recipe, TheExampleWritesALargeJpegAThumbnailAndALosslessCopy) {
    const fs::path recipe = fs::path(PIXMILL_EXAMPLES) / "recipes/web.toml";
    const std::vector<OutputSpec> specs = ReadRecipe(recipe.string());
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].format, OutputFormat::Jpeg);
    // The text must match to the last byte, line ending included; the thumbnail's script below may
    // go on after its first filter.
    EXPECT_EQ(ReadAll(specs[0].scriptPath), "FILTER_FIT(2048, 2048);\r\n");
    EXPECT_EQ(specs[1].format, OutputFormat::WebP);
    EXPECT_EQ(specs[1].folder, "thumbs");
    EXPECT_TRUE(ReadAll(specs[1].scriptPath).starts_with("FILTER_FIT(320, 320);"));
    EXPECT_EQ(specs[2].format, OutputFormat::Png);
    // Without a script the PNG keeps the picture's pixels, which makes it the lossless copy.
    EXPECT_EQ(specs[2].scriptPath, "");
}

}  // namespace
