/*
 * Turns the argument list into converter options in two stages and builds the help text.
 * ParseCommandLine sorts the arguments into options and positional pieces, and reads the pieces
 * only after its loop, because a recipe changes what they mean. CheckAndPrepare then takes the
 * parsed options, tests them against the file system, fills the list of outputs and creates the
 * destination as its last step. The first stage reports an error inside its result, the second as
 * a non-empty string. The format lists in the help come from the kOutputFormats table.
 */
#include "CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "FileSystem.h"
#include "FormatNames.h"
#include "NamePattern.h"
#include "Recipe.h"

namespace {

// Letter case does not matter, so "THUMBS.FIL" counts as well. The length test comes first because
// size() - 4 would wrap around for a shorter text.
bool EndsWithFil(const std::string& text) {
    if (text.size() < 4) return false;
    std::string tail = text.substr(text.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".fil";
}

// stat follows symbolic links, so a link to a file counts as a file. A failing stat, for whatever
// reason, is simply a no.
bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole text has to be one decimal number: "12x", " 12" and "+12" give no value, and neither
// does a number that overflows int. "-5" does parse, so the callers check the range themselves.
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Starts from a fresh result, so the options read before the error are dropped and the caller gets
// defaults beside the message.
ParsedCommandLine Fail(std::string message) {
    ParsedCommandLine result;
    result.action = ParsedCommandLine::Action::UsageError;
    result.error = std::move(message);
    return result;
}

}  // namespace

// Options may stand before, between or after the positional pieces, so the loop only collects and
// everything that depends on the combination is decided behind it. For "a b -png jpg --jobs 2" the
// pieces are a, b, -png and jpg. A repeated option overwrites its earlier value.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    ConverterOptions& o = result.options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // Remembered instead of refused on the spot, because --recipe may still follow later in the
    // arguments.
    std::string outputOption;  // the first option that a recipe's outputs say for themselves

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            // After "--" only the position tells: -nopres keeps its meaning as the last
            // argument behind SOURCE, DEST and -FORMAT, where the launcher puts it; anything
            // else, dashes and all, is a positional piece.
            const size_t before = o.recipePath.empty() ? 3 : 2;  // a recipe has no -FORMAT
            // The recipe path is final here, since no option is read after "--". With a recipe,
            // "-- a b -nopres" has its two pieces and switches the folders off; without one,
            // -nopres is the third piece and is later looked up as an output format.
            if (arg == "-nopres" && i + 1 == args.size() && positional.size() >= before) {
                o.preserveStructure = false;
            } else {
                positional.push_back(arg);
            }
            continue;
        }
        // An empty argument and a lone "-" are positional too. An empty SOURCE or DEST is refused
        // after the loop.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-nopres") {
            o.preserveStructure = false;
            continue;
        }
        // Returns at once, so mistakes in later arguments go unnoticed, while one in an earlier
        // argument has already ended the parse with an error.
        if (arg == "-h" || arg == "--help") {
            result.action = ParsedCommandLine::Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = ParsedCommandLine::Action::Version;
            return result;
        }
        // Accepted only when exactly two pieces are there: "a b -png" works, but "-png a b" fails
        // at its first argument, and so does a second format word. Whether the word names a format
        // is checked after the loop.
        if (!arg.starts_with("--")) {
            // The output format word, e.g. -png: it takes the third place.
            if (positional.size() == 2) {
                positional.push_back(arg);
                continue;
            }
            return Fail("unknown option '" + arg + "'");
        }

        // A long option, as --name=value or --name value.
        std::string name = arg.substr(2);
        // Optional, to tell "--name=" with its empty value from "--name" without any: only the
        // latter reaches for the next argument.
        std::optional<std::string> value;
        // Splits at the first "=", so "--name=a=b" has the value "a=b".
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // Moves i past the argument it takes, so the loop does not read that one again; call it at
        // most once per option. The next argument is taken even if it starts with a dash: "--jobs
        // --quiet" fails because "--quiet" is no number.
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // Tested together with the name of each plain switch, so "--strip=yes" matches no branch
        // and ends as an unknown option.
        auto noValue = [&]() { return !value.has_value(); };
        if (outputOption.empty() && (name == "quality" || name == "lossless" || name == "name")) {
            outputOption = "--" + name;
        }

        if (name == "quality" || name == "jobs") {
            const std::optional<std::string> text = takeValue();
            if (!text) return Fail("option '--" + name + "' needs a number");
            const std::optional<int> number = ParseInt(*text);
            if (name == "quality") {
                // A text that is no number and a number out of range get the same message.
                if (!number || *number < 1 || *number > 100) {
                    return Fail("--quality must be a whole number from 1 to 100, not '" + *text + "'");
                }
                o.quality = *number;
            } else {
                if (!number || *number < 1 || *number > 1024) {
                    return Fail("--jobs must be a whole number from 1 to 1024, not '" + *text + "'");
                }
                o.jobs = *number;
            }
        } else if (name == "progress") {
            const std::optional<std::string> text = takeValue();
            // A missing value compares unequal to all three words and so ends in the error below.
            if (text == "auto") {
                o.progress = ProgressMode::Auto;
            } else if (text == "none") {
                o.progress = ProgressMode::None;
            } else if (text == "lines") {
                o.progress = ProgressMode::Lines;
            } else {
                return Fail("--progress must be auto, none or lines");
            }
        } else if (name == "skip-existing" && noValue()) {
            o.skipExisting = true;
        } else if (name == "shard") {
            const std::optional<std::string> text = takeValue();
            // A missing value is treated like a text without a slash: both numbers stay empty and
            // one message covers every case. "2/4" gives share 2 of 4; "2/4/8" splits at the first
            // slash and fails because "4/8" is no number.
            const size_t slash = text ? text->find('/') : std::string::npos;
            const std::optional<int> index =
                slash == std::string::npos ? std::nullopt : ParseInt(text->substr(0, slash));
            const std::optional<int> count =
                slash == std::string::npos ? std::nullopt : ParseInt(text->substr(slash + 1));
            // With K at least 1 and not above N, N is at least 1 as well, so it needs no test of
            // its own.
            if (!index || !count || *index < 1 || *index > *count) {
                return Fail("--shard must be K/N with whole numbers 1 <= K <= N, not '" +
                            text.value_or("") + "'");
            }
            o.shardIndex = *index;
            o.shardCount = *count;
        } else if (name == "recipe") {
            const std::optional<std::string> text = takeValue();
            // An empty path is refused because an empty recipePath means "no recipe" in the rest
            // of the code.
            if (!text || text->empty()) return Fail("--recipe needs a recipe file");
            o.recipePath = *text;
        } else if (name == "name") {
            const std::optional<std::string> text = takeValue();
            if (!text) return Fail("option '--name' needs a pattern");
            // Only stored here; CheckAndPrepare parses the pattern and reports its mistakes.
            o.namePattern = *text;
        } else if (name == "dry-run" && noValue()) {
            o.dryRun = true;
        } else if (name == "no-auto-orient" && noValue()) {
            o.autoOrient = false;
        } else if (name == "lossless" && noValue()) {
            o.lossless = true;
        } else if (name == "strip" && noValue()) {
            o.strip = true;
        } else if (name == "to-srgb" && noValue()) {
            o.toSrgb = true;
        } else if (name == "verbose" && noValue()) {
            o.verbose = true;
        } else if (name == "quiet" && noValue()) {
            o.quiet = true;
        } else {
            return Fail("unknown option '" + arg + "'");
        }
    }

    if (!o.recipePath.empty()) {
        // The recipe names every output: its format, script, quality and name.
        if (positional.empty()) return Fail("missing SOURCE and DEST");
        if (positional.size() == 1) return Fail("missing DEST");
        o.source = positional[0];
        o.destination = positional[1];
        // Catches a format word such as -png, which the loop puts in third place whether or not a
        // recipe was given.
        if (positional.size() > 2 && positional[2].size() >= 2 && positional[2][0] == '-') {
            return Fail("with --recipe the recipe names the output formats, not '" + positional[2] +
                        "'");
        }
        if (!outputOption.empty()) {
            return Fail("with --recipe, " + outputOption + " belongs in the recipe's outputs");
        }
        // Four pieces pass this test so that the script in fourth place gets the more exact
        // message below.
        if (positional.size() > 4) {
            return Fail("too many arguments, starting at '" + positional[4] + "'");
        }
        // Applies the same reading as without a recipe: of two extra pieces the second is the
        // script, and a single one is the script if it ends in .fil or names an existing file. A
        // script is refused here, so a third piece that gets past this can only be the input
        // format.
        const bool scriptGiven = positional.size() == 4 ||
                                 (positional.size() == 3 &&
                                  (EndsWithFil(positional[2]) || IsRegularFile(positional[2])));
        if (scriptGiven) {
            return Fail("with --recipe the recipe names the scripts, not '" + positional.back() +
                        "'");
        }
        if (positional.size() == 3) o.inputFormat = positional[2];
        if (o.source.empty()) return Fail("the source path is empty");
        if (o.destination.empty()) return Fail("the destination path is empty");
        // The outputs are still empty at this point; CheckAndPrepare reads them from the recipe.
        return result;
    }
    if (positional.empty()) return Fail("missing SOURCE, DEST and output format");
    if (positional.size() == 1) return Fail("missing DEST and output format");
    if (positional.size() == 2) return Fail("missing output format (" + OutputSwitchList() + ")");
    o.source = positional[0];
    o.destination = positional[1];
    const std::string& formatWord = positional[2];
    // Plain words are collected without a check, so "a b c" arrives here with "c" as its format.
    // The length test keeps a lone "-" from being looked up as an empty name.
    if (formatWord.size() < 2 || formatWord[0] != '-') {
        return Fail("expected the output format (" + OutputSwitchList() + ") after DEST, not '" +
                    formatWord + "'");
    }
    const std::optional<OutputFormat> format = OutputFormatFromName(formatWord.substr(1));
    if (!format) {
        return Fail("unknown output format '" + formatWord + "' (use " + OutputSwitchList() + ")");
    }
    o.format = *format;
    // Has to wait until the format is known, because --lossless may stand before the format word.
    // The row is used without a null check, so every format that OutputFormatFromName returns
    // needs a row in the table.
    if (o.lossless && FindOutputFormatRow(o.format)->lossless == LosslessMode::Never) {
        return Fail("--lossless is not available for " + formatWord + ", which is always lossy");
    }

    const std::vector<std::string> extra(positional.begin() + 3, positional.end());
    if (extra.size() > 2) return Fail("too many arguments, starting at '" + extra[2] + "'");
    // With two pieces the order alone decides; neither is tested for being a file.
    if (extra.size() == 2) {
        o.inputFormat = extra[0];
        o.scriptPath = extra[1];
    } else if (extra.size() == 1) {
        // A name ending in .fil is the script even if no such file exists, so a mistyped script is
        // reported as unreadable and not as an unknown input format. Conversely, "jpg" is taken as
        // the script when the current folder holds a file of that name.
        if (EndsWithFil(extra[0]) || IsRegularFile(extra[0])) {
            o.scriptPath = extra[0];
        } else {
            o.inputFormat = extra[0];
        }
    }
    if (o.source.empty()) return Fail("the source path is empty");
    if (o.destination.empty()) return Fail("the destination path is empty");
    return result;
}

// Returns an empty string when the run can start, else the message. The checks that only read come
// first and the destination is created last, so a bad source, recipe, pattern or script leaves no
// new folder behind.
std::string CheckAndPrepare(ConverterOptions& o) {
    struct stat st{};
    if (::stat(o.source.c_str(), &st) != 0) {
        return "cannot use source '" + o.source + "': " + SystemErrorText(errno);
    }
    // Refuses devices, pipes and sockets; a link is judged by what it points to.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        return "source '" + o.source + "' is neither a folder nor a file";
    }
    // An empty input format means no restriction and skips the lookup. An empty extension list is
    // how an unknown name shows itself.
    if (!o.inputFormat.empty() && InputExtensionsFor(o.inputFormat).empty()) {
        return "unknown input format '" + o.inputFormat + "' (known: " + KnownInputFormatNames() + ")";
    }
    if (!o.recipePath.empty()) {
        // Only RecipeError becomes a message; any other exception passes through to the caller.
        try {
            o.outputs = ReadRecipe(o.recipePath);
        } catch (const RecipeError& e) {
            return e.what();
        }
    }
    // Without a recipe, the single output is built from the command line's own options. From here
    // on the list has at least one entry, and the loop below treats both cases alike.
    if (o.outputs.empty()) {
        o.outputs.push_back({.format = o.format,
                             .quality = o.quality,
                             .lossless = o.lossless,
                             .scriptPath = o.scriptPath,
                             .namePattern = o.namePattern,
                             .folder = {},
                             .label = {}});
    }
    for (const OutputSpec& output : o.outputs) {
        std::string error;
        // The parsed pattern is thrown away; only its validity and the error text matter here.
        if (!NamePattern::Parse(output.namePattern, error)) {
            // An empty label marks the output built from the command line, so the message names
            // --name. Otherwise it starts with the output's label, which points to the entry in
            // the recipe.
            return (output.label.empty() ? "--name" : output.label + ": name") + " '" +
                   output.namePattern + "': " + error;
        }
        const std::string& path = output.scriptPath;
        if (path.empty()) continue;
        struct stat script{};
        if (::stat(path.c_str(), &script) != 0) {
            return "cannot read script '" + path + "': " + SystemErrorText(errno);
        }
        if (!S_ISREG(script.st_mode)) return "script '" + path + "' is not a file";
        // The stat above succeeds even on a file whose contents may not be read, so read
        // permission is asked for separately.
        if (::access(path.c_str(), R_OK) != 0) {
            return "cannot read script '" + path + "': " + SystemErrorText(errno);
        }
    }
    // Any failure of stat counts as "not there yet". Outside a dry run MakeFolders then tries to
    // create the path, and its own error number is the one reported. A destination that exists but
    // is no folder is refused in a dry run too.
    if (::stat(o.destination.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return "destination '" + o.destination + "' is not a folder";
    } else if (o.dryRun) {
        // A dry run creates nothing; a missing destination only means no output exists yet.
    } else if (const int err = MakeFolders(o.destination); err != 0) {
        return "cannot create destination '" + o.destination + "': " + SystemErrorText(err);
    }
    return {};
}

namespace {

// Breaks text into lines of at most width characters at its spaces.
std::string Wrapped(const std::string& text, size_t width) {
    // Fills each line greedily and starts a new one when the next word no longer fits: "aa bb cc"
    // at width 5 gives "aa bb" and "cc". The last line gets no line feed.
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. An empty line takes its first word whatever the
        // length, so a word longer than width stands uncut on a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

// The parts of --help that list the output formats, from kOutputFormats.
std::string FormatSwitchesHelp() {
    // Joins the names with commas and puts "or" before the last one, so three rows a, b and c read
    // "-a, -b or -c". A row's alias follows its name in brackets.
    std::string text;
    const size_t count = std::size(kOutputFormats);
    for (size_t i = 0; i < count; ++i) {
        const OutputFormatRow& row = kOutputFormats[i];
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += "-" + std::string(row.name);
        if (!row.alias.empty()) text += " (or -" + std::string(row.alias) + ")";
    }
    return text;
}

// Collects extensions and descriptions in one pass, so both lists keep the table's order. Only the
// descriptions are wrapped; the line with the extensions grows with the table.
std::string OutputFilesHelp() {
    std::string extensions, descriptions;
    for (const OutputFormatRow& row : kOutputFormats) {
        extensions += (extensions.empty() ? "" : "|") + std::string(row.extension);
        descriptions += (descriptions.empty() ? "" : ", ") + std::string(row.description);
    }
    return "Output: DEST/<folder relative to SOURCE>/<name without its last extension>.<" +
           extensions + ">,\n" + Wrapped(descriptions + ".", 92);
}

}  // namespace

// Raw string literals keep line breaks and backslashes as typed, so the \t and \n in the text are
// printed as those characters. Only the two inserted format lists follow the table. The remaining
// text is fixed, including limits such as 1 to 100 for --quality, and has to be changed by hand
// together with ParseCommandLine.
std::string UsageText() {
    return R"(Usage: pixmill SOURCE DEST -FORMAT [INPUT_FORMAT] [SCRIPT] [-nopres] [options]
       pixmill SOURCE DEST --recipe FILE [INPUT_FORMAT] [-nopres] [options]

Converts the images in SOURCE (a folder, converted with all its sub-folders, or a single
image file) into DEST, optionally passing every image through a filter script.

  -FORMAT         output format: )" + FormatSwitchesHelp() + R"(
  INPUT_FORMAT    convert only files with this format's extensions, in any letter case,
                  synonyms included (jpg also takes .jpeg .jpe .jfif; tif takes .tiff;
                  pgm takes .ppm .pnm ...; raw takes the camera RAW files .dng .cr2 .cr3
                  .nef .nrw .arw .orf .rw2 .raf .pef .srw, and each of those names only
                  itself). Without it every file is tried, and files that are no image are
                  skipped.
  SCRIPT          a filter script file (.fil) as the filter editor writes it; its filters
                  run on every image in script order. An argument after -FORMAT is the
                  script when it ends in .fil or names an existing file, else the input
                  format; of two such arguments the first is the input format.
  -nopres         write every output straight into DEST instead of keeping the folders

Options (anywhere before "--"; --name=value or --name value). After "--" nothing is read
as an option, so an INPUT_FORMAT or SCRIPT may start with "-"; -FORMAT keeps its meaning as
the third piece and -nopres as the last one.
  --quality N     quality of the lossy formats, 1 to 100 (default 90): JPEG's own scale;
                  WebP's mapped so that a value looks like JPEG at that value
                  (AVIF's and HEIC's likewise); JPEG XL's mapped onto libjxl's
                  distance as libjxl's own tools do (90 gives 1)
  --lossless      write WebP, AVIF, HEIC or JPEG XL losslessly (AVIF and HEIC in full
                  chroma with RGB stored as it is): the file reads back exactly, alpha and the
                  colours under transparent pixels included (BMP, PNG and TIFF are always
                  lossless; JPEG never is, so -jpeg --lossless is a usage error)
  --recipe FILE   write several outputs of every image, each decoded once, as the TOML
                  recipe FILE lists them: one [[output]] table per output with format
                  (a -FORMAT word without its dash), and optionally script (a filter
                  script, relative to the recipe's folder), name (default "{name}"),
                  folder (below DEST), quality (1 to 100) and lossless (true or false).
                  The command line then takes no -FORMAT, SCRIPT, --quality, --lossless
                  or --name; a recipe that is not right is a usage error naming its line
  --jobs N        images converted at the same time (default: one per processor core)
  --skip-existing leave outputs that already exist (default: replace them)
  --shard K/N     convert only share K of N (1 <= K <= N). The N shares, run one after
                  another or at the same time, on one machine or on several sharing DEST,
                  write together exactly the files of one run: files that could get the same
                  output name are in one share, and a file's share depends on its name alone
  --name PATTERN  the output's name without its extension (default {name}), see "Naming
                  outputs" below
  --dry-run       decode no image, write nothing, create no folder: print one line per file
                  that would be converted, SOURCE<TAB>OUTPUT (renames included, escaped as
                  the records below) in conversion order on standard output, then the summary.
                  A --name with {date}, {w} or {h} needs the picture: then every image is
                  decoded (and filtered) to show its name, and still nothing is written
  --no-auto-orient
                  keep the pixels as stored (default: a photo whose Exif or TIFF orientation
                  says it is turned or mirrored is turned upright when read, before the
                  script, so the script's coordinates and the output are as a viewer shows
                  it; an unreadable orientation is reported as a warning and ignored)
  --strip         write no Exif, XMP or IPTC metadata (default: a photo's colour profile,
                  Exif, XMP and IPTC are carried into PNG, JPEG, TIFF and WebP outputs, the
                  Exif made to fit the written picture; AVIF, HEIC and JPEG XL outputs carry
                  them too; WebP, AVIF, HEIC and JPEG XL have no place for IPTC; the
                  colour profile always stays)
  --to-srgb       convert a photo's colours from its colour profile to sRGB when read,
                  before the script, and write no profile (default: the colours stay as
                  stored and the profile travels with them; BMP outputs, which hold no
                  profile, are always converted; a profile that cannot be used is reported
                  as a warning and ignored)
  --progress=MODE auto: one updating progress line when standard error is a terminal
                  (default); none: no progress; lines: records for programs on standard
                  output, described below
  --verbose       also list each converted file and every file that is no image
  --quiet         print only errors: no progress line, no warnings and no summary
  -h, --help      show this text
  --version       show the version

)" + OutputFilesHelp() + R"(
Naming outputs: --name PATTERN builds the name from literal text and these tokens:
  {name}          the input's name without its last extension
  {folder}        the name of the folder holding the input
  {n}, {n:4}      the file's number in conversion order from 1 (zero-padded to 4 digits);
                  with --shard the same number as in a single run
  {date}          the photo's Exif DateTimeOriginal, else the file's modification time, as
                  %Y-%m-%d; {date:FORMAT} with any strftime format
  {w}, {h}        the written picture's width and height, after the script
  {{, }}          a brace
A "/" in the pattern makes folders inside the output's folder ({date:%Y}/{name} sorts photos
by year); a "/" or NUL inside a token's value becomes "_". An unknown token, an unclosed
brace, an absolute path, a ".." part or an empty name is a usage error.

Two inputs that would get the same output name never overwrite each other: in sorted order,
the later one gets -2, -3, ... before the extension. Source files are never overwritten, also
when DEST is SOURCE; a DEST inside SOURCE is not converted again; links to folders are not
followed. Each output is written to a temporary file and renamed into place when complete, so
an interrupted run (Ctrl+C, SIGTERM, a full disk) leaves no partial output. When the
destination is full (or over its quota) or read-only, the run takes no further file: the
files in hand finish, one message says why, and the files not converted count as failed.

--progress=lines writes one record per line on standard output, fields separated by a tab;
a tab, a line feed or a backslash inside a field is written as \t, \n or \\:
  count<TAB>N                              once, first: the number of files taken in hand
                                           (with --shard, the share's files)
  file<TAB>DONE<TAB>OUTCOME<TAB>SOURCE<TAB>DETAIL
                                           one per file as it finishes; OUTCOME is converted
                                           (DETAIL: the output path; with a recipe, each
                                           further output's path follows as a field),
                                           skipped or failed (DETAIL: the reason)
  stopped<TAB>REASON<TAB>ERROR             once, when the destination stopped the run;
                                           REASON is full or read-only, ERROR the system's
                                           text; the files not converted follow as failed
  summary<TAB>CONVERTED<TAB>SKIPPED<TAB>FAILED<TAB>RENAMED<TAB>SECONDS
                                           once, last

Exit status: 0 when every file was converted or skipped, 1 when a file failed (also when a
full or read-only destination stopped the run), 2 for a usage error.

Examples:
  pixmill ~/Photos ~/Out -png
  pixmill ~/Photos /shared/Out -png --shard 2/4 --skip-existing
  pixmill ~/Photos ~/Out -jpeg jpg ~/scripts/thumbs.fil --quality 85
  pixmill ~/Scans ~/Flat -tiff -nopres --jobs 2
  pixmill ~/Photos ~/ByYear -jpeg -nopres --name '{date:%Y}/{date}_{n:4}'
  pixmill ~/Photos ~/Web --recipe examples/recipes/web.toml
)";
}
