#pragma once

#include <memory>
#include <vector>

#include "PLFilter.h"

// The filters of a script in the order of its commands. The chain owns them.
using FilterChain = std::vector<std::unique_ptr<PLFilter>>;
