#pragma once

#include "ConversionSteps.h"
#include "ConverterOptions.h"
#include "RunReport.h"

class TemporaryFiles;

// Converts every file that options name: lists the source, names all outputs, then lets
// options.jobs workers (each holding one image at a time) read, filter and write the files,
// outputs going through temporary files. A file that fails is reported and the run goes on,
// unless the destination is full or read-only: then no further file is taken (see RunStop).
// Outputs and counts do not depend on the number of workers. Expects options checked by
// CheckAndPrepare. With options.shardCount > 1 only the files of share options.shardIndex
// are taken in hand; with options.dryRun the planned outputs are reported as converted files
// and nothing is read beyond recognising, or written.
RunSummary RunConversion(const ConverterOptions& options, const ConversionSteps& steps,
                         TemporaryFiles& temporaries, RunReporter& reporter);

// The number of workers when options.jobs is 0: the processors this process may run on.
int DefaultJobCount();
