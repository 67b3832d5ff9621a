#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CtlResult
{
    int status;
    QString out;
    QString err;
};

CtlResult plemoctl(const QString& home, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLEMO_HOME"_s, home);
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(PLEMOCTL_PATH), args);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(Plemoctl, SettingsRoundTripInTheProgramFolder)
{
    QTemporaryDir home;
    EXPECT_EQ(plemoctl(home.path(), {u"settings-file"_s}).out,
              home.path() + u"/database/plemo.ini\n"_s);
    EXPECT_EQ(plemoctl(home.path(),
                       {u"setting"_s, u"set"_s, u"main"_s, u"AppSkinName"_s, u"Office2010Silver"_s})
                  .status,
              0);
    const CtlResult get =
        plemoctl(home.path(), {u"setting"_s, u"get"_s, u"main"_s, u"AppSkinName"_s});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, u"Office2010Silver\n"_s);

    plemoctl(home.path(), {u"setting"_s, u"set"_s, u"main"_s, u"AppSkinName"_s, u""_s});
    const CtlResult gone =
        plemoctl(home.path(), {u"setting"_s, u"get"_s, u"main"_s, u"AppSkinName"_s});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.err.contains(u"main/AppSkinName"_s));
}

TEST(Plemoctl, CaptionsInBothLanguages)
{
    QTemporaryDir home;
    const CtlResult uk = plemoctl(home.path(), {u"captions"_s});
    EXPECT_TRUE(uk.out.contains(u"ed_cor_iss_cust_name\tГрафа 11: Митниця\n"_s))
        << qPrintable(uk.out);
    const CtlResult ru = plemoctl(home.path(), {u"captions"_s, u"ru"_s});
    EXPECT_TRUE(ru.out.contains(u"ed_cor_iss_cust_name\tГрафа 11: Таможня\n"_s));
    EXPECT_EQ(ru.out.count(u'\n'), 29);
}

TEST(Plemoctl, UnknownCommandShowsUsage)
{
    QTemporaryDir home;
    const CtlResult run = plemoctl(home.path(), {u"frobnicate"_s});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith(u"usage: plemoctl"_s));
}
