// The statements of a batch as its first walk finds them: each one's kind and tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/mssx/mssx_lexer.h"

// One value per statement the batch runner dispatches on.
enum class mssx_statement_kind : uint8_t {
    empty,             // a lone ";"
    label,             // name:
    try_catch,         // BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH
    if_else,           // IF condition statement [ELSE statement]
    while_loop,        // WHILE condition statement
    block,             // BEGIN ... END
    begin_transaction, // BEGIN TRAN[SACTION] [name]
    break_loop,        // BREAK
    continue_loop,     // CONTINUE
    return_batch,      // RETURN
    use,               // USE database
    set,               // SET option ... | SET @variable = ...
    create,            // CREATE ...
    drop,              // DROP ...
    alter,             // ALTER ...
    insert,            // INSERT
    bulk_insert,       // BULK INSERT
    update_delete,     // UPDATE, DELETE, TRUNCATE
    select,            // SELECT, WITH ... SELECT
    raiserror,         // RAISERROR
    go_to,             // GOTO label
    fetch,             // FETCH
    cursor,            // OPEN, CLOSE, DEALLOCATE of a cursor
    declare_cursor,    // DECLARE name CURSOR ...
    checkpoint,        // CHECKPOINT
    not_run,           // MERGE, WAITFOR, DBCC, GRANT ...: known, and refused alone
    throw_error,       // THROW
    declare,           // DECLARE @variable ...
    exec,              // EXEC, EXECUTE
    print,             // PRINT
    transaction_end,   // COMMIT, ROLLBACK
    misplaced,         // ELSE or END with no IF or BEGIN: a syntax error when it runs
};

struct mssx_statement {
    mssx_statement_kind kind = mssx_statement_kind::empty;
    size_t begin = 0; // its first token
    // The token after it: after a simple statement's last token (its ";" not
    // counted), after the first words of a label, BEGIN TRY or BEGIN TRAN;
    // for IF and WHILE the first token of the body, for BEGIN ... END its END.
    size_t end = 0;
};

// The statement at p of T, which does not reach past limit. Throws the syntax
// errors its first words show.
mssx_statement mssx_parse_statement(const std::vector<mssx_token>& T, size_t p, size_t limit);

// Whether the token begins a statement.
bool mssx_is_statement_start(const mssx_token& t);
