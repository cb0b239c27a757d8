// The Oracle error numbers the converter acts on, as ora_exception::ora_number() gives them.
#pragma once
#include <cstdint>

// Statements the converter runs and what it does about their refusals.
constexpr uint32_t k_ora_resource_busy = 54;             // a table another session holds
constexpr uint32_t k_ora_name_in_use = 955;              // an object of that name exists
constexpr uint32_t k_ora_insufficient_privileges = 1031; // no privilege for the statement
constexpr uint32_t k_ora_numeric_overflow = 1426;        // a number beyond Oracle NUMBER
constexpr uint32_t k_ora_key_too_long = 1450;            // an index key longer than the block holds
constexpr uint32_t k_ora_already_nullable = 1451;        // a column made nullable that is nullable
constexpr uint32_t k_ora_column_list_indexed = 1408;     // such a column list is indexed already
constexpr uint32_t k_ora_unique_key_exists = 2261;       // such a unique or primary key exists already
constexpr uint32_t k_ora_no_such_sequence = 2289;        // a sequence that does not exist
constexpr uint32_t k_ora_common_user_only = 65096;       // a container's root, where only common users are made

// Out of space: archiver stuck, quota, temporary, table, index, partition, LOB segment, undo.
constexpr uint32_t k_ora_archiver_stuck = 257;
constexpr uint32_t k_ora_quota_exceeded = 1536;
constexpr uint32_t k_ora_temp_full = 1652;
constexpr uint32_t k_ora_table_full = 1653;
constexpr uint32_t k_ora_index_full = 1654;
constexpr uint32_t k_ora_partition_full = 1688;
constexpr uint32_t k_ora_lob_full = 1691;
constexpr uint32_t k_ora_lob_partition_full = 1692;
constexpr uint32_t k_ora_undo_full = 30036;

// The connection gone: killed, logged off, shut down, lost.
constexpr uint32_t k_ora_session_killed = 28;
constexpr uint32_t k_ora_not_logged_on = 1012;
constexpr uint32_t k_ora_shutdown = 1089;
constexpr uint32_t k_ora_end_of_channel = 3113;
constexpr uint32_t k_ora_not_connected = 3114;
constexpr uint32_t k_ora_lost_contact = 3135;

// The service's files: unreadable or unwritable, missing, cut short, corrupt; the instance gone.
constexpr uint32_t k_ora_file_offline = 372;
constexpr uint32_t k_ora_file_unreadable = 376;
constexpr uint32_t k_ora_not_available = 1034;
constexpr uint32_t k_ora_instance_terminated = 1092;
constexpr uint32_t k_ora_io_write = 1114;
constexpr uint32_t k_ora_io_read = 1115;
constexpr uint32_t k_ora_file_open = 1116;
constexpr uint32_t k_ora_file_lock = 1157;
constexpr uint32_t k_ora_file_short = 1200;
constexpr uint32_t k_ora_block_corrupt = 1578;
constexpr uint32_t k_ora_os_open = 27041;
constexpr uint32_t k_ora_os_io = 27072;

// Tablespaces: missing, or without quota for the owner.
constexpr uint32_t k_ora_no_tablespace = 959;
constexpr uint32_t k_ora_no_tablespace_quota = 1950;

// The listener: cannot start a server, does not know the service, is not there, or its host is not.
constexpr uint32_t k_ora_listener_no_handler = 12500;
constexpr uint32_t k_ora_listener_unknown_sid = 12505;
constexpr uint32_t k_ora_no_listener = 12541;
constexpr uint32_t k_ora_host_unreachable = 12545;
