// The token parser's steps that raise Oracle's errors: names, qualified names, the end.
#include "platform/eora/eora_session_impl.h"

namespace eora {

std::string parser::name(int err)
{
    const token& t = peek();
    if (!t.is_name()) raise(err, t.kind == tok::end ? std::string() : t.text);
    next();
    return t.text;
}

name_ref parser::qualified(const std::string& user, int err)
{
    if (!peek().is_name()) raise(err);
    std::string a = next().text;
    if (peek().is_op(".") && peek(1).is_name()) {
        next();
        return {a, next().text};
    }
    return {user, a};
}

void parser::end()
{
    accept_op(";");
    if (peek().kind != tok::end) raise(933);
}

} // namespace eora
