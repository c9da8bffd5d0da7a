#pragma once

#include <set>
#include <string>
#include <string_view>

#include "ConverterOptions.h"
#include "SourceScan.h"

struct PlannedOutput {
    std::string path;
    bool renamed = false;  // a "-2", "-3", ... suffix was needed
};

// Names the outputs of a run in conversion order, so names never depend on the number of
// workers. A name is taken when an earlier output of the run has it (whichever of the run's
// outputs it belongs to), when it names a source file (by identity: DEST may be SOURCE, or reach
// it through a link), when something other than a regular file stands there, or when the run
// makes a folder of that path.
class OutputPlanner {
public:
    OutputPlanner(std::string destination, const std::set<FileIdentity>& sourceFiles);

    // Takes a folder below DEST, and the folders above it, as names: called for the folders of
    // every file of the run that are known before the first Plan, so that no output is named
    // like a folder the run is about to make, whichever file or share makes it first.
    void ReserveFolder(const std::string& relative);

    // Names an output: DEST/folder/name.extension, where name may hold "/" for folders below
    // folder, or with "-2", "-3", ... after name when that is taken. The output's folders are
    // reserved from then on.
    PlannedOutput Plan(const std::string& folder, const std::string& name,
                       std::string_view extension);

private:
    bool IsTaken(const std::string& path) const;

    std::string m_Destination;
    const std::set<FileIdentity>& m_SourceFiles;
    std::set<std::string> m_Taken;
    std::set<std::string> m_Folders;
};

// The file name without its last extension ("a.tar.gz" gives "a.tar", ".profile" stays).
std::string NameWithoutExtension(const std::string& name);
