/*
 * Gives each output a path that nothing else in the run uses. Plan builds a candidate, has IsTaken
 * compare it with earlier outputs, reserved folders and the disk, and counts a suffix up until one
 * is free. The path and its folders are then recorded, so the order of the calls decides which
 * output gets the plain name.
 */
#include "OutputPlan.h"

#include <sys/stat.h>

#include "FileSystem.h"

std::string NameWithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

OutputPlanner::OutputPlanner(std::string destination, const std::set<FileIdentity>& sourceFiles)
    : m_Destination(std::move(destination)), m_SourceFiles(sourceFiles) {}

void OutputPlanner::ReserveFolder(const std::string& relative) {
    for (std::string folder = relative; !folder.empty() && folder != "/";
         folder = ParentOf(folder)) {
        // A folder already in the set was reserved together with its parents, so the walk upwards
        // can stop.
        if (!m_Folders.insert(JoinPath(m_Destination, folder)).second) break;
    }
}

bool OutputPlanner::IsTaken(const std::string& path) const {
    if (m_Taken.count(path) > 0 || m_Folders.count(path) > 0) return true;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    // An ordinary file that is no source does not count as taken: the plan keeps its path, and
    // WriteOutput's skipExisting decides its fate.
    return !S_ISREG(st.st_mode) || m_SourceFiles.count({st.st_dev, st.st_ino}) > 0;
}

PlannedOutput OutputPlanner::Plan(const std::string& folder, const std::string& name,
                                  std::string_view extension) {
    const std::string base = JoinPath(JoinPath(m_Destination, folder), name);
    const std::string dotted = "." + std::string(extension);
    PlannedOutput out{base + dotted, false};
    for (int n = 2; IsTaken(out.path); ++n) {
        out.path = base + "-" + std::to_string(n) + dotted;
        out.renamed = true;
    }
    m_Taken.insert(out.path);
    ReserveFolder(ParentOf(JoinPath(folder, name)));
    return out;
}
