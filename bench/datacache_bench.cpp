// Repeated lookups in the reference data cache: 1 000 000 hits spread over 250 country codes,
// reading one field each, against a plain std::unordered_map of the same values in the same
// run.

#include "benchpair.h"
#include "refdata/datacache.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// main stops unless exactly this many rows were read, so the modulo by Codes below stays inside
// both lists.
constexpr int Codes = 250;
constexpr int Lookups = 1000000;
// Each round makes 1000000 / 9 = 111111 lookups a side, and an odd count of rounds leaves one
// middle value for the median.
constexpr int Rounds = 9;

struct Country
{
    QString code;
    QString name;
};

// A table that cannot be opened gives an empty list, which the count check in main turns into an
// error exit.
std::vector<Country> readCountries()
{
    std::vector<Country> countries;
    TDbTable earth;
    if (!OpenDbTable(earth, u"earth"_s, CertDataAlias, true, u"a2code"_s))
        return countries;
    // The size test ends the walk at 250 rows, so a longer table still passes the check in main
    // and only a shorter one fails it.
    for (earth.first(); !earth.eof() && countries.size() < Codes; earth.next())
        countries.push_back(
            {earth.field(u"a2code").toString(), earth.field(u"NAME_EN").toString()});
    return countries;
}

// Works on its own copy, since sorting reorders it; the list must not be empty. Nine rounds give
// index 4, the fifth smallest.
qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double nsPerLookup(qint64 nsecs)
{
    return double(nsecs) / Lookups;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QDir().mkpath(home.filePath(u"database"_s));
    if (ConnectDatabase({{CertDataAlias, u"database"_s}}, u"database"_s, false) < 0) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(dmRemote().lastError()));
        return 1;
    }
    const std::vector<Country> countries = readCountries();
    if (countries.size() != Codes) {
        std::fprintf(stderr, "expected %d countries, found %zu\n", Codes, countries.size());
        return 1;
    }

    TDataCache cache(CertDataAlias);
    const QString table = u"earth"_s;
    const QString keyFields = u"a2code"_s;
    // The key lists are built once here, so the timed hits below do not pay for making them.
    std::vector<QVariantList> keys;
    QElapsedTimer timer;
    timer.start();
    for (const Country& c : countries) {
        keys.push_back({c.code});
        if (!cache.FindKey(table, keyFields, keys.back())) {
            std::fprintf(stderr, "%s not found\n", qPrintable(c.code));
            return 1;
        }
    }
    // Covers the 250 first lookups together with building their keys; it is divided by Codes and
    // then by 1000 for microseconds.
    const qint64 firstNs = timer.nsecsElapsed();

    // The values are kept as QVariant, so the map side pays for toString() just as the cache side
    // does.
    std::unordered_map<QString, QVariant> map;
    for (const Country& c : countries)
        map.emplace(c.code, c.name);

    // Rounds of each in turn, so a busy moment of the machine falls on both; medians.
    qsizetype cacheSum = 0;
    // The summed name lengths keep the results of both loops in use and let the two sides be
    // compared afterwards.
    qsizetype mapSum = 0;
    std::vector<qint64> cacheRounds;
    std::vector<qint64> mapRounds;
    for (int round = 0; round < Rounds; ++round) {
        timer.restart();
        // Neighbouring lookups ask for different codes: 111111 turns are 444 passes over the 250
        // codes and then the first 111 again.
        for (int i = 0; i < Lookups / Rounds; ++i) {
            // GetValuesByName is given only a field name, so the row it reads has to be the one
            // FindKey has just found.
            if (cache.FindKey(table, keyFields, keys[size_t(i % Codes)]))
                cacheSum += cache.GetValuesByName(u"NAME_EN").toString().size();
        }
        cacheRounds.push_back(timer.nsecsElapsed());
        timer.restart();
        for (int i = 0; i < Lookups / Rounds; ++i) {
            const auto it = map.find(countries[size_t(i % Codes)].code);
            if (it != map.end())
                mapSum += it->second.toString().size();
        }
        mapRounds.push_back(timer.nsecsElapsed());
    }
    // The median round times nine stands for the whole run, so one slow round does not move the
    // figure.
    const qint64 cacheNs = median(cacheRounds) * Rounds;
    const qint64 mapNs = median(mapRounds) * Rounds;

    // A miss adds nothing to its sum, so a key found on one side only shows up here; lengths are
    // compared, not the texts.
    if (cacheSum != mapSum) {
        std::fprintf(stderr, "the cache and the map disagree\n");
        return 1;
    }
    std::printf("datacache: %d first lookups (one table open each): %.1f us per lookup\n", Codes,
                double(firstNs) / Codes / 1000.0);
    std::printf("datacache: %d hits over %d codes: cache %.1f ns, std::unordered_map %.1f ns "
                "per lookup, ratio %.2f (target <= 4)\n",
                Lookups, Codes, nsPerLookup(cacheNs), nsPerLookup(mapNs),
                double(cacheNs) / double(mapNs));
    recordRow(u"reference cache lookup vs std::unordered_map"_s,
              QString::number(nsPerLookup(cacheNs), 'f', 1) + u" ns"_s,
              QString::number(nsPerLookup(mapNs), 'f', 1) + u" ns"_s,
              QString::number(double(cacheNs) / double(mapNs), 'f', 3), u"<= 4x"_s,
              double(cacheNs) / double(mapNs) <= 4);
    // The connection is closed before the server is freed, and both happen while the temporary
    // home folder still exists.
    dmRemote().SetActive(false);
    FreeEmbeddedServer();
    return 0;
}
