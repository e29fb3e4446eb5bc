// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OrderedWriter.h"

// Runs posted tasks one by one on a single thread, with one mutex guarding the queue and both
// flags. post() queues and wakes, run() takes from the front, and waitUntilDone() waits for an
// empty queue with nothing running. The destructor sets the ending flag, then joins once the queue
// is drained.
OrderedWriter::~OrderedWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void OrderedWriter::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_thread.joinable())
            m_thread = std::thread(&OrderedWriter::run, this);
    }
    m_wake.notify_one();
}

void OrderedWriter::waitUntilDone()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void OrderedWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_ending; });
        // The end comes only after the last task: none is dropped.
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // Unlocked while the task runs, so post() never waits for a slow one.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}
