#pragma once
// The chunks of a backup between reading and writing: packed by the writer's threads, unpacked
// by the reader's. The caller adds chunks in the order of the file and takes them in that order
// once their work is done; workers do the work of any chunk added, oldest first, and the caller
// does one itself when it would otherwise wait (with one thread it does them all). A worker the
// machine keeps waiting holds up one chunk while the others go on.
#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TChunkJob {
    int kind = 0; // the caller's
    int file = -1;
    QByteArray input;
    QByteArray output;
    qint32 result = 0; // what the work gave back
    int error = 0;
};

class TChunkPipeline {
public:
    // Makes output of input and returns the result; thread is 0 for the caller, 1 … threads - 1
    // for the workers, so that each thread may keep state of its own.
    using TWork = std::function<qint32(const QByteArray &input, QByteArray &output, int thread)>;
    // Chunks added ahead of the one taken.
    static constexpr size_t kWindow = 256;

    TChunkPipeline(int threads, TWork work);
    ~TChunkPipeline();
    TChunkPipeline(const TChunkPipeline &) = delete;
    TChunkPipeline &operator=(const TChunkPipeline &) = delete;

    bool full() const { return m_jobs.size() >= kWindow; }
    bool empty() const { return m_jobs.empty(); }
    // A job with work gets result and output from the work; one without is taken as it is.
    void push(TChunkJob job, bool work);
    // The oldest job, once its work is done.
    TChunkJob &front();
    void pop();

private:
    enum class TState { Done, Waiting, Working };
    struct TSlot {
        TChunkJob job;
        TState state;
    };

    void run(int thread);
    bool workOne(std::unique_lock<std::mutex> &lock, int thread);

    TWork m_work;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a job to work on, or the end
    std::condition_variable m_done; // a job was done
    std::deque<TSlot> m_jobs;
    size_t m_next = 0; // no job before this one waits for its work
    int m_sleeping = 0; // workers waiting for a job
    bool m_callerWaits = false;
    bool m_quit = false;
};
