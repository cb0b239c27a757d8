-- Integer, decimal and float division or modulo by zero is Msg 8134 and ends the statement.

-- case: integer division by zero
SELECT 1/0
-- expect-error: 8134

-- case: integer modulo by zero
SELECT 5 % 0
-- expect-error: 8134

-- case: decimal division by zero
SELECT 1.5 / 0.0
-- expect-error: 8134

-- case: float division by zero
SELECT CAST(1 AS float) / 0
-- expect-error: 8134

-- case: a zero variable as divisor
DECLARE @x int = 0
SELECT 10 / @x
-- expect-error: 8134

-- case: a zero column as divisor in a WHERE clause
CREATE TABLE t (a int NULL, b int NULL)
INSERT INTO t VALUES (4, 2), (1, 0)
SELECT a FROM t WHERE a / b > 1
-- expect-error: 8134

-- case: the refused insert stores nothing
CREATE TABLE t (a int NULL)
INSERT INTO t SELECT 1 / 0
GO
SELECT COUNT(*) FROM t
-- expect-error: 8134
-- expect: 0

-- case: the refused update changes nothing
CREATE TABLE t (a int NULL, b int NULL)
INSERT INTO t VALUES (6, 0)
UPDATE t SET a = a % b
GO
SELECT a FROM t
-- expect-error: 8134
-- expect: 6

-- case: division by NULL is NULL, other divisions are kept
SELECT 1 / NULL, 7 / 2, 7 % 3, -7 / 2, 10 / (3 - 1) * 2, 6 / CASE WHEN 1 = 1 THEN 3 END, 8 / ABS(-2)
-- expect: NULL | 3 | 1 | -3 | 10 | 2 | 4
