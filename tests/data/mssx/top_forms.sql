-- TOP with its count written bare or as an expression in parentheses, as scripts and views write it.

-- case: TOP (n) limits the rows
CREATE TABLE t (a int)
INSERT INTO t VALUES (1), (2), (3)
SELECT TOP (2) a FROM t ORDER BY a
-- expect: 1
-- expect: 2

-- case: TOP (expression) with a variable
CREATE TABLE t (a int)
INSERT INTO t VALUES (1), (2), (3)
DECLARE @n int = 1
SELECT TOP (@n + 1) a FROM t ORDER BY a DESC
-- expect: 3
-- expect: 2

-- case: TOP (100) PERCENT limits nothing
CREATE TABLE t (a int)
INSERT INTO t VALUES (1), (2), (3)
SELECT TOP (100) PERCENT a FROM t ORDER BY a
-- expect: 1
-- expect: 2
-- expect: 3

-- case: TOP (n) in a derived table ordered inside
CREATE TABLE t (a int)
INSERT INTO t VALUES (1), (2), (3)
SELECT x.a FROM (SELECT TOP (1) a FROM t ORDER BY a DESC) x
-- expect: 3

-- case: TOP () is a syntax error
SELECT TOP () 1
-- expect-error: 102
