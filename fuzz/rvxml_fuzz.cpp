// Stored template bytes through the rvxml reader: a document or a reason, never a crash;
// whatever was read is laid out on A4 pages as the window does and can be written as RTF.

#include "richtext/rtfwriter.h"
#include "richtext/rvxmlreader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

// Laying text out loads the system's font configuration, whose caches fontconfig keeps for
// the life of the process; the leak check is told so, in the replay and under libFuzzer.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Text layout needs the application's font database.
    static int argc = 1;
    static char name[] = "rvxml_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);

    QTextDocument document;
    QString error;
    const auto info = ReadRvxml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                document, &error);
    if (!info) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    // A4 at 96 pixels per inch, as the window's pages.
    document.setPageSize(QSizeF(794, 1123));
    if (document.pageCount() < 1)
        std::abort();
    if (WriteRtf(document).isEmpty())
        std::abort();
    return 0;
}
