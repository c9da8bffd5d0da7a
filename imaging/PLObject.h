#pragma once

// Root of the imaging class family: a virtual destructor and a consistency hook.
class PLObject {
public:
    PLObject() = default;
    PLObject(const PLObject&) = default;
    PLObject& operator=(const PLObject&) = default;
    virtual ~PLObject() = default;

    // Consistency hook; the base checks nothing.
    virtual void AssertValid() const {}
};
