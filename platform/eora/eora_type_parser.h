// Column types as Oracle writes them (VARCHAR2(n BYTE|CHAR), NUMBER(p,s),
// TIMESTAMP WITH TIME ZONE, ...), read from tokens.
#pragma once
#include "platform/eora/eora_session_impl.h"

#include <string>

namespace eora {

// Parses a column type at the parser; raises ORA-00902 and the length errors
// (national lengths by the national character set `ncharset`).
col_type parse_type(parser& p, const std::string& ncharset = "AL16UTF16");

} // namespace eora
