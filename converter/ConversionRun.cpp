#include "ConversionRun.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "FileSystem.h"
#include "FormatNames.h"
#include "OutputPlan.h"
#include "PLAnyBmp.h"
#include "PLBmpEncoder.h"
#include "PLFileSink.h"
#include "PLHEIFEncoder.h"
#include "PLJPEGEncoder.h"
#include "PLJXLEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "PLWEBPEncoder.h"
#include "PLTextException.h"
#include "Shards.h"
#include "SourceScan.h"
#include "TemporaryFiles.h"

namespace {

struct Job {
    SourceFile file;
    PlannedOutput output;
};

std::unique_ptr<PLPicEncoder> MakeEncoder(const ConverterOptions& options, bool withAlpha) {
    const int quality = options.quality;
    switch (options.format) {
        case OutputFormat::Bmp: return std::make_unique<PLBmpEncoder>();
        case OutputFormat::Png: return std::make_unique<PLPNGEncoder>(withAlpha);
        case OutputFormat::Jpeg: return std::make_unique<PLJPEGEncoder>(quality);
        case OutputFormat::Tiff: return std::make_unique<PLTIFFEncoder>(withAlpha);
        case OutputFormat::WebP:
            return std::make_unique<PLWEBPEncoder>(quality, options.lossless, withAlpha);
        case OutputFormat::Avif:
            return std::make_unique<PLHEIFEncoder>(PLHEIFEncoder::Codec::Av1, quality,
                                                   options.lossless, withAlpha);
        case OutputFormat::Heic:
            return std::make_unique<PLHEIFEncoder>(PLHEIFEncoder::Codec::Hevc, quality,
                                                   options.lossless, withAlpha);
        case OutputFormat::Jxl:
            return std::make_unique<PLJXLEncoder>(quality, options.lossless, withAlpha);
    }
    return nullptr;
}

// Bytes B, G, R, perhaps followed by alpha or padding: what the encoders take as it lies, so
// the common readers' results are written without a converted copy.
bool IsEncodableLayout(const PLPixelFormat& f) {
    return (f.BitsPerPixel() == 32 || f.BitsPerPixel() == 24) &&
           f.ChannelMask(PLPixelFormat::B) == 0xFF && f.ChannelMask(PLPixelFormat::G) == 0xFF00 &&
           f.ChannelMask(PLPixelFormat::R) == 0xFF0000;
}

FileOutcome Failure(const std::string& source, std::string reason) {
    return {FileOutcome::Kind::Failed, source, std::move(reason), false};
}

// Writes the image through a temporary file in the output's folder. writeError gets the errno
// when the destination refused the output (creating, writing, closing or renaming).
FileOutcome WriteOutput(const Job& job, const PLBmpBase& image, const PLPicEncoder& encoder,
                        const ConverterOptions& options, TemporaryFiles& temporaries,
                        int& writeError) {
    const std::string& target = job.output.path;
    if (const int err = MakeFolders(ParentOf(target)); err != 0) {
        writeError = err;
        return Failure(job.file.path,
                       "cannot create folder " + ParentOf(target) + ": " + SystemErrorText(err));
    }
    std::string temporary;
    const int fd = temporaries.Create(ParentOf(target), temporary);
    if (fd < 0) {
        writeError = errno;
        return Failure(job.file.path,
                       "cannot write in " + ParentOf(target) + ": " + SystemErrorText(writeError));
    }
    std::string error;
    try {
        PLFileSink sink(fd);
        try {
            encoder.Encode(image, sink);
        } catch (...) {
            writeError = sink.Error();
            throw;
        }
    } catch (const PLTextException& e) {
        error = e.Text();
    } catch (const std::bad_alloc&) {
        error = "out of memory while writing";
    }
    if (::close(fd) != 0 && error.empty()) {
        writeError = errno;
        error = "Writing failed: " + SystemErrorText(writeError);
    }
    if (!error.empty()) {
        temporaries.Discard(temporary);
        return Failure(job.file.path, error);
    }
    const int err = temporaries.Publish(temporary, target, !options.skipExisting);
    if (err == EEXIST && options.skipExisting) {
        return {FileOutcome::Kind::Skipped, job.file.path, "output exists: " + target, false};
    }
    if (err != 0) {
        writeError = err;
        return Failure(job.file.path, "cannot create " + target + ": " + SystemErrorText(err));
    }
    return {FileOutcome::Kind::Converted, job.file.path, target, job.output.renamed};
}

FileOutcome ConvertOne(const Job& job, const ConversionSteps& steps,
                       const ConverterOptions& options, TemporaryFiles& temporaries,
                       int& writeError) {
    try {
        auto image = std::make_unique<PLAnyBmp>();
        ReadExtras extras;
        std::string warning = steps.Decode(job.file.path, *image, extras);
        const auto warned = [&](FileOutcome outcome) {
            outcome.warning = std::move(warning);
            return outcome;
        };
        const bool withAlpha = image->Format().ChannelMask(PLPixelFormat::A) != 0;
        // Filters get "A8R8G8B8". Without filters the image is written as "A8R8G8B8" would be;
        // a B, G, R[, X] layout gives the same file without the copy.
        if (steps.HasFilters() ? !(image->Format() == PLPixelFormat::A8R8G8B8)
                               : !IsEncodableLayout(image->Format())) {
            auto copy = std::make_unique<PLAnyBmp>();
            copy->CopyFrom(*image, PLPixelFormat::A8R8G8B8);
            image = std::move(copy);
        }
        if (steps.HasFilters()) {
            std::string error;
            if (!steps.Filter(*image, error)) return warned(Failure(job.file.path, error));
        }
        const auto encoder = MakeEncoder(options, withAlpha);
        if (options.format != OutputFormat::Bmp) {  // BMP carries no metadata
            PLPictureChange change;
            change.turned = extras.turned;
            change.changed = extras.turned || steps.HasFilters();
            change.width = image->Width();
            change.height = image->Height();
            change.strip = options.strip;
            PLJoinWarning(warning, PLFitMetadataToPicture(extras.metadata, change));
            encoder->SetMetadata(&extras.metadata);
        }
        FileOutcome outcome = WriteOutput(job, *image, *encoder, options, temporaries, writeError);
        PLJoinWarning(warning, encoder->Warning());
        return warned(std::move(outcome));
    } catch (const PLTextException& e) {
        if (e.Code() == PL_ERR_UNKNOWN_FILE_TYPE) {
            return {FileOutcome::Kind::Skipped, job.file.path, "not an image", false};
        }
        std::string text = e.Text();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return Failure(job.file.path, text);
    } catch (const std::bad_alloc&) {
        return Failure(job.file.path, "out of memory");
    } catch (const std::exception& e) {
        return Failure(job.file.path, e.what());
    }
}

}  // namespace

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
    const std::vector<std::string> extensions =
        options.inputFormat.empty() ? std::vector<std::string>{} : InputExtensionsFor(options.inputFormat);

    OutputPlanner planner(options.destination, options.format, options.preserveStructure,
                          scan.identities);
    std::vector<const SourceFile*> inputs;
    for (const SourceFile& file : scan.files) {
        if (!extensions.empty() && !HasExtensionIn(file.name, extensions)) continue;
        // Folders are reserved for the whole run, so a share names its files as one run does.
        planner.ReserveFolderOf(file);
        if (options.shardCount > 1 &&
            ShareOf(file, options.preserveStructure, options.shardCount) != options.shardIndex) {
            continue;
        }
        inputs.push_back(&file);
    }

    // Everything that does not need the image is settled here, in traversal order.
    std::vector<FileOutcome> outcomes(inputs.size());
    std::vector<size_t> pending;
    std::vector<bool> isPending(inputs.size(), false);
    std::vector<Job> jobs(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const SourceFile& file = *inputs[i];
        if (steps.Recognise(file.path) == ConversionSteps::Kind::NotImage) {
            outcomes[i] = {FileOutcome::Kind::Skipped, file.path, "not an image", false};
            continue;
        }
        jobs[i] = {file, planner.Plan(file)};
        struct stat st{};
        if (options.skipExisting && ::stat(jobs[i].output.path.c_str(), &st) == 0) {
            outcomes[i] = {FileOutcome::Kind::Skipped, file.path, "output exists: " + jobs[i].output.path, false};
            continue;
        }
        if (options.dryRun) {
            // The plan stands for the conversion: reported in order, nothing read or written.
            outcomes[i] = {FileOutcome::Kind::Converted, file.path, jobs[i].output.path,
                           jobs[i].output.renamed};
            continue;
        }
        pending.push_back(i);
        isPending[i] = true;
    }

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
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!isPending[i]) finished(outcomes[i]);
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
            outcomes[i] = ConvertOne(jobs[i], steps, options, temporaries, writeError);
            if (const RunStop s = StopForWriteError(writeError); s != RunStop::None) {
                std::lock_guard lock(stopMutex);
                if (stop == RunStop::None) {
                    stop = s;
                    stopError = writeError;
                }
                stopping = true;
            }
            finished(outcomes[i]);
        }
    };
    const int jobCount = options.jobs > 0 ? options.jobs : DefaultJobCount();
    const size_t workers = std::min<size_t>(static_cast<size_t>(jobCount), pending.size());
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    if (workers > 0) work();
    for (std::thread& t : threads) t.join();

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
        if (o.kind == FileOutcome::Kind::Converted && o.renamed) summary.renamed.emplace_back(o.source, o.detail);
    }
    // A folder that could not be read is a failure of the run: its files were not converted.
    summary.failed += problems.size();
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reporter.Finished(summary);
    return summary;
}
