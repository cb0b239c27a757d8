-- GOTO jumps to a label of the batch, forwards or backwards.

-- case: a forward jump passes over the statements between
DECLARE @r int = 0
GOTO skip
SET @r = 1
skip:
SET @r = @r + 10
SELECT @r
-- expect: 10

-- case: GOTO inside IF and BEGIN ... END leaves the block
CREATE TABLE t (a int)
INSERT INTO t VALUES (1)
IF @@ERROR <> 0 GOTO quit
IF (SELECT COUNT(*) FROM t) = 1
BEGIN
    INSERT INTO t VALUES (2)
    GOTO quit
    INSERT INTO t VALUES (3)
END
INSERT INTO t VALUES (4)
quit:
SELECT SUM(a) FROM t
-- expect: 3

-- case: a backward jump repeats the statements after its label
DECLARE @i int = 0
again:
SET @i = @i + 1
IF @i < 5 GOTO again
SELECT @i
-- expect: 5

-- case: GOTO out of a WHILE loop
DECLARE @i int = 0
WHILE 1 = 1
BEGIN
    SET @i = @i + 1
    IF @i = 4 GOTO done
END
done:
SELECT @i
-- expect: 4

-- case: a label no GOTO names changes nothing
DECLARE @r int = 1
here:
SELECT @r
-- expect: 1

-- case: GOTO to a label that is not declared is refused before anything runs
CREATE TABLE t (a int)
GO
INSERT INTO t VALUES (1)
GOTO nowhere
-- expect-error: 133

-- case: a label declared twice is refused
x:
SELECT 1
x:
SELECT 2
-- expect-error: 132

-- case: a jump back that never ends stops at the loop limit
lp:
GOTO lp
-- expect-error: 50000
