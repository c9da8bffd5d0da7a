#pragma once

// Told how far a read has come, from 0.0 (started) to 1.0 (the bitmap holds the whole image).
class PLIProgressNotification {
public:
    virtual ~PLIProgressNotification() = default;
    virtual void OnProgress(double part) = 0;
};
