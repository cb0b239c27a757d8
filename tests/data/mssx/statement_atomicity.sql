-- A statement that writes rows changes all of them or none; the batch goes on after it.

-- case: a multi-row INSERT whose second row fails keeps none of its rows
CREATE TABLE t (a tinyint)
INSERT INTO t VALUES (1), (300)
SELECT COUNT(*) FROM t
-- expect-error: 220
-- expect: 0

-- case: INSERT ... SELECT whose last row breaks a key keeps none of its rows
CREATE TABLE s (a int)
INSERT INTO s VALUES (1), (2), (2)
CREATE TABLE k (a int NOT NULL PRIMARY KEY)
INSERT INTO k SELECT a FROM s
SELECT COUNT(*) FROM k
-- expect-error: 2627
-- expect: 0

-- case: an UPDATE that fails on a later row changes none
CREATE TABLE t (a tinyint)
INSERT INTO t VALUES (2), (3)
UPDATE t SET a = a * 100
SELECT SUM(a) FROM t
-- expect-error: 220
-- expect: 5

-- case: the statements before a failed one keep their rows
CREATE TABLE t (a tinyint)
INSERT INTO t VALUES (7)
INSERT INTO t VALUES (8), (900)
INSERT INTO t VALUES (9)
SELECT SUM(a) FROM t
-- expect-error: 220
-- expect: 16
