// Test hooks of the embedded Oracle, built with TVX_TEST_HOOKS only.
#pragma once
#ifdef TVX_TEST_HOOKS
#include <string>

// Pretend the client library is missing (true) or present again (false).
void oci_test_set_client_missing(bool missing);
// The next statement whose text contains `pattern` (case-insensitive; empty
// matches any) fails with ORA-`ora_number` instead of running. Attaches are
// statements too: their text is the data source.
void oci_test_inject_error(const std::string& pattern, int ora_number);
// Forget every pending injection.
void oci_test_clear_injections();

#endif
