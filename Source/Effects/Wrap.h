#pragma once

#include "Processor.h"

#include <functional>

// Turns any callable into a processor.
class Wrap final : public Processor
{
public:
    explicit Wrap (std::function<float (float)> function);

    float process (float x) override { return fn (x); }

private:
    std::function<float (float)> fn;
};
