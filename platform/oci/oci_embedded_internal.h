// Internals shared by the files of the embedded OCI: the table of live
// handles, the handle and descriptor types, and the helpers the calls share.
#pragma once
#include "platform/eora/eora_datetime.h"
#include "platform/eora/eora_error.h"
#include "platform/eora/eora_lob_writer.h"
#include "platform/eora/eora_session.h"
#include "platform/oci/oci_embedded.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace eoci {

// Every handle and descriptor that is allocated, with its type. A call is
// given a handle by address only: one that was freed, never made, or is of
// another type is told by this table, never by reading the memory it names.
class live_handles {
public:
    void add(const void* h, ub4 type)
    {
        std::lock_guard<std::mutex> lock(mu_);
        map_[h] = type;
    }
    void remove(const void* h)
    {
        std::lock_guard<std::mutex> lock(mu_);
        map_.erase(h);
    }
    bool holds(const void* h, ub4 type) const
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = map_.find(h);
        return it != map_.end() && it->second == type;
    }

private:
    mutable std::mutex mu_;
    std::unordered_map<const void*, ub4> map_;
};

live_handles& live();

struct handle_base {
    ub4 htype;
    std::vector<unsigned char> usermem;
    explicit handle_base(ub4 t) : htype(t) { live().add(this, t); }
    virtual ~handle_base() { live().remove(this); }
    handle_base(const handle_base&) = delete;
    handle_base& operator=(const handle_base&) = delete;
};

inline bool is_live(const void* p, ub4 type) { return p && live().holds(p, type); }

template <class T>
T* as(const void* p, ub4 type)
{
    if (!is_live(p, type)) return nullptr;
    return static_cast<T*>(static_cast<handle_base*>(const_cast<void*>(p)));
}

// Threads: handles are the caller's, one thread at a time each; the table of live
// handles is the only shared state and is locked.
struct OCIEnv : handle_base {
    OCIEnv() : handle_base(OCI_HTYPE_ENV) {}
};

struct OCIError : handle_base {
    OCIError() : handle_base(OCI_HTYPE_ERROR) {}
    bool has = false;
    sb4 code = 0;
    std::string text;
    void set(int n, std::string t)
    {
        has = true;
        code = n;
        text = std::move(t);
    }
    void clear() { has = false; }
};

struct OCISession;

struct OCIServer : handle_base {
    OCIServer() : handle_base(OCI_HTYPE_SERVER) {}
    ~OCIServer() override;
    bool attached = false;
    std::string file;
    std::set<OCISession*> sessions;
};

struct OCISession : handle_base {
    OCISession() : handle_base(OCI_HTYPE_SESSION) {}
    ~OCISession() override;
    std::string user, password;
    std::unique_ptr<eora::session> s;
    OCIServer* srv = nullptr;
    std::set<OCIStmt*> stmts; // statements with open results on this session
    void end();
};

struct OCISvcCtx : handle_base {
    OCISvcCtx() : handle_base(OCI_HTYPE_SVCCTX) {}
    OCIServer* srv = nullptr;
    OCISession* ses = nullptr;
};

struct OCIStmt;

struct OCIBind : handle_base {
    OCIBind() : handle_base(OCI_HTYPE_BIND) {}
    OCIStmt* stmt = nullptr;
    ub4 position = 0; // 0 when bound by name
    std::string name;
    void* valuep = nullptr;
    sb4 value_sz = 0;
    ub2 dty = 0;
    void* indp = nullptr;
    ub2* alenp = nullptr;
    ub2* rcodep = nullptr;
    ub4 maxarr = 0;
    ub4 mode = 0;
    ub1 csform = SQLCS_IMPLICIT; // SQLCS_NCHAR: the value is national text
    void* ictx = nullptr;
    OCICallbackInBind icb = nullptr;
    void* octx = nullptr;
    OCICallbackOutBind ocb = nullptr;
};

struct OCIDefine : handle_base {
    OCIDefine() : handle_base(OCI_HTYPE_DEFINE) {}
    OCIStmt* stmt = nullptr;
    ub4 position = 0;
    void* valuep = nullptr;
    sb4 value_sz = 0;
    ub2 dty = 0;
    void* indp = nullptr;
    ub2* rlenp = nullptr;
    ub2* rcodep = nullptr;
    ub2 charset = 0;
};

struct OCIParam : handle_base {
    OCIParam() : handle_base(OCI_DTYPE_PARAM) {}
    eora::result_column col;
    std::u16string name16;
};

struct OCIStmt : handle_base {
    OCIStmt() : handle_base(OCI_HTYPE_STMT) {}
    ~OCIStmt() override
    {
        cur.reset();
        if (is_live(ses, OCI_HTYPE_SESSION)) ses->stmts.erase(this);
    }
    std::unique_ptr<eora::statement> st;
    std::vector<std::unique_ptr<OCIBind>> binds;
    std::vector<std::unique_ptr<OCIDefine>> defines;
    std::vector<std::unique_ptr<OCIParam>> params;
    std::unique_ptr<eora::cursor> cur;
    OCISession* ses = nullptr;
    bool executed = false;
    bool fetched_end = false;
    ub4 row_count = 0;
};

struct OCILobLocator : handle_base {
    OCILobLocator() : handle_base(OCI_DTYPE_LOB) {}
    bool init = false;
    bool is_text = true;
    bool national = false;
    std::string content; // UTF-8 for character LOBs
    // Written through this locator: the value is read from its row when asked
    // for, not kept here.
    bool stored = false;
    // A write in pieces, stored when its last piece arrives.
    std::unique_ptr<eora::lob_writer> writer;
    char16_t high_surrogate = 0;  // a piece of text ended between the two halves of a pair
    size_t read_next = 0;         // of a read in pieces: where its next piece starts
    size_t read_left = 0;         // of a read in pieces: what it still has to give
    uint64_t declared_amount = 0; // of a write in pieces: the total its first piece gave, 0 if none
    uint64_t written_amount = 0;  // of a write in pieces: the units sent so far
    std::shared_ptr<eora::lob_target> target;
    OCISession* ses = nullptr;
};

struct OCIDateTime : handle_base {
    OCIDateTime() : handle_base(OCI_DTYPE_TIMESTAMP) {}
    eora::datetime dt;
};

struct OCISnapshot {};

// Sets the error handle to ORA-`number` with its message; returns OCI_ERROR.
sword fail(OCIError* err, int number, const std::string& a1 = {}, const std::string& a2 = {});
sword fail(OCIError* err, const eora::eora_error& e);
// Client text arrives in UTF-16, `bytes` long.
std::u16string text16(const OraText* p, size_t bytes);
std::string text8(const OraText* p, size_t bytes);
std::string hex(const std::string& b);

// The session of a service context; null when it has none.
eora::session* session_of(OCISvcCtx* svchp);

// Reads one bound input value of iteration `iter`.
eora::value bind_value(OCIBind& b, ub4 iter);
// Whether a bound value travels as LONG.
bool sent_as_long(const OCIBind& b, const eora::value& v, const std::string& charset);
// The bind of placeholder `index` (named `name`) of a statement; null when unbound.
OCIBind* bind_for(OCIStmt& st, size_t index, const std::string& name);
// Hands the ROWID of a RETURNING ... INTO to its bind.
void deliver_rowid(OCIBind& b, ub4 iter, const std::string& rowid);

// Gives attribute `attr` of a parameter descriptor; false for one it has not.
bool param_attribute(const OCIParam& p, void* attributep, ub4* sizep, ub4 attr);

// Puts one fetched value into a define; true when it was cut short.
bool fill_define(OCIDefine& d, const eora::value& v, const eora::result_column& col, OCISession* ses);

} // namespace eoci
