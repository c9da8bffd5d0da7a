#pragma once

#include <set>
#include <string>

#include "ConverterOptions.h"
#include "SourceScan.h"

struct PlannedOutput {
    std::string path;
    bool renamed = false;  // a "-2", "-3", ... suffix was needed
};

// Names the outputs of a run, one file after the other in traversal order, before any is
// written, so names never depend on the number of workers. A name is taken when an earlier
// output of the run has it, when it names a source file (by identity: DEST may be SOURCE, or
// reach it through a link), when something other than a regular file stands there, or when
// the run makes a folder of that path.
class OutputPlanner {
public:
    OutputPlanner(std::string destination, OutputFormat format, bool preserveStructure,
                  const std::set<FileIdentity>& sourceFiles);

    // Takes the folder that file's output goes to, and the folders above it, as names: called
    // for every file of the run before the first Plan, so that no output is named like a
    // folder the run is about to make, whichever file or share makes it first.
    void ReserveFolderOf(const SourceFile& file);

    PlannedOutput Plan(const SourceFile& file);

private:
    bool IsTaken(const std::string& path) const;

    std::string m_Destination;
    std::string m_Extension;
    bool m_PreserveStructure;
    const std::set<FileIdentity>& m_SourceFiles;
    std::set<std::string> m_Taken;
    std::set<std::string> m_Folders;
};

// The file name without its last extension ("a.tar.gz" gives "a.tar", ".profile" stays).
std::string NameWithoutExtension(const std::string& name);
