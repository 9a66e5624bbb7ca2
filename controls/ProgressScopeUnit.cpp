/*
 * Adapts the TProgress interface to a TKXThread window with one bar, opened in the TProgressScope
 * constructor and closed in its destructor. TProgressOnDemand creates that scope only on its first
 * setter call.
 */
#include "controls/ProgressScopeUnit.h"

#include <QProgressBar>
#include <limits>

TProgressScope::TProgressScope(const QString &caption, bool canStop, TOptionKind kind)
{
    m_thread.Caption = caption;
    m_thread.ProgressBar1 = true;
    m_thread.ShowStopButton = canStop;
    m_thread.Kind = kind;
    m_thread.Start();
}

TProgressScope::~TProgressScope() { m_thread.Stop(); }

void TProgressScope::SetCaption(const QString &caption)
{
    m_thread.Caption = caption;
    if (m_thread.form())
        m_thread.form()->setWindowTitle(caption);
}

void TProgressScope::SetMaximum(qint64 maximum)
{
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    maximum = qMax<qint64>(maximum, 0);
    // Example: a maximum of 5,000,000,000 gives divisor 3 and a bar maximum of 1,666,666,666;
    // positions are divided the same way, and negatives count as 0.
    m_divisor = maximum > kIntMax ? maximum / kIntMax + 1 : 1;
    m_thread.SetProgressMax(int(maximum / m_divisor));
}

void TProgressScope::SetPosition(qint64 position) { m_thread.SetProgress(int(qMax<qint64>(position, 0) / m_divisor)); }

bool TProgressScope::StopPressed() { return m_thread.StopPressed(); }

TProgressScope &TProgressOnDemand::scope()
{
    if (!m_scope)
        m_scope.emplace(m_caption, m_canStop);
    return *m_scope;
}
