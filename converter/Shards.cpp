#include "Shards.h"

#include "OutputPlan.h"

namespace {

// "-2", "-17": a suffix the planner's renames produce ("-1" and "-07" it never does).
bool EndsWithRenameSuffix(std::string_view stem, size_t& dash) {
    dash = stem.rfind('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view number = stem.substr(dash + 1);
    if (number.empty() || number[0] == '0' || number == "1") return false;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string ShareKey(const SourceFile& file, bool preserveStructure) {
    const std::string stem = NameWithoutExtension(file.name);
    std::string_view base = stem;
    for (size_t dash = 0; EndsWithRenameSuffix(base, dash);) base = base.substr(0, dash);
    std::string key = preserveStructure ? file.relativeFolder + "/" : std::string();
    key += base;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

int ShareOf(const SourceFile& file, bool preserveStructure, int count) {
    return static_cast<int>(Fnv1a64(ShareKey(file, preserveStructure)) %
                            static_cast<uint64_t>(count)) +
           1;
}
