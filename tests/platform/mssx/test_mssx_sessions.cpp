#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <string>
#include <vector>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_connection_impl.h"

// While one session's batch holds its database's write lock (a long batch in progress), another
// session's reads of that database and its work in another database go on.
TEST(MssxSessions, ALongBatchHoldsUpNoReaderAndNoOtherDatabase)
{
    mssx_test_server srv("sessions");
    mssx_connection setup(srv.dir, srv.sa());
    ASSERT_TRUE(setup.execute("CREATE DATABASE A").errors.empty());
    ASSERT_TRUE(setup.execute("CREATE DATABASE B").errors.empty());
    ASSERT_TRUE(setup.execute("USE A; CREATE TABLE t (a int); INSERT INTO t VALUES (1), (2)").errors.empty());
    ASSERT_TRUE(setup.execute("USE B; CREATE TABLE u (a int)").errors.empty());

    mssx_connection writer(srv.dir, srv.sa("A"));
    writer.state().db.exec("BEGIN IMMEDIATE");
    writer.state().db.exec("INSERT INTO \"dbo.t\" VALUES (3)");

    mssx_connection reader(srv.dir, srv.sa("A"));
    auto out = reader.execute("DECLARE @n int SELECT @n = COUNT(*) FROM t IF @n > 0 SELECT @n, MAX(a) FROM t");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    EXPECT_EQ(mssx_cell(out.results.at(0), 0, 0), "2"); // what was committed
    out = reader.execute("SELECT COUNT(*) FROM sys.tables");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();

    mssx_connection other(srv.dir, srv.sa("B"));
    out = other.execute("INSERT INTO u VALUES (1); SELECT COUNT(*) FROM u");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    EXPECT_EQ(mssx_cell(out.results.at(0), 0, 0), "1");

    writer.state().db.exec("COMMIT");
    out = reader.execute("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(out.errors.empty());
    EXPECT_EQ(mssx_cell(out.results.at(0), 0, 0), "3");
}

// A writer that finds the database's write lock held waits for it, however long it is held (longer
// than SQLite's busy timeout here), and then writes; it does not fail.
TEST(MssxSessions, ASecondWriterWaitsForTheLockAndIsNotRefused)
{
    mssx_test_server srv("writer_waits");
    mssx_connection setup(srv.dir, srv.sa());
    ASSERT_TRUE(setup.execute("CREATE DATABASE A").errors.empty());
    ASSERT_TRUE(setup.execute("USE A; CREATE TABLE t (a int)").errors.empty());

    // the lock taken as another process takes it: on the file, outside this process's turns
    mssx_connection holder(srv.dir, srv.sa("A"));
    holder.state().db.exec("BEGIN IMMEDIATE");
    holder.state().db.exec("INSERT INTO \"dbo.t\" VALUES (1)");

    auto second = std::async(std::launch::async, [&] {
        mssx_connection c(srv.dir, srv.sa("A"));
        return c.execute("INSERT INTO t VALUES (2); SELECT COUNT(*) FROM t");
    });
    // longer than the busy timeout of each try (10 s): the second writer is still waiting, not failed
    EXPECT_EQ(second.wait_for(std::chrono::seconds(12)), std::future_status::timeout);
    holder.state().db.exec("COMMIT");
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    mssx_outcome out = second.get();
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    EXPECT_EQ(mssx_cell(out.results.at(0), 0, 0), "2");
    EXPECT_EQ(mssx_cell(srv.query("A", "SELECT SUM(a) FROM t"), 0, 0), "3");
}

// Writers of one process take the lock in turn: many sessions writing at once all succeed, each
// batch whole, and a long read streamed by another session holds none of them up.
TEST(MssxSessions, ManyWritersAtOnceAllWriteWhileAReadStreams)
{
    mssx_test_server srv("writers_turns");
    mssx_connection setup(srv.dir, srv.sa());
    ASSERT_TRUE(setup.execute("CREATE DATABASE A").errors.empty());
    ASSERT_TRUE(setup.execute("USE A; CREATE TABLE t (w int, k int)").errors.empty());
    ASSERT_TRUE(setup
                    .execute("USE A; CREATE TABLE r (n int); DECLARE @i int = 0 WHILE @i < 2000 BEGIN INSERT INTO r "
                             "VALUES (@i) SET @i += 1 END")
                    .errors.empty());

    mssx_connection reader(srv.dir, srv.sa("A"));
    mssx_outcome streamed = reader.execute_streaming("SELECT n FROM r ORDER BY n");
    ASSERT_TRUE(streamed.errors.empty());
    ASSERT_EQ(streamed.results.size(), 1u);

    constexpr int k_writers = 6;
    constexpr int k_batches = 25;
    std::vector<std::future<std::string>> writers;
    for (int w = 0; w < k_writers; ++w)
        writers.push_back(std::async(std::launch::async, [&, w] {
            mssx_connection c(srv.dir, srv.sa("A"));
            for (int b = 0; b < k_batches; ++b) {
                // two rows a batch: a batch is seen whole or not at all
                auto out = c.execute("INSERT INTO t VALUES (" + std::to_string(w) + ", " + std::to_string(b) +
                                     "); INSERT INTO t VALUES (" + std::to_string(w) + ", -" + std::to_string(b) + ")");
                if (!out.errors.empty()) return std::string(out.errors.front().what());
            }
            return std::string();
        }));
    for (auto& f : writers) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(f.get(), "");
    }
    mssx_drain(streamed.results[0]);
    ASSERT_EQ(streamed.results[0].rows.size(), 2000u);
    EXPECT_EQ(mssx_cell(streamed.results[0], 1999, 0), "1999");
    auto counts = srv.query("A", "SELECT w, COUNT(*), SUM(k) FROM t GROUP BY w ORDER BY w");
    ASSERT_EQ(counts.rows.size(), static_cast<size_t>(k_writers));
    for (int w = 0; w < k_writers; ++w) {
        EXPECT_EQ(mssx_cell(counts, w, 0), std::to_string(w));
        EXPECT_EQ(mssx_cell(counts, w, 1), std::to_string(2 * k_batches));
        EXPECT_EQ(mssx_cell(counts, w, 2), "0");
    }
}
