-- What the embedded server refuses, each statement alone: the statements after it run.

-- case: GRANT is refused alone
CREATE TABLE t (a int)
GRANT SELECT, INSERT ON t TO public
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: REVOKE is refused alone
CREATE TABLE t (a int)
REVOKE SELECT ON t FROM public
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: DENY is refused alone
CREATE TABLE t (a int)
DENY SELECT ON t TO public
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: MERGE is refused alone and changes nothing
CREATE TABLE t (a int)
CREATE TABLE s (a int)
INSERT INTO s VALUES (1)
MERGE t USING s ON t.a = s.a WHEN NOT MATCHED THEN INSERT (a) VALUES (s.a);
SELECT COUNT(*) FROM t
-- expect-error: 50000
-- expect: 0

-- case: DBCC is refused alone
CREATE TABLE t (id int IDENTITY(1, 1), a int)
DBCC CHECKIDENT ('t', RESEED, 0)
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: WAITFOR is refused alone
WAITFOR DELAY '00:00:01'
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: FETCH PRIOR, FIRST and ABSOLUTE are refused alone
DECLARE c CURSOR FOR SELECT 1
OPEN c
FETCH PRIOR FROM c
FETCH FIRST FROM c
FETCH ABSOLUTE 1 FROM c
FETCH NEXT FROM c
-- expect-error: 50000
-- expect: 1

-- case: a cursor FOR UPDATE is refused alone
CREATE TABLE t (a int)
DECLARE c CURSOR FOR SELECT a FROM t FOR UPDATE OF a
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: GOTO to a label inside a block is refused
GOTO inner
IF 1 = 1
BEGIN
inner:
    SELECT 'inside'
END
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: SAVE TRAN is refused alone
SAVE TRAN point
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: BACKUP and RESTORE are refused alone
BACKUP DATABASE d TO DISK = 'x.bak'
RESTORE DATABASE d FROM DISK = 'x.bak'
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: RECONFIGURE, KILL, SHUTDOWN and REVERT are refused alone
RECONFIGURE
KILL 99
REVERT
SHUTDOWN
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: READTEXT, WRITETEXT and UPDATETEXT are refused alone
CREATE TABLE t (a text)
READTEXT t.a 0x00 0 1
WRITETEXT t.a 0x00 'x'
UPDATETEXT t.a 0x00 0 NULL 'x'
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: ALTER TABLE DROP COLUMN is refused and the column stays
CREATE TABLE t (a int, b int)
ALTER TABLE t DROP COLUMN b
SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID('t')
-- expect-error: 50000
-- expect: 2

-- case: ALTER DATABASE other than SET is refused
ALTER DATABASE CURRENT MODIFY NAME = other
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: CREATE TYPE other than an alias type is refused
CREATE TYPE dbo.pair AS TABLE (a int, b int)
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: a table variable is refused with 2715
DECLARE @t TABLE (a int)
-- expect-error: 2715

-- case: SELECT ... INTO is refused with 102
CREATE TABLE t (a int)
SELECT a INTO t2 FROM t
-- expect-error: 102

-- case: TOP ... PERCENT is refused with 102
CREATE TABLE t (a int)
SELECT TOP 50 PERCENT a FROM t
-- expect-error: 102

-- case: a stored procedure is kept but not run
CREATE PROCEDURE p AS SELECT 1
GO
EXEC p
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: a query of a table of another database is refused
SELECT name FROM master.dbo.spt_values
-- expect-error: 50000

-- case: a catalog view named with a database answers for the current one
CREATE TABLE t (a int)
SELECT name FROM master.sys.tables
-- expect: t

-- case: sp_executesql of a parameter its list does not declare is refused
EXEC sp_executesql N'SELECT @p', N'@q int', @q = 4
-- expect-error: 137

-- case: THROW raises its error and ends the batch
SELECT 'before'
THROW 51000, 'stop here', 1;
SELECT 'after'
-- expect-error: 51000
-- expect: before
