#include "ORA/ora_exception.h"
#include "ORA/ora_errors.h"
#include "TK/tk_logger.h"

ora_exception::ora_exception(int32_t ora_code, const std::string& text) : tk_exception(text, 0)
{
    tk_logger::log(1, "ora_exception::ctor");
    code = code_mark | (static_cast<uint32_t>(ora_code) & number_mask);
}

bool ora_exception::refuses_every_row() const
{
    if (every_row) return true;
    switch (ora_number()) {
    case k_ora_archiver_stuck:
    case k_ora_quota_exceeded:
    case k_ora_temp_full:
    case k_ora_table_full:
    case k_ora_index_full:
    case k_ora_partition_full:
    case k_ora_lob_full:
    case k_ora_lob_partition_full:
    case k_ora_undo_full:
    case k_ora_session_killed:
    case k_ora_not_logged_on:
    case k_ora_shutdown:
    case k_ora_end_of_channel:
    case k_ora_not_connected:
    case k_ora_lost_contact:
    case k_ora_file_offline:
    case k_ora_file_unreadable:
    case k_ora_not_available:
    case k_ora_instance_terminated:
    case k_ora_io_write:
    case k_ora_io_read:
    case k_ora_file_open:
    case k_ora_file_lock:
    case k_ora_file_short:
    case k_ora_block_corrupt:
    case k_ora_os_open:
    case k_ora_os_io:
    case k_ora_no_tablespace:
    case k_ora_no_tablespace_quota:
        return true;
    default:
        return false;
    }
}
