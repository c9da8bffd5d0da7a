#pragma once

#include <string>
#include <vector>

#include "FilterChain.h"

// A short text naming a filter's class and its exact parameter values, e.g. "Contrast(1.5,44)".
std::string DescribeFilter(const PLFilter& filter);
std::vector<std::string> DescribeChain(const FilterChain& chain);
