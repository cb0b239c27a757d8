-- Cursors: DECLARE ... CURSOR FOR, OPEN, FETCH NEXT ... INTO, @@FETCH_STATUS, CLOSE, DEALLOCATE.

-- case: the rows are fetched in the query's order until @@FETCH_STATUS is -1
CREATE TABLE t (a int NOT NULL, b nvarchar(10) NULL)
INSERT INTO t VALUES (1, N'x'), (2, NULL), (3, N'z')
GO
DECLARE @a int, @b nvarchar(10), @s nvarchar(100) = N'', @n int = 0
DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT a, b FROM t ORDER BY a DESC
OPEN c
FETCH NEXT FROM c INTO @a, @b
WHILE @@FETCH_STATUS = 0
BEGIN
    SET @s = @s + CAST(@a AS nvarchar(5)) + ISNULL(@b, N'-')
    SET @n = @n + 1
    FETCH NEXT FROM c INTO @a, @b
END
CLOSE c
DEALLOCATE c
SELECT @s, @n, @@FETCH_STATUS
-- expect: 3z2-1x | 3 | -1

-- case: a fetched value takes the variable's type
CREATE TABLE t (d decimal(10,3) NOT NULL)
INSERT INTO t VALUES (7.875)
GO
DECLARE @v int
DECLARE c CURSOR FOR SELECT d FROM t
OPEN c
FETCH c INTO @v
CLOSE c
DEALLOCATE c
SELECT @v
-- expect: 7

-- case: the rows are those OPEN read, with the variables as they were then
CREATE TABLE t (a int NOT NULL)
INSERT INTO t VALUES (1), (2), (3)
GO
DECLARE @min int = 1, @a int, @sum int = 0
DECLARE c CURSOR FOR SELECT a FROM t WHERE a > @min
SET @min = 2
OPEN c
SET @min = 0
INSERT INTO t VALUES (4)
FETCH NEXT FROM c INTO @a
WHILE @@FETCH_STATUS = 0
BEGIN
    SET @sum = @sum + @a
    FETCH NEXT FROM c INTO @a
END
CLOSE c
DEALLOCATE c
SELECT @sum
-- expect: 3

-- case: FETCH without INTO returns the row
CREATE TABLE t (a int NOT NULL, b varchar(5) NULL)
INSERT INTO t VALUES (7, 'seven')
GO
DECLARE c CURSOR FOR SELECT a, b FROM t
OPEN c
FETCH NEXT FROM c
-- expect: 7 | seven

-- case: a cursor stays open from one batch to the next of the session
CREATE TABLE t (a int NOT NULL)
INSERT INTO t VALUES (5), (6)
GO
DECLARE c CURSOR FOR SELECT a FROM t ORDER BY a
OPEN c
GO
DECLARE @a int
FETCH NEXT FROM c INTO @a
FETCH NEXT FROM c INTO @a
SELECT @a, @@FETCH_STATUS
-- expect: 6 | 0

-- case: FETCH with the wrong number of variables is refused
CREATE TABLE t (a int NOT NULL, b int NULL)
INSERT INTO t VALUES (1, 2)
GO
DECLARE @a int
DECLARE c CURSOR FOR SELECT a, b FROM t
OPEN c
FETCH NEXT FROM c INTO @a
-- expect-error: 16924

-- case: a cursor that is not declared
OPEN nothing
-- expect-error: 16916

-- case: FETCH from a cursor that is not open
DECLARE c CURSOR FOR SELECT 1
FETCH NEXT FROM c
-- expect-error: 16917

-- case: OPEN of an open cursor
DECLARE c CURSOR FOR SELECT 1
OPEN c
OPEN c
-- expect-error: 16905

-- case: a cursor declared twice
DECLARE c CURSOR FOR SELECT 1
DECLARE c CURSOR FOR SELECT 2
-- expect-error: 16915

-- case: after DEALLOCATE the name is free again
DECLARE c CURSOR FOR SELECT 1
DEALLOCATE c
DECLARE c CURSOR FOR SELECT 2
OPEN c
FETCH NEXT FROM c
-- expect: 2

-- case: a scrolling fetch is refused alone, the batch goes on
DECLARE c CURSOR FOR SELECT 1
OPEN c
FETCH LAST FROM c
SELECT 'went on'
-- expect-error: 50000
