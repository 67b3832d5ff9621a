#pragma once

#include "frametestenv.h"
#include "storage/dbdatabase.h"
#include "widgets/filechoice.h"
#include "widgets/showerrors.h"

#include <memory>

// The program started in a folder of its own for one test function: start() from init(),
// stop() from cleanup(). Answers a test left waiting for a dialog are dropped at the stop.
class TStartedProgram
{
public:
    bool start()
    {
        FHome = std::make_unique<TFrameTestHome>();
        if (!StartProgram())
            return false;
        frm = MainFrm();
        return frm != nullptr;
    }

    // Changes a test left unsaved are dropped, not asked about.
    void stop()
    {
        TMessageBoxDlg::SetNextAnswer(IDNO);
        SetNextFileChoice(std::nullopt);
        TfrmShowErrors::SetNextAnswer(std::nullopt);
        StopProgram();
        frm = nullptr;
        FHome.reset();
    }

    // The program folder of this start.
    QString path() const { return FHome ? FHome->path() : QString(); }

    // One number from the certificate database; -1 when the query fails.
    static qint64 count(const QString& sql, const QVariantList& values = {})
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        return db ? db->selectValue(sql, values).value_or(QVariant(-1)).toLongLong() : -1;
    }

    TMainFrm* frm = nullptr;

private:
    std::unique_ptr<TFrameTestHome> FHome;
};
