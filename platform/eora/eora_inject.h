// Test hook: the next statement whose text matches a pattern fails with a
// chosen ORA number. Built with TVX_TEST_HOOKS only; callers guard their use.
#pragma once
#ifdef TVX_TEST_HOOKS
#include <optional>
#include <string>
#include <string_view>

namespace eora {

void inject_error(const std::string& pattern, int ora_number);
void clear_injections();
// The number injected for `text` (consumed), if any.
std::optional<int> take_injection(std::string_view text);

} // namespace eora
#endif
