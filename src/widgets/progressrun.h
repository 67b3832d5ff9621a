#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

// Runs work on a thread of its own while a window-modal progress dialog (object name
// "dlgProgress") says what is happening. Cancel or Esc sets the flag the work watches; the
// dialog then says it is stopping and stays until the work has ended. Returns after the work;
// meanwhile the program keeps repainting and answering. The work must touch no window and no
// database of this thread. A flag given is the one Cancel sets (it is cleared first).
void RunWithProgress(
    QWidget* parent, const QString& text,
    const std::function<void(const std::shared_ptr<std::atomic<bool>>& cancel)>& work,
    std::shared_ptr<std::atomic<bool>> cancel = {});
