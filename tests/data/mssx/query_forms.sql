-- FROM lists, set operations and joins as install scripts write them.

-- case: a comma after a join's ON condition starts a new FROM item
CREATE TABLE a (x int)
CREATE TABLE b (x int, y int)
CREATE TABLE c (y int, z nvarchar(6))
INSERT INTO a VALUES (1), (2)
INSERT INTO b VALUES (1, 10), (2, 20)
INSERT INTO c VALUES (10, N'ten'), (20, N'twenty')
SELECT a.x, c.z FROM a JOIN b ON a.x = b.x, c WHERE c.y = b.y ORDER BY a.x
-- expect: 1 | ten
-- expect: 2 | twenty

-- case: the FROM item after the ON condition has an alias and joins of its own
CREATE TABLE a (x int)
CREATE TABLE b (x int, y int)
CREATE TABLE c (y int, w int)
CREATE TABLE d (w int, z nvarchar(6))
INSERT INTO a VALUES (1), (2)
INSERT INTO b VALUES (1, 10), (2, 20)
INSERT INTO c VALUES (10, 100), (20, 200)
INSERT INTO d VALUES (100, N'one'), (200, N'two')
SELECT a.x, dd.z FROM a LEFT JOIN b ON a.x = b.x AND b.y > 0, c AS cc INNER JOIN d dd ON cc.w = dd.w
WHERE cc.y = b.y ORDER BY a.x
-- expect: 1 | one
-- expect: 2 | two

-- case: EXCEPT before a query in parentheses
CREATE TABLE t (a int)
CREATE TABLE u (a int)
INSERT INTO t VALUES (1), (2), (3)
INSERT INTO u VALUES (2)
SELECT a FROM t EXCEPT (SELECT a FROM u) ORDER BY a
-- expect: 1
-- expect: 3

-- case: INTERSECT before a query in parentheses
CREATE TABLE t (a int)
CREATE TABLE u (a int)
INSERT INTO t VALUES (1), (2), (3)
INSERT INTO u VALUES (2), (3), (4)
SELECT a FROM t INTERSECT (SELECT a FROM u) ORDER BY a
-- expect: 2
-- expect: 3

-- case: UNION and UNION ALL before queries in parentheses
CREATE TABLE t (a int)
CREATE TABLE u (a int)
INSERT INTO t VALUES (1), (2)
INSERT INTO u VALUES (2), (3)
SELECT a FROM t UNION (SELECT a FROM u) UNION ALL (SELECT a FROM u WHERE a = 3) ORDER BY a
-- expect: 1
-- expect: 2
-- expect: 3
-- expect: 3

-- case: a query in parentheses keeps its own TOP and ORDER BY
CREATE TABLE t (a int)
CREATE TABLE u (a int)
INSERT INTO t VALUES (1)
INSERT INTO u VALUES (5), (7), (6)
SELECT a FROM t UNION ALL (SELECT TOP 1 a FROM u ORDER BY a DESC) ORDER BY a
-- expect: 1
-- expect: 7

-- case: CROSS APPLY is refused alone
CREATE TABLE t (a int)
INSERT INTO t VALUES (1)
SELECT t.a, x.b FROM t CROSS APPLY (SELECT t.a + 1 AS b) x
SELECT 'went on'
-- expect-error: 50000
-- expect: went on

-- case: OUTER APPLY is refused alone
CREATE TABLE t (a int)
INSERT INTO t VALUES (1)
SELECT t.a, x.b FROM t OUTER APPLY (SELECT TOP 1 a AS b FROM t) AS x
SELECT 'went on'
-- expect-error: 50000
-- expect: went on
