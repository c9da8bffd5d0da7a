#include "ConversionRun.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "FileSystem.h"
#include "FormatNames.h"
#include "NamePattern.h"
#include "OutputPlan.h"
#include "OutputWriter.h"
#include "PLAnyBmp.h"
#include "PLColourProfile.h"
#include "PLExifDate.h"
#include "PLTextException.h"
#include "Shards.h"
#include "SourceScan.h"
#include "TemporaryFiles.h"
#include "Turnstile.h"

namespace {

// What the run knows of one input before reading it.
struct Job {
    SourceFile file;
    NameFacts facts;                     // the facts known before reading
    std::vector<PlannedOutput> outputs;  // per output; planned here unless names wait
    std::vector<bool> existing;          // --skip-existing: this output is there already
};

// What every worker shares.
struct RunContext {
    const ConverterOptions& options;
    const ConversionSteps& steps;
    TemporaryFiles& temporaries;
    const std::vector<NamePattern>& patterns;
    OutputPlanner& planner;
    Turnstile& turnstile;
    bool namesWait;    // a pattern needs the image: names are settled after reading
    bool needsDate;    // a pattern has {date}
    bool decodedSrgb;  // the reader converted the colours to sRGB already
};

FileOutcome Failure(const std::string& source, std::string reason) {
    return {FileOutcome::Kind::Failed, source, std::move(reason), false};
}

// The output's folder below DEST: its own, with the input's folder when the structure is kept.
std::string OutputFolder(const OutputSpec& output, const SourceFile& file, bool preserve) {
    return preserve ? JoinPath(output.folder, file.relativeFolder) : output.folder;
}

// How messages name an output: not at all when the run writes one unnamed output.
std::string OutputPrefix(const std::vector<OutputSpec>& outputs, size_t i) {
    const OutputSpec& output = outputs[i];
    if (!output.label.empty()) return output.label + ": ";
    if (outputs.size() == 1) return {};
    return "output " + std::to_string(i + 1) + " (" + OutputExtension(output.format) + "): ";
}

// The name of the folder holding path, also when path says it as "." or not at all.
std::string FolderNameOf(const std::string& path) {
    const std::string parent = ParentOf(path);
    std::string name = NameOf(parent);
    if (!name.empty() && name != "." && name != ".." && name != "/") return name;
    char* real = ::realpath(parent.empty() ? "." : parent.c_str(), nullptr);
    if (real == nullptr) return name;
    name = NameOf(real);
    std::free(real);
    return name == "/" ? std::string() : name;
}

std::string ReasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PLTextException& e) {
        std::string text = e.Text();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The pictures one file's outputs are written from, all made from one decoded image. Outputs
// without filters share one picture (the decoded image itself when its layout suits the
// encoders); an output with filters, or a BMP output whose colours must become sRGB, gets its
// own, and the last of those takes the decoded image rather than a copy when nothing else reads
// it. So one output costs no copy that a run of one output did not make before.
class FilePictures {
public:
    FilePictures(const RunContext& c, std::unique_ptr<PLAnyBmp> image, const ReadExtras& extras,
                 const std::vector<bool>& wanted)
        : m_Context(c),
          m_Image(std::move(image)),
          m_Extras(extras),
          m_Wanted(wanted),
          m_Own(wanted.size()) {
        const size_t count = wanted.size();
        bool plainUsers = false;
        for (size_t i = 0; i < count; ++i) {
            if (!wanted[i]) continue;
            if (NeedsOwn(i)) {
                m_LastOwn = i;
            } else {
                plainUsers = true;
            }
        }
        // Without filters the image is written as "A8R8G8B8" would be; a B, G, R[, X] layout
        // gives the same file without the copy.
        if (plainUsers) {
            if (IsEncodableLayout(m_Image->Format())) {
                m_Plain = m_Image.get();
                m_ImageShared = true;
            } else {
                m_PlainCopy = std::make_unique<PLAnyBmp>();
                m_PlainCopy->CopyFrom(*m_Image, PLPixelFormat::A8R8G8B8);
                m_Plain = m_PlainCopy.get();
            }
        }
    }

    bool NeedsOwn(size_t i) const { return m_Context.steps.HasFilters(i) || NeedsSrgb(i); }

    // The picture of output i, filtered by its script; nullptr with error when a filter failed.
    // Called once per output, in order.
    const PLBmpBase* Make(size_t i, std::string& error) {
        if (!NeedsOwn(i)) return m_Plain;
        std::unique_ptr<PLAnyBmp> own;
        const bool take = i == m_LastOwn && !m_ImageShared;
        if (NeedsSrgb(i)) {
            own = take ? std::move(m_Image) : std::make_unique<PLAnyBmp>();
            if (!take) own->CopyFrom(*m_Image);
            PLConvertToSRGB(m_Extras.metadata.icc, *own);
        } else if (take) {
            own = std::move(m_Image);
        }
        const bool filters = m_Context.steps.HasFilters(i);
        // Filters get "A8R8G8B8"; without filters the encoders take B, G, R[, X] as it lies.
        const bool convert = filters
                                 ? !((own ? *own : *m_Image).Format() == PLPixelFormat::A8R8G8B8)
                                 : !IsEncodableLayout((own ? *own : *m_Image).Format());
        if (convert || !own) {
            auto copy = std::make_unique<PLAnyBmp>();
            copy->CopyFrom(own ? *own : *m_Image, PLPixelFormat::A8R8G8B8);
            own = std::move(copy);
        }
        if (filters && !m_Context.steps.Filter(i, *own, error)) return nullptr;
        m_Own[i] = std::move(own);
        return m_Own[i].get();
    }

    void Release(size_t i) { m_Own[i].reset(); }

private:
    // A BMP holds no profile: its pixels must be sRGB, or their colours would shift.
    bool NeedsSrgb(size_t i) const {
        return m_Context.options.outputs[i].format == OutputFormat::Bmp && !m_Context.decodedSrgb &&
               !m_Extras.metadata.icc.empty();
    }

    const RunContext& m_Context;
    std::unique_ptr<PLAnyBmp> m_Image;
    const ReadExtras& m_Extras;
    const std::vector<bool>& m_Wanted;
    std::vector<std::unique_ptr<PLAnyBmp>> m_Own;
    std::unique_ptr<PLAnyBmp> m_PlainCopy;
    const PLBmpBase* m_Plain = nullptr;
    size_t m_LastOwn = SIZE_MAX;
    bool m_ImageShared = false;
};

// The date {date} gives: the photo's DateTimeOriginal, else the file's modification time in
// local time.
std::tm DateOf(const std::string& path, const PLImageMetadata& metadata) {
    if (!metadata.exif.empty()) {
        const std::string text =
            PLReadExifDateTimeOriginal(metadata.exif.data(), metadata.exif.size());
        if (const std::optional<std::tm> date = ParseExifDate(text)) return *date;
    }
    std::tm date{};
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::localtime_r(&st.st_mtime, &date);
    return date;
}

// Sums up a file's outputs: converted when every output was written (or left as it was),
// skipped when every output was there already, failed when any failed, naming those.
FileOutcome OutcomeOf(const Job& job, const std::vector<OutputSpec>& outputs,
                      const std::vector<OutputResult>& results) {
    using Kind = OutputResult::Kind;
    FileOutcome outcome{FileOutcome::Kind::Skipped, job.file.path, {}, false};
    std::string failures, existing;
    bool written = false;
    for (size_t i = 0; i < results.size(); ++i) {
        const OutputResult& r = results[i];
        switch (r.kind) {
            case Kind::Failed:
                if (!failures.empty()) failures += "; ";
                failures += OutputPrefix(outputs, i) + r.text;
                break;
            case Kind::Existing:
                existing += (existing.empty() ? "" : ", ") + r.text;
                break;
            case Kind::Written:
                if (!written) {
                    outcome.detail = r.text;
                    outcome.renamed = r.renamed;
                    written = true;
                } else {
                    outcome.moreOutputs.emplace_back(r.text, r.renamed);
                }
                break;
            case Kind::Pending:
                break;
        }
    }
    if (!failures.empty()) {
        outcome.kind = FileOutcome::Kind::Failed;
        outcome.detail = std::move(failures);
        outcome.renamed = false;
        outcome.moreOutputs.clear();
    } else if (written) {
        outcome.kind = FileOutcome::Kind::Converted;
    } else {
        outcome.detail = "output exists: " + existing;
    }
    return outcome;
}

// Names output i of a file once its picture is known; the caller holds the turnstile.
void SettleName(const RunContext& c, Job& job, size_t i, const PLBmpBase& picture) {
    NameFacts facts = job.facts;
    facts.width = picture.Width();
    facts.height = picture.Height();
    const OutputSpec& output = c.options.outputs[i];
    job.outputs[i] = c.planner.Plan(OutputFolder(output, job.file, c.options.preserveStructure),
                                    c.patterns[i].Expand(facts), OutputExtension(output.format));
}

FileOutcome ConvertOne(size_t turn, Job& job, const RunContext& c, int& writeError) {
    const std::vector<OutputSpec>& outputs = c.options.outputs;
    const size_t count = outputs.size();
    std::vector<OutputResult> results(count);
    std::vector<bool> wanted(count);
    for (size_t i = 0; i < count; ++i) wanted[i] = !c.namesWait ? !job.existing[i] : true;

    std::string warning;
    const auto warned = [&](FileOutcome outcome) {
        PLJoinWarning(outcome.warning, warning);
        return outcome;
    };
    auto image = std::make_unique<PLAnyBmp>();
    ReadExtras extras;
    std::optional<FileOutcome> unread;
    bool turnTaken = false;
    const auto passTurn = [&](auto&& settle) {
        if (c.namesWait && !turnTaken) {
            turnTaken = true;
            c.turnstile.Pass(turn, settle);
        }
    };
    try {
        warning = c.steps.Decode(job.file.path, *image, extras);
    } catch (const PLTextException& e) {
        if (e.Code() == PL_ERR_UNKNOWN_FILE_TYPE) {
            unread = FileOutcome{FileOutcome::Kind::Skipped, job.file.path, "not an image", false};
        } else {
            unread = Failure(job.file.path, ReasonOf(std::current_exception()));
        }
    } catch (...) {
        unread = Failure(job.file.path, ReasonOf(std::current_exception()));
    }
    if (unread) {
        passTurn([] {});  // names after this file must not wait for it
        return warned(std::move(*unread));
    }
    if (c.needsDate) job.facts.date = DateOf(job.file.path, extras.metadata);

    const bool withAlpha = image->Format().ChannelMask(PLPixelFormat::A) != 0;
    std::optional<FilePictures> pictures;
    std::vector<const PLBmpBase*> made(count, nullptr);
    // Writes output i from its picture; the metadata is fitted to it, the last output taking
    // the file's own.
    const auto write = [&](size_t i) {
        const OutputSpec& output = outputs[i];
        const std::string prefix = OutputPrefix(outputs, i);
        const auto encoder = MakeEncoder(output, withAlpha);
        PLImageMetadata metadata;
        if (output.format != OutputFormat::Bmp) {  // BMP carries no metadata
            // One output takes the file's own blocks; several fit a copy each.
            metadata = count == 1 ? std::move(extras.metadata) : extras.metadata;
            PLPictureChange change;
            change.turned = extras.turned;
            change.changed = extras.turned || c.steps.HasFilters(i);
            change.width = made[i]->Width();
            change.height = made[i]->Height();
            change.strip = c.options.strip;
            const std::string fitted = PLFitMetadataToPicture(metadata, change);
            if (!fitted.empty()) PLJoinWarning(warning, prefix + fitted);
            encoder->SetMetadata(&metadata);
        }
        results[i] =
            WriteOutput(job.outputs[i], *made[i], *encoder, c.options.skipExisting, c.temporaries, writeError);
        if (!encoder->Warning().empty()) PLJoinWarning(warning, prefix + encoder->Warning());
    };
    // Makes (and, when names are planned already, writes) every output in turn; a failure
    // of one output leaves the others to go on.
    const auto guarded = [&](size_t i, auto&& step) {
        try {
            step();
        } catch (...) {
            results[i] = {OutputResult::Kind::Failed, ReasonOf(std::current_exception())};
            made[i] = nullptr;
            if (pictures) pictures->Release(i);
        }
    };
    try {
        pictures.emplace(c, std::move(image), extras, wanted);
    } catch (...) {
        passTurn([] {});
        return warned(Failure(job.file.path, ReasonOf(std::current_exception())));
    }
    for (size_t i = 0; i < count; ++i) {
        if (!wanted[i]) {
            results[i] = {OutputResult::Kind::Existing, job.outputs[i].path};
            continue;
        }
        guarded(i, [&] {
            std::string error;
            made[i] = pictures->Make(i, error);
            if (made[i] == nullptr) results[i] = {OutputResult::Kind::Failed, error};
        });
        if (c.namesWait || made[i] == nullptr) continue;
        if (!c.options.dryRun) guarded(i, [&] { write(i); });
        pictures->Release(i);
        made[i] = nullptr;
    }
    if (c.namesWait) {
        // Names in conversion order: an output that failed takes none.
        std::exception_ptr settleError;
        passTurn([&] {
            for (size_t i = 0; i < count; ++i) {
                if (made[i] == nullptr) continue;
                try {
                    SettleName(c, job, i, *made[i]);
                } catch (...) {
                    results[i] = {OutputResult::Kind::Failed, ReasonOf(std::current_exception())};
                    made[i] = nullptr;
                }
            }
        });
        for (size_t i = 0; i < count; ++i) {
            if (made[i] == nullptr) continue;
            struct stat st{};
            if (c.options.skipExisting && ::stat(job.outputs[i].path.c_str(), &st) == 0) {
                results[i] = {OutputResult::Kind::Existing, job.outputs[i].path};
            } else if (c.options.dryRun) {
                results[i] = {OutputResult::Kind::Written, job.outputs[i].path,
                              job.outputs[i].renamed};
            } else {
                guarded(i, [&] { write(i); });
            }
            pictures->Release(i);
            made[i] = nullptr;
        }
    } else if (c.options.dryRun) {
        for (size_t i = 0; i < count; ++i) {
            if (results[i].kind == OutputResult::Kind::Pending) {
                results[i] = {OutputResult::Kind::Written, job.outputs[i].path,
                              job.outputs[i].renamed};
            }
        }
    }
    return warned(OutcomeOf(job, outputs, results));
}

}  // namespace

bool DecodedAsSrgb(const ConverterOptions& options) {
    if (options.toSrgb) return true;
    for (const OutputSpec& output : options.outputs) {
        if (output.format != OutputFormat::Bmp) return false;
    }
    return !options.outputs.empty();
}

int DefaultJobCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

RunSummary RunConversion(const ConverterOptions& options, const ConversionSteps& steps,
                         TemporaryFiles& temporaries, RunReporter& reporter) {
    const auto start = std::chrono::steady_clock::now();
    const SourceScan scan = ScanSource(options.source, options.destination);
    std::vector<std::string> problems = scan.problems;
    const std::vector<std::string> extensions = options.inputFormat.empty()
                                                    ? std::vector<std::string>{}
                                                    : InputExtensionsFor(options.inputFormat);
    const std::vector<OutputSpec>& outputs = options.outputs;

    std::vector<NamePattern> patterns;
    bool namesWait = false, needsDate = false, needsNumber = false;
    for (const OutputSpec& output : outputs) {
        std::string error;
        std::optional<NamePattern> pattern = NamePattern::Parse(output.namePattern, error);
        if (!pattern)
            throw std::invalid_argument("name pattern '" + output.namePattern + "': " + error);
        namesWait = namesWait || pattern->NeedsImage();
        needsDate = needsDate || pattern->NeedsDate();
        needsNumber = needsNumber || pattern->NeedsNumber();
        patterns.push_back(std::move(*pattern));
    }

    // Every listed file, in conversion order, with what is known of it before reading. {n}
    // numbers the files that may be images among all listed ones, so that a share numbers its
    // files as one run does; recognising a file reads only its first bytes.
    std::vector<const SourceFile*> listed;
    for (const SourceFile& file : scan.files) {
        if (!extensions.empty() && !HasExtensionIn(file.name, extensions)) continue;
        listed.push_back(&file);
    }
    std::vector<std::optional<ConversionSteps::Kind>> kinds(listed.size());
    std::vector<NameFacts> facts(listed.size());
    size_t number = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (needsNumber) {
            kinds[i] = steps.Recognise(listed[i]->path);
            if (*kinds[i] != ConversionSteps::Kind::NotImage) facts[i].number = ++number;
        }
        facts[i].name = NameWithoutExtension(listed[i]->name);
        facts[i].folder = FolderNameOf(listed[i]->path);
    }

    OutputPlanner planner(options.destination, scan.identities);
    std::vector<std::vector<std::string>> shareKeys;
    for (size_t i = 0; i < listed.size(); ++i) {
        const SourceFile& file = *listed[i];
        // Folders are reserved for the whole run, so a share names its files as one run does.
        for (size_t o = 0; o < outputs.size(); ++o) {
            planner.ReserveFolder(
                JoinPath(OutputFolder(outputs[o], file, options.preserveStructure),
                         patterns[o].KnownFolders(facts[i])));
        }
        if (options.shardCount > 1) {
            shareKeys.push_back(
                OutputShareKeys(file, options.preserveStructure, outputs, patterns, facts[i]));
        }
    }
    std::vector<size_t> inputs;  // indexes into listed
    const std::vector<int> shares =
        options.shardCount > 1 ? SharesByKeys(shareKeys, options.shardCount) : std::vector<int>();
    for (size_t i = 0; i < listed.size(); ++i) {
        if (options.shardCount > 1 && shares[i] != options.shardIndex) continue;
        inputs.push_back(i);
    }

    // Everything that does not need the image is settled here, in conversion order.
    std::vector<FileOutcome> outcomes(inputs.size());
    std::vector<size_t> pending;
    std::vector<bool> isPending(inputs.size(), false);
    std::vector<Job> jobs(inputs.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        const size_t i = inputs[k];
        const SourceFile& file = *listed[i];
        const ConversionSteps::Kind kind = kinds[i] ? *kinds[i] : steps.Recognise(file.path);
        if (kind == ConversionSteps::Kind::NotImage) {
            outcomes[k] = {FileOutcome::Kind::Skipped, file.path, "not an image", false};
            continue;
        }
        Job& job = jobs[k];
        job.file = file;
        job.facts = facts[i];
        job.outputs.resize(outputs.size());
        job.existing.assign(outputs.size(), false);
        if (!namesWait) {
            std::vector<OutputResult> planned(outputs.size());
            bool allExist = true;
            for (size_t o = 0; o < outputs.size(); ++o) {
                job.outputs[o] =
                    planner.Plan(OutputFolder(outputs[o], file, options.preserveStructure),
                                 patterns[o].Expand(job.facts), OutputExtension(outputs[o].format));
                struct stat st{};
                job.existing[o] =
                    options.skipExisting && ::stat(job.outputs[o].path.c_str(), &st) == 0;
                allExist = allExist && job.existing[o];
                planned[o] = {
                    job.existing[o] ? OutputResult::Kind::Existing : OutputResult::Kind::Written,
                    job.outputs[o].path, job.outputs[o].renamed};
            }
            if (allExist || options.dryRun) {
                // The plan stands for the conversion: reported in order, nothing read or written.
                outcomes[k] = OutcomeOf(job, outputs, planned);
                continue;
            }
        }
        pending.push_back(k);
        isPending[k] = true;
    }

    Turnstile turnstile;
    const RunContext context{options,   steps,     temporaries,
                             patterns,  planner,   turnstile,
                             namesWait, needsDate, DecodedAsSrgb(options)};
    const size_t total = inputs.size();
    reporter.Started(total);
    for (const std::string& problem : problems) reporter.Problem("cannot read " + problem);
    // Finished files are counted and told under one lock, so their numbers come in order.
    std::mutex doneMutex;
    size_t done = 0;
    auto finished = [&](const FileOutcome& outcome) {
        std::lock_guard lock(doneMutex);
        reporter.FileDone(outcome, ++done, total);
    };
    // A dry run lists its plan in conversion order; when names wait for the image, files
    // finish in any order, so they are listed once all are named.
    const bool reportAtEnd = options.dryRun && namesWait;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!isPending[i] && !reportAtEnd) finished(outcomes[i]);
    }

    // A destination that is full or read-only fails every further file after its whole
    // decoding and encoding: the first such error stops the taking of files, the files in
    // hand finish, and the rest are failed without being read.
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    RunStop stop = RunStop::None;
    int stopError = 0;
    auto work = [&] {
        for (size_t k; !stopping.load() && (k = next++) < pending.size();) {
            const size_t i = pending[k];
            int writeError = 0;
            outcomes[i] = ConvertOne(k, jobs[i], context, writeError);
            if (const RunStop s = StopForWriteError(writeError); s != RunStop::None) {
                std::lock_guard lock(stopMutex);
                if (stop == RunStop::None) {
                    stop = s;
                    stopError = writeError;
                }
                stopping = true;
            }
            if (!reportAtEnd) finished(outcomes[i]);
        }
    };
    const int jobCount = options.jobs > 0 ? options.jobs : DefaultJobCount();
    const size_t workers = std::min<size_t>(static_cast<size_t>(jobCount), pending.size());
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    if (workers > 0) work();
    for (std::thread& t : threads) t.join();

    if (reportAtEnd) {
        for (const FileOutcome& outcome : outcomes) finished(outcome);
    }
    RunSummary summary;
    if (stop != RunStop::None) {
        const size_t taken = std::min(next.load(), pending.size());
        summary.stop = stop;
        summary.stopError = SystemErrorText(stopError);
        reporter.Stopped(stop, summary.stopError, pending.size() - taken);
        const std::string reason =
            "not converted: " + StopText(stop) + " (" + summary.stopError + ")";
        for (size_t k = taken; k < pending.size(); ++k) {
            const size_t i = pending[k];
            outcomes[i] = Failure(jobs[i].file.path, reason);
            outcomes[i].notTaken = true;
            finished(outcomes[i]);
        }
    }
    for (const FileOutcome& o : outcomes) {
        switch (o.kind) {
            case FileOutcome::Kind::Converted: ++summary.converted; break;
            case FileOutcome::Kind::Skipped: ++summary.skipped; break;
            case FileOutcome::Kind::Failed: ++summary.failed; break;
        }
        if (o.kind != FileOutcome::Kind::Converted) continue;
        if (o.renamed) summary.renamed.emplace_back(o.source, o.detail);
        for (const auto& [path, renamed] : o.moreOutputs) {
            if (renamed) summary.renamed.emplace_back(o.source, path);
        }
    }
    // A folder that could not be read is a failure of the run: its files were not converted.
    summary.failed += problems.size();
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reporter.Finished(summary);
    return summary;
}
