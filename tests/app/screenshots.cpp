// plemo-screenshots: renders the main window on each page in both languages and the
// program's dialogs to PNG files, offscreen, in a fresh program folder.
#include "app/aboutdlg.h"
#include "app/langtext.h"
#include "app/mainfrm.h"
#include "app/messageboxdlg.h"
#include "app/printercheck.h"
#include "app/ribbon.h"
#include "app/showerrors.h"
#include "app/startup.h"
#include "storage/dbaccess.h"
#include "storage/dbtable.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QDir outDir;

void save(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    const QString file = outDir.filePath(name + u".png"_s);
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// One certificate, so that the print tab opens.
void addCertificate()
{
    TDbTable cert;
    if (!OpenDbTable(cert, u"cert"_s, u"CertData"_s, false, u"cor_id"_s))
        return;
    cert.append();
    cert.setField(u"cor_id", 1);
    cert.setField(u"cor_number", u"UA/AA 000001"_s);
    cert.setField(u"cor_fill_date", QDate::currentDate());
    cert.post();
}

void savePages(TMainFrm& frm, const QString& language)
{
    frm.rib->SetActiveTab(frm.ribList);
    save(&frm, u"main-list-"_s + language);
    frm.rib->SetActiveTab(frm.ribEdit);
    save(&frm, u"main-edit-"_s + language);
    frm.rib->SetActiveTab(frm.ribPrint);
    save(&frm, u"main-print-"_s + language);
    frm.btnSettingsClick();
    save(&frm, u"main-settings-"_s + language);
    frm.rib->SetActiveTab(frm.ribList);
}

void saveDialogs(TMainFrm& frm, const QString& language)
{
    TMessageBoxDlg message(&frm);
    message.Prepare(PickLangText(u"Есть несохраненные данные !|Є незбережені дані !"),
                    u"Предупреждение|Попередження"_s, 0, true, MB_YESNOCANCEL | MB_ICONQUESTION);
    message.show();
    save(&message, u"message-"_s + language);

    TfrmShowErrors errors(&frm, u"Сохранить?|Зберегти?"_s,
                          {{PickLangText(u"Графа 1: Название|Графа 1: Назва"), nullptr},
                           {PickLangText(u"Графа 4: Код страны|Графа 4: Код країни"), nullptr},
                           {PickLangText(u"Дата заявки|Дата заявки"), nullptr}},
                          &frm);
    errors.show();
    save(&errors, u"errors-"_s + language);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    outDir.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s);
    if (!outDir.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir.path()));
        return 1;
    }
    SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
    if (!RunStartup()) {
        ShutdownApplication();
        return 1;
    }
    TMainFrm& frm = *MainFrm();
    frm.resize(1200, 800);
    addCertificate();
    frm.ListTable.refresh();

    for (const quint16 language : {LangUkrainian, LangRussian}) {
        const QString suffix = language == LangUkrainian ? u"uk"_s : u"ru"_s;
        frm.cbLanguage->setCurrentIndex(frm.cbLanguage->findData(int(language)));
        savePages(frm, suffix);
        saveDialogs(frm, suffix);
        TAboutDlg about(false, &frm);
        about.show();
        save(&about, u"about-"_s + suffix);
    }
    ShutdownApplication();
    return 0;
}
