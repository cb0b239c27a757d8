// The write lock of one database file, taken in turn.
#pragma once
#include <cstdint>
#include <string>
#include "platform/mssx/mssx_sqlite.h"

// Writers of this process wait for a database in the order they came (a
// ticket each), so that no session is passed over; the file's own lock,
// shared with other processes, is then awaited for as long as it is held,
// as SQL Server waits for a lock with no LOCK_TIMEOUT set.
class mssx_write_lock {
public:
    // Waits for the turn on db's file and begins a write transaction on db.
    explicit mssx_write_lock(mssx_sqlite& db);
    // Gives the turn to the next writer; the caller ends the transaction first.
    ~mssx_write_lock();
    mssx_write_lock(const mssx_write_lock&) = delete;
    mssx_write_lock& operator=(const mssx_write_lock&) = delete;

private:
    std::string file_;
};
