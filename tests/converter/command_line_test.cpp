/*
 * Tests how the converter reads its command line, checks the result against the disk and looks up
 * format names. Most tests pass an argument list to ParseCommandLine and inspect the action,
 * options and error text it returns. Others hand a ConverterOptions to CheckAndPrepare, which
 * returns an empty string on success or a message, and may create the destination folder or fill
 * in the outputs of a recipe. Tests that need real files or folders make them in a TempFolder.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "FormatNames.h"
#include "encoder_test_support.h"

namespace {

using Action = ParsedCommandLine::Action;

// Takes the list by value so that a test can write the arguments in braces. The program's own name
// is not part of it: the first element is already an argument.
ParsedCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

TEST(CommandLine, ReadsTheLaunchersArgumentsInOrder) {
    // All the places are filled here: source, destination, output format, input format and script,
    // then the -nopres switch. The last three expectations cover options not given, so they pin
    // the defaults.
    const auto p = Parse({"/in", "/out", "-jpeg", "png", "/scripts/warm.fil", "-nopres"});
    ASSERT_EQ(p.action, Action::Run) << p.error;
    EXPECT_EQ(p.options.source, "/in");
    EXPECT_EQ(p.options.destination, "/out");
    EXPECT_EQ(p.options.format, OutputFormat::Jpeg);
    EXPECT_EQ(p.options.inputFormat, "png");
    EXPECT_EQ(p.options.scriptPath, "/scripts/warm.fil");
    EXPECT_FALSE(p.options.preserveStructure);
    EXPECT_EQ(p.options.quality, 90);
    EXPECT_EQ(p.options.jobs, 0);
    EXPECT_EQ(p.options.progress, ProgressMode::Auto);
}

TEST(CommandLine, TellsOneExtraArgumentApart) {
    TempFolder dir;
    const std::string script = dir.File("script.txt");
    // The temporary stream is closed at the end of the statement, so the script is on disk before
    // the parser looks for it.
    std::ofstream(script) << "FILTER_FLIP();";
    struct Case {
        std::string arg;
        bool isScript;
    } cases[] = {{"jpg", false}, {"x.FIL", true}, {"a.fil", true}, {script, true},
                 {dir.File("missing.txt"), false}, {dir.Path().string(), false}};
    for (const Case& c : cases) {
        const auto p = Parse({"/in", "/out", "-png", c.arg});
        ASSERT_EQ(p.action, Action::Run) << c.arg;
        // The argument must land in one option and leave the other empty, so both are checked for
        // each case.
        EXPECT_EQ(p.options.scriptPath, c.isScript ? c.arg : "") << c.arg;
        EXPECT_EQ(p.options.inputFormat, c.isScript ? "" : c.arg) << c.arg;
    }
}

TEST(CommandLine, TakesGnuOptionsAnywhere) {
    // Options stand before, between and behind the positional pieces, with values both as a
    // separate argument and after "=". The "75" must be consumed as the value of --quality, or it
    // would become the source.
    const auto p = Parse({"--quality", "75", "/in", "--jobs=3", "/out", "-tiff", "--skip-existing",
                          "--progress=lines", "--verbose", "--quiet", "--no-auto-orient", "--strip",
                          "--to-srgb", "-nopres"});
    ASSERT_EQ(p.action, Action::Run) << p.error;
    EXPECT_EQ(p.options.quality, 75);
    EXPECT_EQ(p.options.jobs, 3);
    EXPECT_TRUE(p.options.skipExisting);
    EXPECT_EQ(p.options.progress, ProgressMode::Lines);
    EXPECT_TRUE(p.options.verbose);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_FALSE(p.options.autoOrient);
    // Parsing a second time without the switch shows that the value above came from the switch and
    // not from the default.
    EXPECT_TRUE(Parse({"/in", "/out", "-png"}).options.autoOrient);
    EXPECT_TRUE(p.options.strip);
    EXPECT_FALSE(Parse({"/in", "/out", "-png"}).options.strip);
    EXPECT_TRUE(p.options.toSrgb);
    EXPECT_FALSE(Parse({"/in", "/out", "-png"}).options.toSrgb);
    EXPECT_FALSE(p.options.preserveStructure);
    EXPECT_EQ(p.options.format, OutputFormat::Tiff);
    const auto w = Parse({"/in", "/out", "-webp", "--lossless"});
    EXPECT_EQ(w.options.format, OutputFormat::WebP);
    EXPECT_TRUE(w.options.lossless);

    // Help wins over the rest of the line: neither this list nor the next would be complete enough
    // to run.
    EXPECT_EQ(Parse({"--help", "whatever"}).action, Action::Help);
    EXPECT_EQ(Parse({"/in", "-h"}).action, Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, Action::Version);
    // After "--" nothing is an option.
    const auto q = Parse({"--", "--in", "out", "-bmp"});
    ASSERT_EQ(q.action, Action::Run) << q.error;
    // Without the leading "--" this piece would be read as an option, not as the source.
    EXPECT_EQ(q.options.source, "--in");
}

// Behind "--" a leading dash means nothing and a piece is judged by its place: third the output
// format, then the input format and the script. The exception is a -nopres at the very end.
TEST(CommandLine, AfterTheEndOfOptionsOnlyThePositionCounts) {
    struct Case {
        std::vector<std::string> args;
        std::string inputFormat, script;
        bool preserve;
        ProgressMode progress;
    };
    // In the first row "-jpg" falls in the input format's place and "-x.fil" in the script's,
    // while the --progress before "--" still works as an option. In the last row the second "--"
    // is itself a piece, and nothing ends in -nopres, so the structure is preserved.
    const Case cases[] = {
        // As the launcher writes it: its options, "--", then the pieces.
        {{"--progress=lines", "--", "/in", "/out", "-png", "-jpg", "-x.fil", "-nopres"},
         "-jpg", "-x.fil", false, ProgressMode::Lines},
        {{"--", "/in", "/out", "-png", "--quiet"}, "--quiet", "", true, ProgressMode::Auto},
        {{"--", "/in", "/out", "-png", "--progress=none", "-nopres"}, "--progress=none", "",
         false, ProgressMode::Auto},
        {{"--", "/in", "/out", "-png", "-nopres"}, "", "", false, ProgressMode::Auto},
        // Only the last -nopres is the switch; one before it is a piece like any other.
        {{"--", "/in", "/out", "-png", "-nopres", "-nopres"}, "-nopres", "", false,
         ProgressMode::Auto},
        {{"--", "/in", "/out", "-png", "--", "a.fil"}, "--", "a.fil", true, ProgressMode::Auto},
    };
    for (const Case& c : cases) {
        const auto p = Parse(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_EQ(p.action, Action::Run) << p.error;
        EXPECT_EQ(p.options.source, "/in");
        EXPECT_EQ(p.options.destination, "/out");
        EXPECT_EQ(p.options.format, OutputFormat::Png);
        EXPECT_EQ(p.options.inputFormat, c.inputFormat);
        EXPECT_EQ(p.options.scriptPath, c.script);
        EXPECT_EQ(p.options.preserveStructure, c.preserve);
        EXPECT_EQ(p.options.progress, c.progress);
        // One row carries "--quiet" behind "--"; this fails if it is still read as an option.
        EXPECT_FALSE(p.options.quiet);
    }
    // Nor does -nopres stand in for the output format it would displace.
    const auto q = Parse({"--", "/in", "/out", "-nopres"});
    EXPECT_EQ(q.action, Action::UsageError);
    // The message must quote the piece, so a plain report of a missing format would not pass.
    EXPECT_NE(q.error.find("'-nopres'"), std::string::npos) << q.error;
}

TEST(CommandLine, ReadsTheShareAndTheDryRun) {
    // With no --shard the share is 1 of 1, which is the whole work.
    const auto plain = Parse({"/in", "/out", "-png"});
    EXPECT_EQ(plain.options.shardIndex, 1);
    EXPECT_EQ(plain.options.shardCount, 1);
    EXPECT_FALSE(plain.options.dryRun);
    const auto p = Parse({"/in", "--shard", "3/7", "/out", "-png", "--dry-run"});
    ASSERT_EQ(p.action, Action::Run) << p.error;
    EXPECT_EQ(p.options.shardIndex, 3);
    EXPECT_EQ(p.options.shardCount, 7);
    EXPECT_TRUE(p.options.dryRun);
    EXPECT_EQ(Parse({"/in", "/out", "-png", "--shard=1/1"}).options.shardCount, 1);

    // Index and count start at 1 and the index may not exceed the count, so 0/3, 4/3 and 1/0 are
    // refused. The others lack a number, hold stray characters or a second slash, or, as
    // 99999999999, exceed a 32-bit integer. The empty entry tests "--shard=" with nothing behind
    // it.
    for (const char* bad : {"0/3", "4/3", "-1/3", "3", "1/0", "/3", "1/", "a/b", "1/3x", "1 /3",
                            "1/3/5", "", "99999999999/99999999999"}) {
        const auto q = Parse({"/in", "/out", "-png", std::string("--shard=") + bad});
        EXPECT_EQ(q.action, Action::UsageError) << bad;
        EXPECT_NE(q.error.find("--shard"), std::string::npos) << q.error;
    }
    // Here the value is absent altogether; the next line gives a value to a switch that takes
    // none.
    EXPECT_EQ(Parse({"/in", "/out", "-png", "--shard"}).action, Action::UsageError);
    EXPECT_EQ(Parse({"/in", "/out", "-png", "--dry-run=yes"}).action, Action::UsageError);
}

// The first rows add one piece at a time, so each reports the next thing that is missing. Only a
// part of the message is compared, which leaves the wording around it free to change.
TEST(CommandLine, NamesTheProblemOfAUsageError) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{}, "missing SOURCE"},
        {{"/in"}, "missing DEST"},
        {{"/in", "/out"}, "missing output format"},
        {{"/in", "/out", "png"}, "expected the output format"},
        {{"/in", "/out", "-gif"}, "unknown output format '-gif'"},
        {{"/in", "/out", "-png", "a", "b", "c"}, "too many arguments"},
        {{"/in", "/out", "-png", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"/in", "/out", "-png", "-x"}, "unknown option '-x'"},
        {{"/in", "/out", "-png", "--quality", "0"}, "--quality"},
        {{"/in", "/out", "-png", "--quality=high"}, "--quality"},
        {{"/in", "/out", "-png", "--jobs"}, "--jobs"},
        {{"/in", "/out", "-png", "--progress=sometimes"}, "--progress"},
        {{"/in", "/out", "-png", "--verbose=yes"}, "unknown option"},
        {{"/in", "/out", "-jpg", "--lossless"}, "--lossless is not available for -jpg"},
    };
    for (const Case& c : cases) {
        const auto p = Parse(c.args);
        // ASSERT_EQ leaves the whole test at the first row that is not refused, so later rows do
        // not run; the EXPECT_NE below lets the loop go on.
        ASSERT_EQ(p.action, Action::UsageError) << c.mentions;
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
    }
}

TEST(CommandLine, ChecksWhatItNamesOnDisk) {
    TempFolder dir;
    std::ofstream(dir.File("plain.txt")) << "x";
    std::ofstream(dir.File("s.fil")) << "FILTER_FLIP();";
    // Takes the options by value, so whatever CheckAndPrepare changes stays out of the o that
    // later cases are copied from.
    auto check = [&](ConverterOptions o) { return CheckAndPrepare(o); };
    ConverterOptions o;
    o.source = dir.Path().string();
    // Neither folder exists yet, so success has to include creating both levels.
    o.destination = dir.File("new/deeper");
    EXPECT_EQ(check(o), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("new/deeper")));  // created

    // This and the following variants copy the valid options and spoil one field, so the message
    // can be traced to that field.
    ConverterOptions missing = o;
    missing.source = dir.File("nope");
    EXPECT_NE(check(missing).find("No such file or directory"), std::string::npos);
    ConverterOptions destIsFile = o;
    destIsFile.destination = dir.File("plain.txt");
    EXPECT_NE(check(destIsFile).find("is not a folder"), std::string::npos);
    ConverterOptions badFormat = o;
    badFormat.inputFormat = "docx";
    EXPECT_NE(check(badFormat).find("unknown input format 'docx'"), std::string::npos);
    ConverterOptions noScript = o;
    noScript.scriptPath = dir.File("absent.fil");
    EXPECT_NE(check(noScript).find("cannot read script"), std::string::npos);
    // The path exists but is a folder, which must be told apart from the absent script above.
    ConverterOptions folderScript = o;
    folderScript.scriptPath = dir.Path().string();
    EXPECT_NE(check(folderScript).find("is not a file"), std::string::npos);
    ConverterOptions goodScript = o;
    goodScript.scriptPath = dir.File("s.fil");
    EXPECT_EQ(check(goodScript), "");
    ConverterOptions dryRun = o;
    dryRun.dryRun = true;
    dryRun.destination = dir.File("not/made");
    EXPECT_EQ(check(dryRun), "");
    // Looks at the upper folder, so that a dry run which made only part of the path is caught as
    // well.
    EXPECT_FALSE(std::filesystem::exists(dir.File("not")));
}

TEST(CommandLine, ARecipeNamesTheOutputsAndTheRunOptionsStay) {
    // With a recipe there is no output format among the pieces, so "jpg", the third one, is the
    // input format. The recipe file does not have to exist at this stage, as only its path is
    // stored.
    const auto p = Parse({"/in", "/out", "--recipe", "web.toml", "jpg", "--shard=2/3", "--dry-run",
                          "--skip-existing", "--strip", "--to-srgb", "--jobs", "2", "-nopres"});
    ASSERT_EQ(p.action, Action::Run) << p.error;
    EXPECT_EQ(p.options.recipePath, "web.toml");
    EXPECT_EQ(p.options.source, "/in");
    EXPECT_EQ(p.options.destination, "/out");
    EXPECT_EQ(p.options.inputFormat, "jpg");
    EXPECT_EQ(p.options.scriptPath, "");
    EXPECT_EQ(p.options.shardIndex, 2);
    EXPECT_TRUE(p.options.dryRun && p.options.skipExisting && p.options.strip && p.options.toSrgb);
    EXPECT_EQ(p.options.jobs, 2);
    EXPECT_FALSE(p.options.preserveStructure);
    // After "--", -nopres is still the last piece behind SOURCE and DEST.
    const auto q = Parse({"--recipe=web.toml", "--", "-in", "out", "-nopres"});
    ASSERT_EQ(q.action, Action::Run) << q.error;
    EXPECT_EQ(q.options.source, "-in");
    EXPECT_FALSE(q.options.preserveStructure);

    TempFolder dir;
    const std::string script = dir.File("script.txt");
    std::ofstream(script) << "FILTER_FLIP();";
    // A recipe takes over output formats, scripts, quality, losslessness and names, so giving
    // these on the command line is refused. The existing script.txt is recognised as a script
    // without a .fil ending. Of "a", "b" and "c" the third is reported, while "jpg" with "other"
    // still fits the two places and fails for naming a script.
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"/in", "/out", "-png", "--recipe", "web.toml"},
         "the recipe names the output formats, not '-png'"},
        {{"--recipe=web.toml", "--", "/in", "/out", "-png"}, "not '-png'"},
        {{"/in", "/out", "--recipe", "web.toml", "s.fil"},
         "the recipe names the scripts, not 's.fil'"},
        {{"/in", "/out", "--recipe", "web.toml", script}, "the recipe names the scripts"},
        {{"/in", "/out", "--recipe", "web.toml", "jpg", "other"}, "the recipe names the scripts"},
        {{"/in", "/out", "--recipe", "web.toml", "a", "b", "c"},
         "too many arguments, starting at 'c'"},
        {{"/in", "/out", "--recipe", "web.toml", "--quality", "80"},
         "--quality belongs in the recipe"},
        {{"/in", "--lossless", "/out", "--recipe", "web.toml"}, "--lossless belongs in the recipe"},
        {{"/in", "/out", "--recipe", "web.toml", "--name={name}-web"}, "--name"},
        {{"--recipe", "web.toml"}, "missing SOURCE and DEST"},
        {{"/in", "--recipe", "web.toml"}, "missing DEST"},
        {{"/in", "/out", "--recipe"}, "--recipe needs a recipe file"},
        {{"/in", "/out", "--recipe="}, "--recipe needs a recipe file"},
    };
    for (const Case& c : cases) {
        const auto r = Parse(c.args);
        ASSERT_EQ(r.action, Action::UsageError) << c.mentions;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(CommandLine, ReadsTheRecipeBeforeCreatingAnything) {
    TempFolder dir;
    ConverterOptions o;
    o.source = dir.Path().string();
    o.destination = dir.File("out");
    o.recipePath = dir.File("web.toml");
    std::ofstream(o.recipePath) << "[[output]]\nformat = \"webp\"\nquality = 80\n";
    // A copy is checked so that the outputs it receives do not carry over into the second check of
    // o.
    ConverterOptions good = o;
    ASSERT_EQ(CheckAndPrepare(good), "");
    ASSERT_EQ(good.outputs.size(), 1u);
    EXPECT_EQ(good.outputs[0].format, OutputFormat::WebP);
    EXPECT_EQ(good.outputs[0].quality, 80);
    // The successful check may have made this folder. It has to go, or the last expectation could
    // not show that the failed check created nothing.
    std::filesystem::remove(dir.File("out"));

    // Opening the stream again empties the file first, so only the misspelt recipe remains.
    std::ofstream(o.recipePath) << "[[output]]\nformat = \"webp\"\nqualty = 80\n";
    // The misspelt key begins the third line, hence 3:1, and the 1 behind [[output]] says which
    // output table holds it. The full text is compared, so a change to the list of known keys must
    // be repeated here.
    EXPECT_EQ(CheckAndPrepare(o), o.recipePath +
                                      ":3:1: unknown key 'qualty' in [[output]] 1 "
                                      "(known: format, script, name, folder, quality, "
                                      "lossless)");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

TEST(FormatNames, InputFormatsComeWithTheirSynonymsInAnyCase) {
    EXPECT_TRUE(HasExtensionIn("a.JPEG", InputExtensionsFor("jpg")));
    EXPECT_TRUE(HasExtensionIn("a.jpe", InputExtensionsFor("JPEG")));
    EXPECT_TRUE(HasExtensionIn("b.Tiff", InputExtensionsFor("tif")));
    EXPECT_TRUE(HasExtensionIn("c.pnm", InputExtensionsFor("ppm")));
    // An input format may also be written as a pattern or with its dot; both find the same
    // extensions as the plain name.
    EXPECT_TRUE(HasExtensionIn("c.png", InputExtensionsFor("*.png")));
    EXPECT_TRUE(HasExtensionIn("c.png", InputExtensionsFor(".PNG")));
    EXPECT_FALSE(HasExtensionIn("a.png.jpg", InputExtensionsFor("png")));  // the last one counts
    EXPECT_FALSE(HasExtensionIn(".png", InputExtensionsFor("png")));       // a hidden name, no extension
    EXPECT_FALSE(HasExtensionIn("png", InputExtensionsFor("png")));
    // An unknown name gives an empty list; it is the same name that CheckAndPrepare refuses above.
    EXPECT_TRUE(InputExtensionsFor("docx").empty());
    // "raw" takes every camera's files; a camera's own extension takes only those.
    for (const char* ext :
         {"dng", "cr2", "cr3", "nef", "nrw", "arw", "orf", "rw2", "raf", "pef", "srw"}) {
        // Both directions are checked for each extension: the collective name must include it, and
        // its own name must give a list of just that one.
        EXPECT_TRUE(HasExtensionIn(std::string("a.") + ext, InputExtensionsFor("RAW"))) << ext;
        EXPECT_EQ(InputExtensionsFor(ext), std::vector<std::string>{ext});
    }
    EXPECT_FALSE(HasExtensionIn("a.nef", InputExtensionsFor("dng")));
    // Output names are looked up without the dash of the command line, and an unknown one gives an
    // empty optional instead of a default format.
    EXPECT_EQ(OutputFormatFromName("JPG"), OutputFormat::Jpeg);
    EXPECT_EQ(OutputFormatFromName("tif"), OutputFormat::Tiff);
    EXPECT_EQ(OutputFormatFromName("WEBP"), OutputFormat::WebP);
    EXPECT_TRUE(HasExtensionIn("d.WebP", InputExtensionsFor("webp")));
    EXPECT_TRUE(HasExtensionIn("e.HEIC", InputExtensionsFor("heif")));
    EXPECT_TRUE(HasExtensionIn("e.hif", InputExtensionsFor("heic")));
    // heic, heif and hif count as one input format, but avif is not among their synonyms.
    EXPECT_FALSE(HasExtensionIn("e.avif", InputExtensionsFor("heic")));
    EXPECT_FALSE(OutputFormatFromName("gif").has_value());
}

}  // namespace
