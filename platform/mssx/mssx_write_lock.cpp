#include "platform/mssx/mssx_write_lock.h"
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include "platform/mssx/mssx_message.h"

namespace {
struct file_turns {
    uint64_t next = 0;    // the ticket the next writer draws
    uint64_t serving = 0; // the ticket whose writer holds the lock
    std::condition_variable changed;
};

std::mutex& turns_lock()
{
    static std::mutex m;
    return m;
}

std::map<std::string, std::unique_ptr<file_turns>>& turns()
{
    static std::map<std::string, std::unique_ptr<file_turns>> t;
    return t;
}

void next_turn(const std::string& file)
{
    std::lock_guard<std::mutex> g(turns_lock());
    auto& t = *turns()[file];
    ++t.serving;
    t.changed.notify_all();
}
} // namespace

mssx_write_lock::mssx_write_lock(mssx_sqlite& db)
{
    const char* name = sqlite3_db_filename(db.get(), "main");
    file_ = name ? name : "";
    {
        std::unique_lock<std::mutex> g(turns_lock());
        auto& slot = turns()[file_];
        if (!slot) slot = std::make_unique<file_turns>();
        file_turns& t = *slot;
        uint64_t ticket = t.next++;
        t.changed.wait(g, [&] { return t.serving == ticket; });
    }
    // another process may hold the file: each try waits for the busy timeout, and the tries go on
    for (;;) {
        int rc = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        if ((rc & 0xFF) == SQLITE_BUSY) continue;
        std::string why = sqlite3_errmsg(db.get());
        next_turn(file_);
        mssx_raise(mssx_msg::write_transaction_refused, {why});
    }
}

mssx_write_lock::~mssx_write_lock() { next_turn(file_); }
