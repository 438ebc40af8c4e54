/*
 * Stores the callable by move; each process call invokes it on the sample.
 */
#include "Wrap.h"

#include <utility>

Wrap::Wrap (std::function<float (float)> function) : fn (std::move (function)) {}
