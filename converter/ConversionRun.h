#pragma once

#include "ConversionSteps.h"
#include "ConverterOptions.h"
#include "RunReport.h"

class TemporaryFiles;

// Converts every file that options name: lists the source, names all outputs, then lets
// options.jobs workers (each holding one image at a time) read, filter and write the files,
// outputs going through temporary files. Each file is read once and written once for every
// entry of options.outputs (never empty), each output filtered by its own script from the one
// decoded picture; a file counts as converted when all its outputs were written and as failed
// when any failed. Names whose pattern needs the image ({date}, {w}, {h}) are settled after
// reading, still strictly in conversion order. A file that fails is reported and the run goes on,
// unless the destination is full or read-only: then no further file is taken (see RunStop).
// Outputs and counts do not depend on the number of workers. Expects options checked by
// CheckAndPrepare. With options.shardCount > 1 only the files of share options.shardIndex
// are taken in hand; with options.dryRun the planned outputs are reported as converted files
// and nothing is written, nor read beyond recognising unless a name needs the image. Throws
// std::invalid_argument for an output's name pattern that CheckAndPrepare would refuse.
RunSummary RunConversion(const ConverterOptions& options, const ConversionSteps& steps,
                         TemporaryFiles& temporaries, RunReporter& reporter);

// True when the reader is to give sRGB pixels: --to-srgb, or every output is BMP (which holds
// no profile). Otherwise BMP outputs convert their own copy.
bool DecodedAsSrgb(const ConverterOptions& options);

// The number of workers when options.jobs is 0: the processors this process may run on.
int DefaultJobCount();
