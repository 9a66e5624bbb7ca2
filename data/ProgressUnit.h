#pragma once
// What long work tells the person waiting, and how it learns that "停止" was pressed. Logic takes
// a TProgress &; windows pass a TProgressScope (the progress window), batch work and tests pass
// NoProgress().
#include <QString>
#include <QtGlobal>

class TProgress {
public:
    virtual ~TProgress() = default;
    // The progress window's title.
    virtual void SetCaption(const QString &caption) = 0;
    // Also resets the position to 0. 64-bit, so byte counts of large files fit.
    virtual void SetMaximum(qint64 maximum) = 0;
    virtual void SetPosition(qint64 position) = 0;
    // Keeps the screen painted; true once the person asked to stop.
    virtual bool StopPressed() = 0;
};

// Reports nowhere and never stops.
TProgress &NoProgress();
