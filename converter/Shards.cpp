/*
 * Spreads files over shares numbered from 1, keeping together files whose outputs might compete
 * for a name. Each file is reduced to keys that ignore ASCII case and rename suffixes. ShareOf
 * hashes a file's one key, while SharesByKeys first joins files linked by common keys and then
 * hashes one key for the whole group.
 */
#include "Shards.h"

#include <map>
#include <numeric>

#include "FileSystem.h"
#include "FormatNames.h"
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

// name without the rename suffixes of its last part, ASCII lowered, after prefix.
std::string KeyOf(std::string prefix, std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t last = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view base = name;
    // Suffixes come off one at a time, and only from the last part: "trip/a-2-3" becomes
    // "trip/a-2", then "trip/a". dash counts from the start of that part, hence last + dash.
    for (size_t dash = 0; EndsWithRenameSuffix(base.substr(last), dash);) {
        base = base.substr(0, last + dash);
    }
    std::string key = std::move(prefix);
    key += base;
    // Names that differ only in ASCII case would meet on a case-insensitive file system, so they
    // get one key. The prefix is lowered with them.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

std::string ShareKey(const SourceFile& file, bool preserveStructure) {
    // Without the structure, files of one name from different folders compete for one output, so
    // the folder is left out. The extension is dropped as well: "a.png" and "a.tif" share the key
    // "a".
    return KeyOf(preserveStructure ? file.relativeFolder + "/" : std::string(),
                 NameWithoutExtension(file.name));
}

std::vector<std::string> OutputShareKeys(const SourceFile& file, bool preserveStructure,
                                         const std::vector<OutputSpec>& outputs,
                                         const std::vector<NamePattern>& patterns,
                                         const NameFacts& known) {
    std::vector<std::string> keys;
    // Gives one key per output, in their order; patterns[i] belongs to outputs[i], so both lists
    // need the same length.
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string extension = OutputExtension(outputs[i].format);
        bool mixed = false;      // another output of this extension, and image tokens in play
        bool lastImage = false;  // a last part among them holds an image token
        for (size_t j = 0; j < outputs.size(); ++j) {
            if (OutputExtension(outputs[j].format) != extension) continue;
            if (j != i && (patterns[i].NeedsImage() || patterns[j].NeedsImage())) mixed = true;
            lastImage = lastImage || patterns[j].LastPartNeedsImage();
        }
        // One output keeps ShareKey's plain form; several keep each extension apart.
        const std::string group = outputs.size() > 1 ? extension + ":" : std::string();
        const std::string name = patterns[i].ExpandKnown(known);
        // Part of a name is unknown until the image is read, so a coarser key is used: the last
        // part without its folder or, if a last part is itself uncertain, the extension alone,
        // which joins all the files. Outputs of one extension are mixed together or not at all, so
        // their keys stay comparable.
        if (mixed) {
            keys.push_back(lastImage ? group : KeyOf(group, NameOf(name)));
            continue;
        }
        const std::string folder = preserveStructure
                                       ? JoinPath(outputs[i].folder, file.relativeFolder) + "/"
                                       : (outputs[i].folder.empty() ? "" : outputs[i].folder + "/");
        keys.push_back(KeyOf(group + folder, name));
    }
    return keys;
}

// A union-find over file indices. Links chain: files with the keys {a}, {a, b} and {b} all land in
// one group. count must be at least 1, as it divides.
std::vector<int> SharesByKeys(const std::vector<std::vector<std::string>>& keys, int count) {
    std::vector<size_t> parent(keys.size());
    std::iota(parent.begin(), parent.end(), size_t{0});
    const auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::map<std::string_view, size_t> firstHolder;
    for (size_t i = 0; i < keys.size(); ++i) {
        for (const std::string& key : keys[i]) {
            const auto [it, fresh] = firstHolder.emplace(key, i);
            if (!fresh) parent[root(i)] = root(it->second);
        }
    }
    // The smallest key stands for the group, so the share depends neither on the order of the
    // files nor on which index became the root.
    std::vector<const std::string*> smallest(keys.size(), nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string*& s = smallest[root(i)];
        for (const std::string& key : keys[i]) {
            if (s == nullptr || key < *s) s = &key;
        }
    }
    std::vector<int> shares(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string* key = smallest[root(i)];
        shares[i] =
            static_cast<int>(Fnv1a64(key ? *key : std::string()) % static_cast<uint64_t>(count)) +
            1;
    }
    return shares;
}

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // The cast keeps bytes above 0x7f from being sign-extended, which would make the hash
        // depend on whether char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

int ShareOf(const SourceFile& file, bool preserveStructure, int count) {
    // The remainder runs from 0 to count - 1 and the shares from 1: with a count of 4, a hash of
    // 10 gives share 3.
    return static_cast<int>(Fnv1a64(ShareKey(file, preserveStructure)) %
                            static_cast<uint64_t>(count)) +
           1;
}
