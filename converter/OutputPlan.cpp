#include "OutputPlan.h"

#include <sys/stat.h>

#include "FileSystem.h"
#include "FormatNames.h"

std::string NameWithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

OutputPlanner::OutputPlanner(std::string destination, OutputFormat format, bool preserveStructure,
                             const std::set<FileIdentity>& sourceFiles)
    : m_Destination(std::move(destination)), m_Extension(OutputExtension(format)),
      m_PreserveStructure(preserveStructure), m_SourceFiles(sourceFiles) {}

void OutputPlanner::ReserveFolderOf(const SourceFile& file) {
    if (!m_PreserveStructure) return;  // everything goes into DEST itself
    for (std::string relative = file.relativeFolder; !relative.empty();
         relative = ParentOf(relative)) {
        if (!m_Folders.insert(JoinPath(m_Destination, relative)).second) break;
    }
}

bool OutputPlanner::IsTaken(const std::string& path) const {
    if (m_Taken.count(path) > 0 || m_Folders.count(path) > 0) return true;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    return !S_ISREG(st.st_mode) || m_SourceFiles.count({st.st_dev, st.st_ino}) > 0;
}

PlannedOutput OutputPlanner::Plan(const SourceFile& file) {
    const std::string folder =
        m_PreserveStructure ? JoinPath(m_Destination, file.relativeFolder) : m_Destination;
    const std::string stem = NameWithoutExtension(file.name);
    PlannedOutput out{JoinPath(folder, stem + "." + m_Extension), false};
    for (int n = 2; IsTaken(out.path); ++n) {
        out.path = JoinPath(folder, stem + "-" + std::to_string(n) + "." + m_Extension);
        out.renamed = true;
    }
    m_Taken.insert(out.path);
    return out;
}
