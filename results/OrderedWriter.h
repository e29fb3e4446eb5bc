// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread of its own that runs what it is given one task after another, in
// the order given: the journal's writes and syncs, so that a slow disk never
// holds up the window, and a later answer never reaches the disk before an
// earlier one. The thread starts with the first task and ends with the writer,
// after every task given.
class OrderedWriter
{
public:
    OrderedWriter() = default;
    ~OrderedWriter();

    OrderedWriter(const OrderedWriter &) = delete;
    OrderedWriter &operator=(const OrderedWriter &) = delete;

    void post(std::function<void()> task);
    // Returns once every task posted so far has run. What the tasks changed
    // may be read from here on, until the next post.
    void waitUntilDone();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake; // a task, or the end
    std::condition_variable m_idle; // the queue ran dry
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false; // a task taken from the queue is running
    bool m_ending = false;
    std::thread m_thread;
};
