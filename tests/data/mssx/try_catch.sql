-- An error in a TRY block goes to its CATCH block, which reads it with the ERROR_ functions.

-- case: a duplicate key is caught with its number, severity, state and line
CREATE TABLE t (a int NOT NULL PRIMARY KEY)
INSERT INTO t VALUES (1)
GO
BEGIN TRY
    INSERT INTO t VALUES (1)
    INSERT INTO t VALUES (2)
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_LINE(), ERROR_PROCEDURE(), (SELECT COUNT(*) FROM t)
END CATCH
-- expect: 2627 | 14 | 1 | 2 | NULL | 1

-- case: the rest of the TRY block is passed over, the batch goes on after the CATCH block
CREATE TABLE t (a int NOT NULL)
BEGIN TRY
    INSERT INTO t VALUES (1)
    SELECT CAST('x' AS int)
    INSERT INTO t VALUES (2)
END TRY
BEGIN CATCH
    INSERT INTO t VALUES (10)
END CATCH
INSERT INTO t VALUES (100)
SELECT SUM(a) FROM t
-- expect: 111

-- case: a TRY block without an error passes over its CATCH block
DECLARE @r int = 0
BEGIN TRY
    SET @r = 1
END TRY
BEGIN CATCH
    SET @r = 2
END CATCH
SELECT @r
-- expect: 1

-- case: ERROR_MESSAGE gives the text of the error
BEGIN TRY
    SELECT CAST('abc' AS int)
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 245 | Conversion failed when converting the varchar value 'abc' to data type int.

-- case: outside a CATCH block the ERROR_ functions are NULL
SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_LINE()
-- expect: NULL | NULL | NULL

-- case: RAISERROR of severity 11 to 19 is caught with its state and formatted text
BEGIN TRY
    RAISERROR('bad value %d in %s', 16, 5, 42, 'col')
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_MESSAGE()
END CATCH
-- expect: 50000 | 16 | 5 | bad value 42 in col

-- case: RAISERROR of severity 10 is a message, not caught
DECLARE @r int = 0
BEGIN TRY
    RAISERROR('only a message', 10, 1)
    SET @r = 1
END TRY
BEGIN CATCH
    SET @r = 2
END CATCH
SELECT @r
-- expect: 1

-- case: THROW in a TRY block is caught with its number, text and state
BEGIN TRY
    THROW 50010, 'thrown here', 7;
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_MESSAGE()
END CATCH
-- expect: 50010 | 16 | 7 | thrown here

-- case: THROW alone in a CATCH block raises the caught error again and ends the batch
CREATE TABLE t (a int NOT NULL)
GO
BEGIN TRY
    INSERT INTO t VALUES (NULL)
END TRY
BEGIN CATCH
    INSERT INTO t VALUES (1);
    THROW;
END CATCH
INSERT INTO t VALUES (2)
-- expect-error: 515

-- case: after the rethrow nothing more of the batch runs
CREATE TABLE t (a int NOT NULL)
GO
BEGIN TRY
    INSERT INTO t VALUES (NULL)
END TRY
BEGIN CATCH
    INSERT INTO t VALUES (1);
    THROW;
END CATCH
INSERT INTO t VALUES (2)
GO
SELECT SUM(a), COUNT(*) FROM t
-- expect-error: 515

-- case: THROW alone outside a CATCH block is refused
THROW;
-- expect-error: 10704

-- case: a nested TRY block catches first; an error in its CATCH block goes to the outer one
DECLARE @inner nvarchar(100)
BEGIN TRY
    BEGIN TRY
        RAISERROR('inner', 16, 2)
    END TRY
    BEGIN CATCH
        SET @inner = ERROR_MESSAGE();
        THROW 50002, 'outer', 1;
    END CATCH
END TRY
BEGIN CATCH
    SELECT @inner, ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: inner | 50002 | outer

-- case: the CATCH block sees the error of its own TRY block after an inner one was handled
BEGIN TRY
    BEGIN TRY
        SELECT CAST('x' AS int)
    END TRY
    BEGIN CATCH
        PRINT 'handled'
    END CATCH
    RAISERROR('second', 16, 1)
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 50000 | second

-- case: an error in a loop inside TRY leaves the loop for the CATCH block
DECLARE @i int = 0
BEGIN TRY
    WHILE @i < 10
    BEGIN
        SET @i = @i + 1
        IF @i = 3 SELECT CAST('x' AS int)
    END
END TRY
BEGIN CATCH
    SELECT @i, ERROR_NUMBER()
END CATCH
-- expect: 3 | 245

-- case: TRY and CATCH inside BEGIN ... END and IF
DECLARE @r nvarchar(20) = N''
IF 1 = 1
BEGIN
    BEGIN TRY
        SELECT CAST(N'x' AS int)
    END TRY
    BEGIN CATCH
        SET @r = N'caught ' + CAST(ERROR_NUMBER() AS nvarchar(10))
    END CATCH
END
SELECT @r
-- expect: caught 245

-- case: the caught error is not sent to the client
BEGIN TRY
    SELECT CAST('x' AS int)
END TRY
BEGIN CATCH
END CATCH
SELECT 'went on'
-- expect: went on

-- case: a TRY block without its CATCH block is a syntax error of the batch
CREATE TABLE t (a int)
GO
INSERT INTO t VALUES (1)
BEGIN TRY
    SELECT 1
END TRY
SELECT 2
-- expect-error: 156
