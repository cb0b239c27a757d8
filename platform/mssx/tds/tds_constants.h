// Numbers of the TDS wire protocol, by their protocol names.
#pragma once
#include <cstdint>

namespace tds {

// Packet header
constexpr size_t k_header_size = 8;
enum packet_type : uint8_t {
    k_packet_sql_batch = 0x01,
    k_packet_rpc = 0x03,
    k_packet_tabular_result = 0x04,
    k_packet_attention = 0x06,
    k_packet_bulk_load = 0x07,
    k_packet_transaction_manager = 0x0E,
    k_packet_login7 = 0x10,
    k_packet_sspi = 0x11,
    k_packet_prelogin = 0x12,
};
constexpr uint8_t k_status_eom = 0x01;
constexpr uint8_t k_status_ignore = 0x02;
constexpr uint8_t k_status_reset_connection = 0x08;
constexpr uint8_t k_status_reset_connection_skip_tran = 0x10;

constexpr uint32_t k_min_packet_size = 512;
constexpr uint32_t k_max_packet_size = 32767;
constexpr uint32_t k_default_packet_size = 4096;
// Requests larger than this are refused: the endpoint keeps a whole request in memory.
constexpr size_t k_max_request_size = 256u * 1024u * 1024u;
constexpr size_t k_max_login7_size = 128u * 1024u - 1u;
// Before a client has logged in it may make the endpoint hold no more than a
// login's worth, and must have logged in within a short time.
constexpr size_t k_max_unauthenticated_message = k_max_login7_size;
constexpr int k_login_timeout_seconds = 30;
// An authenticated client that sends nothing for this long is disconnected.
constexpr int k_default_idle_timeout_seconds = 30 * 60;
// Clients served at once; one more is turned away at the door.
constexpr size_t k_max_connections = 64;

// PRELOGIN options
enum prelogin_option : uint8_t {
    k_prelogin_version = 0x00,
    k_prelogin_encryption = 0x01,
    k_prelogin_inst_opt = 0x02,
    k_prelogin_thread_id = 0x03,
    k_prelogin_mars = 0x04,
    k_prelogin_trace_id = 0x05,
    k_prelogin_fed_auth_required = 0x06,
    k_prelogin_nonce_opt = 0x07,
    k_prelogin_terminator = 0xFF,
};
enum encryption : uint8_t { k_encrypt_off = 0x00, k_encrypt_on = 0x01, k_encrypt_not_sup = 0x02, k_encrypt_req = 0x03 };

// TDS versions as they appear in LOGINACK (big-endian order of the bytes there).
constexpr uint32_t k_tds70 = 0x70000000;
constexpr uint32_t k_tds71 = 0x71000001;
constexpr uint32_t k_tds72 = 0x72090002;
constexpr uint32_t k_tds73_a = 0x730A0003;
constexpr uint32_t k_tds73_b = 0x730B0003;
constexpr uint32_t k_tds74 = 0x74000004;

// LOGIN7 option flags
constexpr uint8_t k_option_flags2_int_security = 0x80;
constexpr uint8_t k_option_flags3_extension = 0x10;
constexpr uint8_t k_feature_ext_terminator = 0xFF;

// Tokens
enum token : uint8_t {
    k_token_alt_metadata = 0x88,
    k_token_col_metadata = 0x81,
    k_token_col_info = 0xA5,
    k_token_order = 0xA9,
    k_token_error = 0xAA,
    k_token_info = 0xAB,
    k_token_return_value = 0xAC,
    k_token_login_ack = 0xAD,
    k_token_feature_ext_ack = 0xAE,
    k_token_row = 0xD1,
    k_token_nbc_row = 0xD2,
    k_token_env_change = 0xE3,
    k_token_sspi = 0xED,
    k_token_done = 0xFD,
    k_token_done_proc = 0xFE,
    k_token_done_in_proc = 0xFF,
    k_token_return_status = 0x79,
};

// DONE status bits
constexpr uint16_t k_done_final = 0x0000;
constexpr uint16_t k_done_more = 0x0001;
constexpr uint16_t k_done_error = 0x0002;
constexpr uint16_t k_done_in_xact = 0x0004;
constexpr uint16_t k_done_count = 0x0010;
constexpr uint16_t k_done_attn = 0x0020;
constexpr uint16_t k_done_srv_error = 0x0100;

// ENVCHANGE types
enum envchange_type : uint8_t {
    k_env_database = 1,
    k_env_language = 2,
    k_env_charset = 3,
    k_env_packet_size = 4,
    k_env_sql_collation = 7,
    k_env_begin_tran = 8,
    k_env_commit_tran = 9,
    k_env_rollback_tran = 10,
    k_env_reset_ack = 18,
};

// LOGINACK interface
constexpr uint8_t k_interface_sql_tsql = 1;

// COLMETADATA column flags
constexpr uint16_t k_col_nullable = 0x0001;
constexpr uint16_t k_col_updateable_unknown = 0x0008;
constexpr uint16_t k_col_identity = 0x0010;
constexpr uint16_t k_no_metadata_count = 0xFFFF;

// Data types
enum data_type : uint8_t {
    k_null_type = 0x1F,
    k_int1_type = 0x30,
    k_bit_type = 0x32,
    k_int2_type = 0x34,
    k_int4_type = 0x38,
    k_datetim4_type = 0x3A,
    k_flt4_type = 0x3B,
    k_money_type = 0x3C,
    k_datetime_type = 0x3D,
    k_flt8_type = 0x3E,
    k_money4_type = 0x7A,
    k_int8_type = 0x7F,
    k_guid_type = 0x24,
    k_int_n_type = 0x26,
    k_decimal_type = 0x37,
    k_numeric_type = 0x3F,
    k_bit_n_type = 0x68,
    k_decimal_n_type = 0x6A,
    k_numeric_n_type = 0x6C,
    k_flt_n_type = 0x6D,
    k_money_n_type = 0x6E,
    k_datetim_n_type = 0x6F,
    k_date_n_type = 0x28,
    k_time_n_type = 0x29,
    k_datetime2_n_type = 0x2A,
    k_datetime_offset_n_type = 0x2B,
    k_char_type = 0x2F,
    k_varchar_type = 0x27,
    k_binary_type = 0x2D,
    k_varbinary_type = 0x25,
    k_big_var_bin_type = 0xA5,
    k_big_var_chr_type = 0xA7,
    k_big_binary_type = 0xAD,
    k_big_char_type = 0xAF,
    k_n_varchar_type = 0xE7,
    k_n_char_type = 0xEF,
    k_xml_type = 0xF1,
    k_udt_type = 0xF0,
    k_text_type = 0x23,
    k_image_type = 0x22,
    k_n_text_type = 0x63,
    k_ss_variant_type = 0x62,
};
constexpr uint16_t k_max_length_plp = 0xFFFF;   // USHORTLEN of a (max) type
constexpr uint32_t k_variant_max_length = 8009; // the longest SSVARIANT value SQL Server announces
constexpr uint16_t k_char_null = 0xFFFF;        // USHORTLEN NULL value
constexpr uint64_t k_plp_null = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t k_plp_unknown_length = 0xFFFFFFFFFFFFFFFEull;
constexpr uint8_t k_text_ptr_length = 16;

// RPC
constexpr uint16_t k_proc_id_switch = 0xFFFF;
enum proc_id : uint16_t {
    k_sp_cursor = 1,
    k_sp_cursor_open = 2,
    k_sp_cursor_prepare = 3,
    k_sp_cursor_execute = 4,
    k_sp_cursor_prep_exec = 5,
    k_sp_cursor_unprepare = 6,
    k_sp_cursor_fetch = 7,
    k_sp_cursor_option = 8,
    k_sp_cursor_close = 9,
    k_sp_execute_sql = 10,
    k_sp_prepare = 11,
    k_sp_execute = 12,
    k_sp_prep_exec = 13,
    k_sp_prep_exec_rpc = 14,
    k_sp_unprepare = 15,
};
constexpr uint8_t k_rpc_param_by_ref = 0x01;
constexpr uint8_t k_rpc_param_default = 0x02;
constexpr uint8_t k_rpc_batch_flag = 0xFF;     // TDS 7.2 and later
constexpr uint8_t k_rpc_batch_flag_old = 0x80; // before TDS 7.2
constexpr uint8_t k_rpc_no_exec_flag = 0xFE;

// ALL_HEADERS
constexpr uint16_t k_header_query_notifications = 1;
constexpr uint16_t k_header_transaction_descriptor = 2;
constexpr uint16_t k_header_trace_activity = 3;

// Error severities
constexpr uint8_t k_class_info = 0;
constexpr uint8_t k_class_login_failed = 14;

} // namespace tds
