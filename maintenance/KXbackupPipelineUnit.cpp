#include "maintenance/KXbackupPipelineUnit.h"

TChunkPipeline::TChunkPipeline(int threads, TWork work) : m_work(std::move(work))
{
    for (int i = 1; i < threads; ++i)
        m_workers.emplace_back([this, i] { run(i); });
}

TChunkPipeline::~TChunkPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
}

void TChunkPipeline::push(TChunkJob job, bool work)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(job), work ? TState::Waiting : TState::Done});
        wake = work && m_sleeping > 0;
    }
    // Waking a thread costs a call into the system: only one that sleeps is woken.
    if (wake)
        m_wake.notify_one();
}

TChunkJob &TChunkPipeline::front()
{
    std::unique_lock lock(m_mutex);
    while (m_jobs.front().state != TState::Done) {
        if (!workOne(lock, 0)) {
            m_callerWaits = true;
            m_done.wait(lock);
            m_callerWaits = false;
        }
    }
    return m_jobs.front().job;
}

void TChunkPipeline::pop()
{
    std::lock_guard lock(m_mutex);
    m_jobs.pop_front();
    if (m_next > 0)
        --m_next;
}

void TChunkPipeline::run(int thread)
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!workOne(lock, thread)) {
            ++m_sleeping;
            m_wake.wait(lock);
            --m_sleeping;
        }
    }
}

// Does the work of the oldest job nobody has taken; false when there is none.
bool TChunkPipeline::workOne(std::unique_lock<std::mutex> &lock, int thread)
{
    while (m_next < m_jobs.size() && m_jobs[m_next].state != TState::Waiting)
        ++m_next;
    if (m_next >= m_jobs.size())
        return false;
    // Elements of a deque stay where they are while others are added or taken at its ends.
    TSlot &slot = m_jobs[m_next++];
    slot.state = TState::Working;
    lock.unlock();
    QByteArray output;
    const qint32 result = m_work(slot.job.input, output, thread);
    lock.lock();
    slot.job.output = std::move(output);
    slot.job.result = result;
    slot.state = TState::Done;
    if (m_callerWaits)
        m_done.notify_one();
    return true;
}
