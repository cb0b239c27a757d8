-- EXEC sp_executesql with a parameter list: values by name or position, OUTPUT parameters, errors as SQL Server's.

-- case: values given by name
CREATE TABLE t (a int, b nvarchar(10))
INSERT INTO t VALUES (4, N'x'), (4, N'y'), (5, N'x')
EXEC sp_executesql N'SELECT a, b FROM t WHERE a = @p AND b = @q', N'@p int, @q nvarchar(10)', @p = 4, @q = N'x'
-- expect: 4 | x

-- case: values given by position, a variable among them
DECLARE @v int = 5
EXEC sp_executesql N'SELECT @p + 1, @q', N'@p int, @q nvarchar(10)', @v, N'z'
-- expect: 6 | z

-- case: a value takes the declared type of its parameter
EXEC sp_executesql N'SELECT @p + 1, @d', N'@p int, @d decimal(5, 2)', '41', 1.234
-- expect: 42 | 1.23

-- case: NULL as a value
EXEC sp_executesql N'SELECT ISNULL(@p, -1)', N'@p int', NULL
-- expect: -1

-- case: an OUTPUT parameter gives its value back to the caller's variable
CREATE TABLE t (a int)
INSERT INTO t VALUES (1), (2), (3)
DECLARE @cnt int = 0
EXEC sp_executesql N'SELECT @n = COUNT(*) FROM t', N'@n int OUTPUT', @n = @cnt OUTPUT
SELECT @cnt
-- expect: 3

-- case: an OUTPUT parameter reads the caller's value first
DECLARE @total int = 10
EXEC sp_executesql N'SET @n = @n * 2', N'@n int OUTPUT', @total OUTPUT
SELECT @total
-- expect: 20

-- case: a value not marked OUTPUT is not given back
DECLARE @cnt int = 7
EXEC sp_executesql N'SET @n = 1', N'@n int OUTPUT', @n = @cnt
SELECT @cnt
-- expect: 7

-- case: a parameter named as a variable of the caller leaves that variable as it was
DECLARE @p int = 1
EXEC sp_executesql N'SET @p = @p + 100', N'@p int', @p = 5
SELECT @p
-- expect: 1

-- case: the statement does not see the caller's variables
DECLARE @x int = 1
EXEC sp_executesql N'SELECT @x'
SELECT 'went on'
-- expect-error: 137
-- expect: went on

-- case: a variable the statement declares ends with it
EXEC sp_executesql N'DECLARE @inner int = 3 SELECT @inner * @p', N'@p int', @p = 2
SELECT 'went on'
-- expect: went on

-- case: the statement runs once for each turn of a loop with the values of that turn
CREATE TABLE t (a int)
DECLARE @i int = 0
WHILE @i < 3
BEGIN
    SET @i = @i + 1
    EXEC sp_executesql N'INSERT INTO t VALUES (@v * 10)', N'@v int', @v = @i
END
SELECT SUM(a), COUNT(*) FROM t
-- expect: 60 | 3

-- case: a parameter the list does not declare is 137
EXEC sp_executesql N'SELECT @p', N'@q int', @q = 1
SELECT 'went on'
-- expect-error: 137
-- expect: went on

-- case: a value for a name the list does not declare is 8145
EXEC sp_executesql N'SELECT @p', N'@p int', @p = 1, @r = 2
SELECT 'went on'
-- expect-error: 8145
-- expect: went on

-- case: a declared parameter without a value is 8178
EXEC sp_executesql N'SELECT @p, @q', N'@p int, @q int', @p = 1
SELECT 'went on'
-- expect-error: 8178
-- expect: went on

-- case: EXEC on the line after INSERT ... VALUES is a statement of its own
CREATE TABLE t (a int)
INSERT INTO t VALUES (1)
EXEC sp_executesql N'INSERT INTO t VALUES (@v)', N'@v int', 2
INSERT INTO t SELECT 3
EXEC sp_executesql N'SELECT SUM(a) FROM t'
-- expect: 6
