/*
 * Runs the work on a worker thread while a local event loop keeps this thread answering, and
 * shares one atomic flag between the dialog and the work.
 */
#include "progressrun.h"

#include "base/langtext.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

void RunWithProgress(
    QWidget* parent, const QString& text,
    const std::function<void(const std::shared_ptr<std::atomic<bool>>& cancel)>& work,
    std::shared_ptr<std::atomic<bool>> cancel)
{
    if (!cancel)
        cancel = std::make_shared<std::atomic<bool>>(false);
    cancel->store(false);
    QProgressDialog dialog(text, PickLangText(u"Отменить|Скасувати"), 0, 0, parent);
    dialog.setObjectName(u"dlgProgress"_s);
    dialog.setWindowTitle(PickLangText(u"Подождите|Зачекайте"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QEventLoop loop;
    QThread* worker = QThread::create([work, cancel] { work(cancel); });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, cancel] {
        cancel->store(true);
        // Stays up, so that nothing else starts before the work has stopped.
        dialog.setLabelText(PickLangText(u"Остановка…|Зупинка…"));
        // Cancelling hides a QProgressDialog, so it has to be shown again.
        dialog.show();
    });
    worker->start();
    dialog.show();
    // A finish after this test still ends the loop, as quit is queued to this thread.
    if (!worker->isFinished())
        loop.exec();
    // The finished signal comes slightly before the thread ends, and deleting a running QThread
    // aborts the program.
    worker->wait();
    delete worker;
}
