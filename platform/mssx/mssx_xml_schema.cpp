// Typed xml values: the collection's text is compiled by libxml2 into one
// schema for each top-level xs:schema, kept per handle while the text stays
// the same; each top-level element of a value is validated by the schema of
// its namespace, as a validation root.
#include "platform/mssx/mssx_xml_schema.h"
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_xml.h"

namespace {

constexpr const char* k_function = "mssx_xml_typed";
constexpr int k_function_args = 4;
// Parses a value's content under a root of its own, so that several top-level nodes make one document.
constexpr std::string_view k_wrapper_open = "<mssx_content>";
constexpr std::string_view k_wrapper_close = "</mssx_content>";
constexpr const char* k_xsd_namespace = "http://www.w3.org/2001/XMLSchema";
constexpr int k_parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct doc_free {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct schema_free {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
struct parser_free {
    void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct validator_free {
    void operator()(xmlSchemaValidCtxt* v) const { xmlSchemaFreeValidCtxt(v); }
};
struct buffer_free {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
struct xml_text_free {
    void operator()(xmlChar* t) const { xmlFree(t); }
};
struct statement_free {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using doc_ptr = std::unique_ptr<xmlDoc, doc_free>;

// The first error libxml2 reports.
struct fault {
    int code = 0;
    std::string message;
    xmlNode* node = nullptr;
};

void keep_first(void* data, xmlErrorPtr e)
{
    auto* f = static_cast<std::optional<fault>*>(data);
    if (!e || e->level < XML_ERR_ERROR || *f) return;
    std::string m = e->message ? e->message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ' || m.back() == '.')) m.pop_back();
    *f = fault{e->code, m, static_cast<xmlNode*>(e->node)};
}

doc_ptr parse_wrapped(const std::string& text)
{
    std::string wrapped = std::string(k_wrapper_open) + text + std::string(k_wrapper_close);
    if (wrapped.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    return doc_ptr(xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8", k_parse_options));
}

std::string text_of(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

bool is_blank_text(const xmlNode* n)
{
    for (const xmlChar* p = n->content; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// SQL Server's location of a node: /*:a[1]/*:b[2], counting the elements of the same name before it.
std::string location(const xmlNode* n)
{
    std::string path;
    for (; n && n->parent && n->parent->type == XML_ELEMENT_NODE; n = n->parent) {
        if (n->type == XML_ATTRIBUTE_NODE) {
            path = "/@" + text_of(n->name) + path;
            continue;
        }
        if (n->type != XML_ELEMENT_NODE) continue;
        int index = 1;
        for (const xmlNode* s = n->prev; s; s = s->prev)
            if (s->type == XML_ELEMENT_NODE && xmlStrEqual(s->name, n->name)) ++index;
        path = "/*:" + text_of(n->name) + "[" + std::to_string(index) + "]" + path;
    }
    return path.empty() ? "/" : path;
}

// The schemas of one collection text, by target namespace.
struct compiled_collection {
    std::string definition;
    std::vector<std::pair<std::string, std::unique_ptr<xmlSchema, schema_free>>> schemas;

    const xmlSchema* for_namespace(const std::string& ns) const
    {
        for (auto& [target, schema] : schemas)
            if (target == ns) return schema.get();
        return nullptr;
    }
};

[[noreturn]] void schema_refused(const std::string& why) { mssx_raise(mssx_msg::xml_schema_invalid, {why}); }

std::unique_ptr<xmlSchema, schema_free> compile_one(xmlDoc* doc, xmlNode* element)
{
    std::unique_ptr<xmlBuffer, buffer_free> buf(xmlBufferCreate());
    if (!buf || xmlNodeDump(buf.get(), doc, element, 0, 0) < 0) schema_refused("it cannot be read");
    std::unique_ptr<xmlSchemaParserCtxt, parser_free> parser(xmlSchemaNewMemParserCtxt(
        reinterpret_cast<const char*>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get())));
    if (!parser) schema_refused("it cannot be read");
    std::optional<fault> f;
    xmlSchemaSetParserStructuredErrors(parser.get(), keep_first, &f);
    std::unique_ptr<xmlSchema, schema_free> schema(xmlSchemaParse(parser.get()));
    if (!schema) schema_refused(f ? f->message : "it is not a schema");
    return schema;
}

std::shared_ptr<const compiled_collection> compile(const std::string& definition)
{
    mssx_xml_library_ready();
    std::string content = mssx_xml_content(definition);
    doc_ptr doc = parse_wrapped(content);
    if (!doc) schema_refused("it cannot be read");
    auto out = std::make_shared<compiled_collection>();
    out->definition = definition;
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && is_blank_text(n)) continue;
        if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) continue;
        if (n->type != XML_ELEMENT_NODE || !xmlStrEqual(n->name, BAD_CAST "schema") || !n->ns ||
            !xmlStrEqual(n->ns->href, BAD_CAST k_xsd_namespace))
            schema_refused("only xs:schema elements may be given");
        std::unique_ptr<xmlChar, xml_text_free> target(xmlGetProp(n, BAD_CAST "targetNamespace"));
        out->schemas.emplace_back(text_of(target.get()), compile_one(doc.get(), n));
    }
    if (out->schemas.empty()) schema_refused("it holds no xs:schema");
    return out;
}

[[noreturn]] void invalid(const fault& f, const xmlNode* root)
{
    if (f.code == XML_SCHEMAV_CVC_ELT_1 && f.node)
        mssx_raise(mssx_msg::xml_declaration_not_found, {text_of(f.node->name), location(f.node)});
    mssx_raise(mssx_msg::xml_validation_failed, {f.message, location(f.node ? f.node : root)});
}

void validate(const compiled_collection& collection, const std::string& value, bool document)
{
    doc_ptr doc = parse_wrapped(value);
    if (!doc) return; // not reached: the value was checked as xml when it was converted
    const xmlNode* top = xmlDocGetRootElement(doc.get());
    int elements = 0;
    for (const xmlNode* n = top->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) ++elements;
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && !is_blank_text(n)) {
            if (document) mssx_raise(mssx_msg::xml_not_document);
            mssx_raise(mssx_msg::xml_text_not_allowed, {"/"});
        }
    }
    if (document && elements != 1) mssx_raise(mssx_msg::xml_not_document);
    for (xmlNode* n = top->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const xmlSchema* schema = collection.for_namespace(n->ns ? text_of(n->ns->href) : "");
        if (!schema) mssx_raise(mssx_msg::xml_declaration_not_found, {text_of(n->name), location(n)});
        std::unique_ptr<xmlSchemaValidCtxt, validator_free> v(xmlSchemaNewValidCtxt(const_cast<xmlSchema*>(schema)));
        if (!v) mssx_raise(mssx_msg::xml_validation_failed, {"the validator cannot start", location(n)});
        std::optional<fault> f;
        xmlSchemaSetValidStructuredErrors(v.get(), keep_first, &f);
        if (xmlSchemaValidateOneElement(v.get(), n) != 0)
            invalid(f.value_or(fault{0, "the element is not valid", n}), n);
    }
}

// The collections compiled on one handle, by name; a new text under a name is compiled again.
class collection_cache {
public:
    std::shared_ptr<const compiled_collection> get(const std::string& name, const std::string& definition)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = by_name_.find(name);
        if (it != by_name_.end() && it->second->definition == definition) return it->second;
        auto compiled = compile(definition);
        by_name_[name] = compiled;
        return compiled;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const compiled_collection>> by_name_;
};

std::string collection_text(sqlite3* db, const std::string& schema, const std::string& name)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "SELECT definition FROM mssx_xml_schema_collections WHERE schema_name=?1 AND name=?2", -1,
                       &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, statement_free> st(raw);
    if (!st) mssx_raise(mssx_msg::xml_collection_missing, {name});
    sqlite3_bind_text(st.get(), 1, schema.c_str(), static_cast<int>(schema.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.get()) != SQLITE_ROW) mssx_raise(mssx_msg::xml_collection_missing, {name});
    const unsigned char* text = sqlite3_column_text(st.get(), 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void fn_typed(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
            std::string schema = mssx_sql_fn::arg_text(argv[1]);
            std::string name = mssx_sql_fn::arg_text(argv[2]);
            std::string definition = collection_text(sqlite3_context_db_handle(ctx), schema, name);
            auto* cache = static_cast<collection_cache*>(sqlite3_user_data(ctx));
            validate(*cache->get(schema + "." + name, definition), mssx_sql_fn::arg_text(argv[0]),
                     sqlite3_value_int(argv[3]) != 0);
        }
        sqlite3_result_int(ctx, 1);
    } catch (const mssx_error& e) {
        mssx_sql_fn::fail(ctx, e);
    }
}

void drop_cache(void* p) { delete static_cast<collection_cache*>(p); }

} // namespace

void mssx_xml_check_schema(const std::string& definition) { compile(definition); }

std::string mssx_xml_check_clause(const mssx_column_def& d)
{
    if (d.xml_collection.empty() || d.type.name != "xml") return {};
    return std::string(" CHECK (") + k_function + "(" + mssx_sq_ident(d.name) + ", " +
           mssx_sq_literal(d.xml_collection_schema) + ", " + mssx_sq_literal(d.xml_collection) + ", " +
           (d.xml_document ? "1" : "0") + "))";
}

void mssx_register_xml_functions(sqlite3* db)
{
    // the handle owns the cache from here on and frees it when it closes
    auto cache = std::make_unique<collection_cache>();
    sqlite3_create_function_v2(db, k_function, k_function_args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, cache.release(),
                               fn_typed, nullptr, nullptr, drop_cache);
}
