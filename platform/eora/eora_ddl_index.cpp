// CREATE [UNIQUE] INDEX, and the indexes that enforce keys; an index key
// may be no longer than a block holds (ORA-01450).
#include "platform/eora/eora_ddl_internal.h"

#include "platform/eora/eora_select_parse.h"

namespace eora::ddl {

namespace {

// Longest index key an 8 KB block holds.
constexpr int64_t k_max_key_bytes = 6398;

// The ')' that closes a list starting at b; ORA-00907 when none does.
size_t list_end(const std::vector<token>& toks, size_t b)
{
    int depth = 0;
    for (size_t e = b; e + 1 < toks.size(); ++e) {
        if (toks[e].is_op("("))
            ++depth;
        else if (toks[e].is_op(")") && depth-- == 0)
            return e;
    }
    raise(907);
}

// Bytes of an index key over expressions: each expression's part is as long
// as the longest column it can give, and a CASE's conditions give none. Only
// CASE and the words of its conditions are read as words: any other name is
// taken for a column (ORA-00904 when the table has none of that name).
class key_length {
public:
    explicit key_length(const table_meta& t) : t_(t) {}

    int64_t of(const std::vector<expr>& keys)
    {
        int64_t key = 0;
        for (const expr& x : keys) {
            part_ = 0;
            walk(x);
            key += part_;
        }
        return key;
    }

private:
    void walk(const expr& x)
    {
        for (size_t i = 0; i < x.terms.size(); ++i) {
            const term& t = x.terms[i];
            // A word right before a parenthesis names what it applies to, not a column.
            bool before_paren = i + 1 < x.terms.size() &&
                                (x.terms[i + 1].k == term::kind::group || x.terms[i + 1].k == term::kind::subquery);
            if (before_paren && t.k == term::kind::keyword) {
                word(t.text, false);
                continue;
            }
            if (before_paren && t.k == term::kind::name) {
                for (size_t k = 0; k + 1 < t.parts.size(); ++k) column(t.parts[k]);
                continue;
            }
            walk(t);
        }
    }

    void walk(const term& t)
    {
        switch (t.k) {
        case term::kind::keyword:
            word(t.text, true);
            break;
        case term::kind::name:
            for (const auto& part : t.parts) column(part);
            break;
        case term::kind::sequence:
            for (const auto& part : t.parts)
                if (!part.empty()) column(part);
            column(t.currval ? "CURRVAL" : "NEXTVAL");
            break;
        case term::kind::rowid:
        case term::kind::rowid_match:
            column("ROWID");
            break;
        case term::kind::sysdate:
        case term::kind::user:
            column(t.text);
            break;
        case term::kind::subquery:
            column("SELECT");
            break;
        case term::kind::call:
        case term::kind::group:
            for (const expr& x : t.args) walk(x);
            break;
        case term::kind::string:
        case term::kind::number:
        case term::kind::bind:
        case term::kind::op:
            break;
        }
    }

    void word(const std::string& w, bool may_be_column)
    {
        if (w == "WHEN")
            condition_ = true;
        else if (w == "THEN" || w == "ELSE" || w == "END")
            condition_ = false;
        else if (may_be_column && w != "CASE" && w != "IS" && w != "NOT" && w != "NULL" && w != "AND" && w != "OR")
            column(w);
    }

    void column(const std::string& name)
    {
        int ci = t_.find(name);
        if (ci < 0) raise(904, "\"" + name + "\"");
        const auto& cm = t_.cols[static_cast<size_t>(ci)];
        if (cm.type.is_lob() || cm.type.is_long()) raise(2327, cm.type.dict_name());
        if (!condition_) part_ = std::max<int64_t>(part_, cm.type.dict_length());
    }

    const table_meta& t_;
    int64_t part_ = 0;
    bool condition_ = false;
};

int64_t key_bytes(const table_meta& t, const std::vector<expr>& keys) { return key_length(t).of(keys); }

} // namespace

void make_index(session::impl& s, const table_meta& t, const std::string& owner, const std::string& name, bool unique,
                const std::vector<std::string>& cols, const std::string& expr_sql, const std::string& expr_text,
                const std::string& constraint, int dup_error, const std::string& dup_owner, const std::string& dup_name,
                const std::vector<std::string>& expr_keys)
{
    if (expr_sql.empty()) {
        // Oracle sizes a key by its columns' declared lengths, not by the data they hold.
        int64_t key = 0;
        for (const auto& c : cols) key += t.cols[static_cast<size_t>(t.find(c))].type.dict_length();
        if (key > k_max_key_bytes) raise(1450, std::to_string(k_max_key_bytes));
    }
    s.new_object(owner, name, "INDEX", 2);
    std::string sq = index_storage(owner, name);
    std::string sql =
        std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + q_ident(sq) + " ON " + q_ident(t.sqlite) + "(";
    if (!expr_sql.empty()) {
        sql += expr_sql;
    } else {
        for (size_t i = 0; i < cols.size(); ++i) sql += (i ? "," : "") + q_name(cols[i]);
    }
    sql += ")";
    char* err = nullptr;
    int rc = sqlite3_exec(s.db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) {
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) raise(dup_error, dup_owner, dup_name);
        if ((rc & 0xFF) == SQLITE_FULL) s.segment_full(1654, owner, name);
        s.sqlite_fail(rc);
    }
    // The key parts as SQLite reads them: the columns, or each key expression.
    std::vector<std::string> parts;
    if (expr_sql.empty())
        for (const auto& c : cols) parts.push_back(q_name(c));
    else
        for (const auto& k : expr_keys) parts.push_back("(" + k + ")");
    if (unique && parts.size() > 1) {
        // SQLite lets rows with a NULL in the key through; Oracle refuses two rows whose non-NULL key parts are
        // equal unless every key part is NULL. A second index holds only the partly NULL rows, keyed on which
        // parts are NULL and the values of the others.
        std::string keys, some_null, some_set;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string& c = parts[i];
            keys += (i ? "," : "") + std::string("(") + c + " IS NULL),ifnull(" + c + ",0)";
            some_null += (i ? " OR " : "") + c + " IS NULL";
            some_set += (i ? " OR " : "") + c + " IS NOT NULL";
        }
        std::string partial = "CREATE UNIQUE INDEX " + q_ident(partial_null_index(sq)) + " ON " + q_ident(t.sqlite) +
                              "(" + keys + ") WHERE (" + some_null + ") AND (" + some_set + ")";
        rc = sqlite3_exec(s.db, partial.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) {
            if ((rc & 0xFF) == SQLITE_CONSTRAINT) raise(dup_error, dup_owner, dup_name);
            if ((rc & 0xFF) == SQLITE_FULL) s.segment_full(1654, owner, name);
            s.sqlite_fail(rc);
        }
    }
    sqlite3_stmt* st = s.cached("INSERT INTO _ora_indexes VALUES(?1,?2,?3,?4,?5,'N',?6,?7,?8)");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    bind_text(st, 3, t.owner);
    bind_text(st, 4, t.name);
    bind_text(st, 5, unique ? "UNIQUE" : "NONUNIQUE");
    bind_text(st, 6, sq);
    sqlite3_bind_int(st, 7, expr_sql.empty() ? 0 : 1);
    if (!constraint.empty()) bind_text(st, 8, constraint);
    s.step_done(st);
    if (!expr_sql.empty()) {
        // Expression columns get system names of their own.
        st = s.cached(
            "SELECT count(*) FROM _ora_ind_columns WHERE table_owner=?1 AND table_name=?2 AND expression IS NOT NULL");
        bind_text(st, 1, t.owner);
        bind_text(st, 2, t.name);
        int k = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_reset(st);
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_NC%05d$", static_cast<int>(t.cols.size()) + k + 1);
        st = s.cached("INSERT INTO _ora_ind_columns VALUES(?1,?2,?3,?4,?5,1,?6)");
        bind_text(st, 1, owner);
        bind_text(st, 2, name);
        bind_text(st, 3, t.owner);
        bind_text(st, 4, t.name);
        bind_text(st, 5, buf);
        bind_text(st, 6, expr_text);
        s.step_done(st);
        return;
    }
    int pos = 1;
    for (const auto& c : cols) {
        st = s.cached("INSERT INTO _ora_ind_columns VALUES(?1,?2,?3,?4,?5,?6,NULL)");
        bind_text(st, 1, owner);
        bind_text(st, 2, name);
        bind_text(st, 3, t.owner);
        bind_text(st, 4, t.name);
        bind_text(st, 5, c);
        sqlite3_bind_int(st, 6, pos++);
        s.step_done(st);
    }
}

void create_index(ddl_ctx& c, parser& p, bool unique)
{
    session::impl& s = c.s;
    name_ref n = p.qualified(s.user);
    p.expect_kw("ON", 905);
    name_ref tn = p.qualified(s.user);
    p.expect_op("(", 906);
    // Column list, or one expression.
    std::vector<std::string> cols, expr_keys;
    std::string expr_sql, expr_text;
    size_t b = p.pos();
    bool plain = true;
    {
        parser q(c.st.toks, b);
        do {
            if (!q.peek().is_name() || q.peek().is_kw("CASE")) {
                plain = false;
                break;
            }
            cols.push_back(q.next().text);
            q.accept_kw("ASC");
            q.accept_kw("DESC");
        } while (q.accept_op(","));
        if (plain && !q.peek().is_op(")")) plain = false;
        if (plain) p.seek(q.pos());
    }
    std::shared_ptr<table_meta> t = s.table(tn.owner, tn.name);
    if (!t || t->view) raise(942);
    if (!plain) {
        cols.clear();
        size_t e = list_end(c.st.toks, b);
        std::vector<expr> keys = parse_expressions(c.st.toks, b, e);
        if (key_bytes(*t, keys) > k_max_key_bytes) raise(1450, std::to_string(k_max_key_bytes));
        for (const auto& k : keys) expr_keys.push_back(translate_expressions(s, c.st, {k}, {t}, {t->name}).sql);
        expr_sql = translate_expressions(s, c.st, std::move(keys), {t}, {t->name}).sql;
        expr_text = c.st.sql.substr(c.st.toks[b].begin, c.st.toks[e].begin - c.st.toks[b].begin);
        while (!expr_text.empty() && expr_text.back() == ' ') expr_text.pop_back();
        p.seek(e);
    } else {
        for (const auto& col : cols) {
            int ci = t->find(col);
            if (ci < 0) raise(904, "\"" + col + "\"");
            const auto& cm = t->cols[static_cast<size_t>(ci)];
            if (cm.type.is_lob() || cm.type.is_long()) raise(2327, cm.type.dict_name());
        }
    }
    p.expect_op(")", 907);
    if (p.accept_kw("TABLESPACE")) p.name(959);
    p.end();
    // An index of one's own on a table of one's own needs no privilege.
    if ((n.owner != s.user || tn.owner != s.user) && !s.has(priv::create_any_index))
        raise(tn.owner == s.user || s.sees_other_schemas() ? 1031 : 942);
    as_ddl(c, [&] {
        auto fresh = s.table(tn.owner, tn.name);
        if (!fresh) raise(942);
        if (s.object_exists(n.owner, n.name, 2)) raise(955);
        for (const auto& ix : fresh->indexes) {
            if (plain && !ix.expr && ix.cols == cols) raise(1408);
            if (!plain && ix.expr && ix.cols.size() == 1 && ix.cols[0] == expr_text) raise(1408);
        }
        make_index(s, *fresh, n.owner, n.name, unique, cols, expr_sql, expr_text, "", 1452, "", "", expr_keys);
    });
}

} // namespace eora::ddl
