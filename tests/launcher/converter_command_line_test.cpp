/*
 * Checks how a conversion request becomes the argument vector for the converter program. Each
 * table entry pairs a request with the arguments expected after a fixed beginning, and one
 * parameterised test runs through the table. Together the entries fix the order of the arguments,
 * when an optional one is left out, and that text passes through unchanged apart from the output
 * format, which becomes a lower-case switch.
 */
#include "ConverterCommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

struct CommandLineCase {
    const char* name;
    ConverterRequest request;
    Arguments pieces;  // what follows the program name, the launcher's options and "--"
};

// Lets the test framework print a case by name instead of as raw bytes. It is found through the
// type's namespace, so it has to stay next to the struct.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

ConverterRequest Request(std::string source, std::string destination, std::string format) {
    ConverterRequest request;
    request.source = std::move(source);
    request.destination = std::move(destination);
    request.outputFormat = std::move(format);
    return request;
}

// Takes the request by value, so a shared base such as kPhotosToJpeg is not altered. The change is
// a plain function pointer, so the lambdas passed in cannot capture anything.
ConverterRequest With(ConverterRequest request, void (*change)(ConverterRequest&)) {
    change(request);
    return request;
}

// Has to stand before kCases: objects at this level are initialised in the order of their
// definitions, and the table copies this one.
const ConverterRequest kPhotosToJpeg = Request("/Photos", "/Out", "JPEG");

const CommandLineCase kCases[] = {
    {"NoOptions", kPhotosToJpeg, {"/Photos", "/Out", "-jpeg"}},
    {"EveryOption",
     With(kPhotosToJpeg,
          [](ConverterRequest& r) {
              r.inputFormatGiven = true;
              r.inputFormat = "png";
              r.filtersUsed = true;
              r.filterScriptPath = "/Filters/warm.fil";
              r.structureNotPreserved = true;
          }),
     {"/Photos", "/Out", "-jpeg", "png", "/Filters/warm.fil", "-nopres"}},
    {"FiltersOnButFieldEmpty",
     With(Request("/Photos", "/Out", "BMP"), [](ConverterRequest& r) { r.filtersUsed = true; }),
     {"/Photos", "/Out", "-bmp"}},
    {"InputFormatOnButFieldEmpty",
     With(Request("/Photos", "/Out", "PNG"),
          [](ConverterRequest& r) {
              // The flag is set but the text is empty, so no empty argument may appear and
              // "-nopres" moves up behind "-png".
              r.inputFormatGiven = true;
              r.structureNotPreserved = true;
          }),
     {"/Photos", "/Out", "-png", "-nopres"}},
    {"FieldsOfUncheckedBoxesLeftOut",
     With(Request("/Photos", "/Out", "TIFF"),
          [](ConverterRequest& r) {
              // Text without its flag: both values are filled in but must not reach the command
              // line.
              r.inputFormat = "gif";
              r.filterScriptPath = "/Filters/warm.fil";
          }),
     {"/Photos", "/Out", "-tiff"}},
    {"InputFormatKeepsItsCaseAndGetsNoDash",
     With(kPhotosToJpeg,
          [](ConverterRequest& r) {
              r.inputFormatGiven = true;
              r.inputFormat = "JPG";
          }),
     {"/Photos", "/Out", "-jpeg", "JPG"}},
    {"ScriptWithoutInputFormat",
     With(kPhotosToJpeg,
          [](ConverterRequest& r) {
              r.filtersUsed = true;
              r.filterScriptPath = "warm.fil";
          }),
     {"/Photos", "/Out", "-jpeg", "warm.fil"}},
    {"SpacesStayInsideOneArgumentUntrimmed",
     With(Request("/home/ann/My Photos", "/media/usb stick/Out ", "JPEG"),
          [](ConverterRequest& r) {
              r.inputFormatGiven = true;
              r.inputFormat = " png ";
              r.filtersUsed = true;
              r.filterScriptPath = "/Filters/warm and soft.fil";
          }),
     {"/home/ann/My Photos", "/media/usb stick/Out ", "-jpeg", " png ",
      "/Filters/warm and soft.fil"}},
    {"SameFolderPassedTwice", Request("/srv/images", "/srv/images", "BMP"),
     {"/srv/images", "/srv/images", "-bmp"}},
    {"RootFolder", Request("/", "/", "TIFF"), {"/", "/", "-tiff"}},
    {"MixedCaseEntryGivesItsSwitch", Request("/Photos", "/Out", "WebP"), {"/Photos", "/Out", "-webp"}},
    {"NamesThatAreNotUtf8PassByteForByte",
     Request("/data/\xff\xfe" "old", "/data/\xc3\x84pfel", "PNG"),
     {"/data/\xff\xfe" "old", "/data/\xc3\x84pfel", "-png"}},
    {"LeadingDashesStayBehindTheEndOfOptions",
     With(Request("/Photos", "/Out", "PNG"),
          [](ConverterRequest& r) {
              // Values that look like options are passed on as they are; the "--" ahead of them
              // marks the end of options.
              r.inputFormatGiven = true;
              r.inputFormat = "--help";
              r.filtersUsed = true;
              r.filterScriptPath = "-warm.fil";
              r.structureNotPreserved = true;
          }),
     {"/Photos", "/Out", "-png", "--help", "-warm.fil", "-nopres"}},
    {"ShellCharactersMeanNothing",
     With(Request("/tmp/a;b", "/tmp/$(x) `y` 'z\"", "PNG"),
          [](ConverterRequest& r) {
              // Each vector element is one argument, so nothing is quoted or escaped and "*.fil"
              // is not expanded.
              r.filtersUsed = true;
              r.filterScriptPath = "*.fil";
          }),
     {"/tmp/a;b", "/tmp/$(x) `y` 'z\"", "-png", "*.fil"}},
};

class BuildConverterCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

}  // namespace

TEST_P(BuildConverterCommandLineTest, GivesTheArgumentsInOrder) {
    // This beginning is the same for each request; the pieces of the case follow it.
    Arguments expected{"pixmill", "--progress=lines", "--"};
    expected.insert(expected.end(), GetParam().pieces.begin(), GetParam().pieces.end());
    EXPECT_EQ(BuildConverterCommandLine(GetParam().request), expected);
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BuildConverterCommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
