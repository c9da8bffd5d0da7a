/*
 * Checks the progress protocol between converter and launcher in three stages: one line parsed
 * into a record, a byte stream cut into lines and records, and records summed up into a state the
 * window can show. ParseProgressRecord holds no state, so plain tables of lines cover it.
 * ProgressLineReader keeps the unfinished line between Feed calls, which is why its tests care
 * about how the bytes are split. ConversionProgress takes the records one at a time through Apply
 * and is asked for its totals in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressRecords.h"

namespace {

using Outcome = FileRecord::Outcome;

TEST(ParseProgressRecord, ReadsEveryKindAndUnescapesFields) {
    struct Case {
        std::string line;
        ProgressRecord expected;
    };
    // Inside a field a tab, line feed or backslash travels as a backslash pair, since raw tabs
    // separate the fields and a raw line feed ends the record. The third file line holds a path
    // whose pairs decode to tab, backslash and line feed. Bytes that are not valid UTF-8, such as
    // \xff\xfe, must come through unchanged, because a file name need not be text. That same line
    // also shows that the last field may be empty as long as its tab is there.
    const Case cases[] = {
        {"count\t12", CountRecord{12}},
        {"count\t0", CountRecord{0}},
        {"file\t3\tconverted\t/in/a b.png\t/out/a b.bmp",
         FileRecord{3, Outcome::Converted, "/in/a b.png", "/out/a b.bmp"}},
        {"file\t1\tskipped\t/in/notes.txt\tnot an image",
         FileRecord{1, Outcome::Skipped, "/in/notes.txt", "not an image"}},
        {"file\t2\tfailed\t/in/tab\\there\\\\x\\ny.jpg\tbad\\tHuffman table",
         FileRecord{2, Outcome::Failed, "/in/tab\there\\x\ny.jpg", "bad\tHuffman table"}},
        {"file\t4\tfailed\t/in/\xff\xfe.png\t",
         FileRecord{4, Outcome::Failed, "/in/\xff\xfe.png", ""}},
        {"summary\t7\t2\t1\t3\t12.50", SummaryRecord{7, 2, 1, 3, 12.5}},
        {"stopped\tfull\tNo space left on device",
         StoppedRecord{StoppedRecord::Reason::DestinationFull, "No space left on device"}},
        {"stopped\tread-only\tRead-only file system\tmore",
         StoppedRecord{StoppedRecord::Reason::DestinationReadOnly, "Read-only file system"}},
        // Fields a later converter may add are passed over.
        {"count\t5\tmore", CountRecord{5}},
        {"summary\t0\t0\t0\t0\t0\textra", SummaryRecord{0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The expected record is wrapped in an optional, so a refused line shows up as an ordinary
        // mismatch and nothing empty is dereferenced.
        EXPECT_EQ(ParseProgressRecord(c.line), std::optional<ProgressRecord>(c.expected)) << c.line;
    }
}

TEST(ParseProgressRecord, RefusesWhatIsNoRecord) {
    // A refused line gives nullopt as a whole, never a record with some fields filled in. Numbers
    // must be plain digits that fit: a sign, trailing letters or 23 nines are refused, and the
    // seconds may not be negative, nan or, like 1e999, beyond a double. Too few fields are an
    // error although extra ones are not. The last entry is a sentence for people, which must not
    // pass for a record.
    const char* const lines[] = {
        "",
        "count",
        "count\t",
        "count\t-1",
        "count\t+3",
        "count\t3x",
        "count\t99999999999999999999999",
        "Count\t3",
        " count\t3",
        "file\t1\tconverted\t/in/a.png",  // a field short
        "file\tone\tconverted\t/a\t/b",
        "file\t1\tfinished\t/a\t/b",  // unknown outcome
        "file\t1\tfailed\t/a\\x\tbad escape",
        "file\t1\tfailed\t/a\treason ends in \\",
        "summary\t1\t2\t3\t4",
        "summary\t1\t2\t3\t4\tnan",
        "summary\t1\t2\t3\t4\t-1.0",
        "summary\t1\t2\t3\t4\t1e999",
        "stopped\tfull",
        "stopped\tbored\tNo reason",
        "pixmill: 3 converted, 0 skipped, 0 failed, 0 renamed in 0.1 s",
    };
    for (const char* line : lines) EXPECT_EQ(ParseProgressRecord(line), std::nullopt) << line;
}

TEST(ProgressLineReader, JoinsLinesAcrossPiecesOfAnySizeAndDropsGarbage) {
    // Four of these lines are records. The garbage line and the empty one must vanish without
    // disturbing their neighbours.
    const std::string stream =
        "count\t2\n"
        "garbage \x01\x02 line\n"
        "\n"
        "file\t1\tfailed\t/in/x.png\tcut\\toff\n"
        "file\t2\tconverted\t/in/y.png\t/out/y.bmp\n"
        "summary\t1\t0\t1\t0\t0.25\n"
        "file\t3\tconv";  // cut off by the end of the stream: no record
    const std::vector<ProgressRecord> expected{
        CountRecord{2},
        FileRecord{1, Outcome::Failed, "/in/x.png", "cut\toff"},
        FileRecord{2, Outcome::Converted, "/in/y.png", "/out/y.bmp"},
        SummaryRecord{1, 0, 1, 0, 0.25},
    };
    // With pieces of one byte each tab, backslash and line feed arrives alone. With seven, the
    // first piece is exactly "count\t2" and its line feed comes in the next one, so the reader may
    // not take a complete looking line for a finished one. The last size feeds the whole stream at
    // once.
    for (const size_t pieceSize : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
        ProgressLineReader reader;
        std::vector<ProgressRecord> records;
        for (size_t at = 0; at < stream.size(); at += pieceSize) {
            for (ProgressRecord& r : reader.Feed(std::string_view(stream).substr(at, pieceSize))) {
                records.push_back(std::move(r));
            }
        }
        EXPECT_EQ(records, expected) << "pieces of " << pieceSize;
        // The unfinished "file\t3\tconv" is 4 + 1 + 1 + 1 + 4 = 11 bytes and stays in the reader,
        // however the stream was cut.
        EXPECT_EQ(reader.PendingBytes(), 11u);
    }
}

TEST(ProgressLineReader, DropsAnOverlongLineWithBoundedMemoryAndGoesOn) {
    ProgressLineReader reader;
    // This looks like a whole record, but without a line feed it is only the start of the long
    // line and must not be reported.
    EXPECT_TRUE(reader.Feed("count\t1").empty());
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(reader.Feed(chunk).empty());
        EXPECT_LE(reader.PendingBytes(), ProgressLineReader::kMaxLineBytes);
    }
    // The rest of the long line goes with it; the next line counts again.
    EXPECT_EQ(reader.Feed("\tstill the long line\ncount\t4\n"),
              std::vector<ProgressRecord>{CountRecord{4}});

    // A line just within the bound is still read.
    const std::string source(ProgressLineReader::kMaxLineBytes - 40, 's');
    // The fixed text around source takes 15 + 13 = 28 bytes, so the line ends up 12 bytes below
    // the bound.
    const std::string line = "file\t1\tskipped\t" + source + "\tnot an image";
    ASSERT_LE(line.size(), ProgressLineReader::kMaxLineBytes);
    const std::vector<ProgressRecord> records = reader.Feed(line + "\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::get<FileRecord>(records[0]).source, source);
}

TEST(ConversionProgress, CountsOutcomesKeepsFailuresAndTheHighestDone) {
    ConversionProgress progress;
    // Before a count record the total is unknown, which is not the same as a total of zero.
    EXPECT_EQ(progress.Total(), std::nullopt);
    EXPECT_EQ(progress.Done(), 0u);
    EXPECT_EQ(progress.LastFile(), "");

    progress.Apply(CountRecord{5});
    // Several files at once finish in any order.
    progress.Apply(FileRecord{2, Outcome::Converted, "/in/b.png", "/out/b.bmp"});
    // Number 1 arrives after number 2, so a lower number must not move Done() back.
    progress.Apply(FileRecord{1, Outcome::Failed, "/in/a.png", "truncated file"});
    progress.Apply(FileRecord{3, Outcome::Skipped, "/in/c.txt", "not an image"});
    progress.Apply(FileRecord{4, Outcome::Failed, "/in/d.jpg", "no memory"});
    EXPECT_EQ(progress.Total(), 5u);
    EXPECT_EQ(progress.Done(), 4u);
    EXPECT_EQ(progress.LastFile(), "/in/d.jpg");
    EXPECT_EQ(progress.Converted(), 1u);
    EXPECT_EQ(progress.Skipped(), 1u);
    EXPECT_EQ(progress.Failed(), 2u);
    // Failures stay in the order of arrival. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(progress.Failures(),
              (std::vector<ConversionProgress::Failure>{{"/in/a.png", "truncated file"},
                                                        {"/in/d.jpg", "no memory"}}));
    EXPECT_EQ(progress.Summary(), std::nullopt);

    EXPECT_EQ(progress.Stopped(), std::nullopt);
    const StoppedRecord stopped{StoppedRecord::Reason::DestinationFull, "Disk quota exceeded"};
    progress.Apply(stopped);
    EXPECT_EQ(progress.Stopped(), stopped);
    // A stopped record does not close the state: the summary that follows is still taken in.
    progress.Apply(SummaryRecord{1, 1, 2, 0, 0.5});
    EXPECT_EQ(progress.Summary(), (SummaryRecord{1, 1, 2, 0, 0.5}));
}

}  // namespace
