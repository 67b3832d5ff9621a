#pragma once

#include "storage/dbdatabase.h"

#include <memory>

// A fresh, empty database of an engine for one test: a SQLite file in a temporary folder,
// or a new database on the test PostgreSQL server (PLEMO_TEST_PG), dropped afterwards.
class TestDatabase
{
public:
    explicit TestDatabase(TEngine engine);
    ~TestDatabase();

    TDbDatabase* db() const { return FDb.get(); }
    QString error() const { return FError; }
    // Another session on the same database.
    std::unique_ptr<TDbDatabase> openAnother() const;
    // What a program connects to it with (PostgreSQL; the file's path for SQLite).
    QString connection() const;

private:
    TEngine FEngine;
    QString FLocation;
    QString FError;
    std::unique_ptr<TDbDatabase> FDb;
};

const char* EngineName(TEngine engine);
