// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/FileSystemHook.h"

#include <atomic>

namespace FileSystem {

namespace {

    // Asked before every step, on any thread: no lock between a step and
    // hearing that nothing is installed.
    std::atomic<StepHook *> installed = nullptr;

} // namespace

void setStepHook(StepHook *hook)
{
    installed.store(hook, std::memory_order_release);
}

int hookedError(Step step, const QString &path)
{
    StepHook *hook = installed.load(std::memory_order_acquire);
    return hook ? hook->errorFor(step, path) : 0;
}

} // namespace FileSystem
