#pragma once

// One-sample-in, one-sample-out block of the reverb. The blocks live by value inside their owners; the protected
// destructor keeps anyone from deleting one through this base.
class Processor
{
public:
    virtual float process (float x) = 0;

protected:
    Processor() = default;
    Processor (const Processor&) = default;
    Processor& operator= (const Processor&) = default;
    ~Processor() = default;
};
