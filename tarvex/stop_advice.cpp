#include "tarvex/stop_advice.h"

#include <cstdint>

#include "ORA/ora_errors.h"
#include "ORA/ora_exception.h"

namespace {

bool is_space_error(uint32_t n)
{
    // Archiver stuck, temporary, table, index, partition and LOB segments, undo.
    switch (n) {
    case k_ora_archiver_stuck:
    case k_ora_temp_full:
    case k_ora_table_full:
    case k_ora_index_full:
    case k_ora_partition_full:
    case k_ora_lob_full:
    case k_ora_lob_partition_full:
    case k_ora_undo_full:
        return true;
    default:
        return false;
    }
}

bool is_file_error(uint32_t n)
{
    switch (n) {
    case k_ora_file_offline:
    case k_ora_file_unreadable:
    case k_ora_io_write:
    case k_ora_io_read:
    case k_ora_file_open:
    case k_ora_file_lock:
    case k_ora_file_short:
    case k_ora_block_corrupt:
    case k_ora_os_open:
    case k_ora_os_io:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string stop_advice(const ora_exception& e)
{
    const uint32_t n = e.ora_number();
    if (n == k_ora_insufficient_privileges)
        return "The Oracle user of the connection may not create users: grant it CREATE USER (and the other "
               "privileges the README lists), or create the target schemas beforehand.";
    if (n == k_ora_common_user_only)
        return "The connection is to the root of a container database, where only common users can be made: "
               "connect to the service of a pluggable database instead.";
    if (n == k_ora_no_tablespace)
        return "The tablespace does not exist: create it, or give the target users a default tablespace that does.";
    if (n == k_ora_no_tablespace_quota || n == k_ora_quota_exceeded)
        return "The owner of the tables has no room on its tablespace: grant it a quota there "
               "(ALTER USER ... QUOTA UNLIMITED ON ...) or the UNLIMITED TABLESPACE privilege.";
    if (is_space_error(n)) return "The target database is out of space: add space to its tablespace and run again.";
    if (is_file_error(n))
        return "The target database cannot read or write its files: the conversion stopped; have its storage "
               "checked before running again.";
    return "The connection to the target database is gone: the conversion stopped.";
}
