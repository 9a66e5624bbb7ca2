#pragma once
// The progress window for as long as the scope lives: shown at once, and closed with the normal
// cursor restored when the scope ends, also when the work throws.
#include "controls/KXThreadUnit.h"
#include "data/ProgressUnit.h"

#include <optional>

class TProgressScope final : public TProgress {
public:
    explicit TProgressScope(const QString &caption, bool canStop = false, TOptionKind kind = crCopy);
    ~TProgressScope() override;
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    void SetCaption(const QString &caption) override;
    void SetMaximum(qint64 maximum) override;
    void SetPosition(qint64 position) override;
    bool StopPressed() override;

    TKXThread &thread() { return m_thread; }

private:
    TKXThread m_thread;
    qint64 m_divisor = 1; // the bar counts in ints; larger totals are scaled down
};

// The progress window from the first report of the work on, so that work which turns out to be
// short shows nothing.
class TProgressOnDemand final : public TProgress {
public:
    explicit TProgressOnDemand(const QString &caption = {}, bool canStop = false) : m_caption(caption), m_canStop(canStop) {}

    void SetCaption(const QString &caption) override { scope().SetCaption(caption); }
    void SetMaximum(qint64 maximum) override { scope().SetMaximum(maximum); }
    void SetPosition(qint64 position) override { scope().SetPosition(position); }
    bool StopPressed() override { return m_scope && m_scope->StopPressed(); }

private:
    TProgressScope &scope();
    QString m_caption;
    bool m_canStop;
    std::optional<TProgressScope> m_scope;
};
