-- A sql_variant keeps the base type of what was written into it.

-- case: each value keeps its base type and its properties
CREATE TABLE v (id int NOT NULL, x sql_variant NULL)
INSERT INTO v VALUES (1, 42)
INSERT INTO v VALUES (2, CAST(9000000000 AS bigint))
INSERT INTO v VALUES (3, CAST(7 AS smallint))
INSERT INTO v VALUES (4, CAST(200 AS tinyint))
INSERT INTO v VALUES (5, CAST(1 AS bit))
INSERT INTO v VALUES (6, CAST(12.5 AS decimal(38,10)))
INSERT INTO v VALUES (7, 12.50)
INSERT INTO v VALUES (8, CAST(3.25 AS money))
INSERT INTO v VALUES (9, CAST(0.1 AS float))
INSERT INTO v VALUES (10, CAST(0.1 AS real))
INSERT INTO v VALUES (11, 'abc')
INSERT INTO v VALUES (12, N'日本語')
INSERT INTO v VALUES (13, 0x0102FF)
INSERT INTO v VALUES (14, CAST('6F9619FF-8B86-D011-B42D-00C04FC964FF' AS uniqueidentifier))
INSERT INTO v VALUES (15, CAST('2021-03-04 05:06:07.1234567' AS datetime2(7)))
INSERT INTO v VALUES (16, CAST('2021-03-04' AS date))
INSERT INTO v VALUES (17, CAST('2021-03-04 05:06:07.123' AS datetime))
INSERT INTO v VALUES (18, NULL)
SELECT id, x, SQL_VARIANT_PROPERTY(x, 'BaseType'), SQL_VARIANT_PROPERTY(x, 'Precision'), SQL_VARIANT_PROPERTY(x, 'Scale'), SQL_VARIANT_PROPERTY(x, 'MaxLength') FROM v ORDER BY id
-- expect: 1 | 42 | int | 10 | 0 | 4
-- expect: 2 | 9000000000 | bigint | 19 | 0 | 8
-- expect: 3 | 7 | smallint | 5 | 0 | 2
-- expect: 4 | 200 | tinyint | 3 | 0 | 1
-- expect: 5 | 1 | bit | 1 | 0 | 1
-- expect: 6 | 12.5000000000 | decimal | 38 | 10 | 17
-- expect: 7 | 12.50 | numeric | 4 | 2 | 5
-- expect: 8 | 3.2500 | money | 19 | 4 | 8
-- expect: 9 | 0.1 | float | 53 | 0 | 8
-- expect: 10 | 0.1 | real | 24 | 0 | 4
-- expect: 11 | abc | varchar | 0 | 0 | 3
-- expect: 12 | 日本語 | nvarchar | 0 | 0 | 6
-- expect: 13 | 0102FF | varbinary | 0 | 0 | 3
-- expect: 14 | {6F9619FF-8B86-D011-B42D-00C04FC964FF} | uniqueidentifier | 0 | 0 | 16
-- expect: 15 | 2021-03-04 05:06:07.1234567 | datetime2 | 27 | 7 | 8
-- expect: 16 | 2021-03-04 | date | 10 | 0 | 3
-- expect: 17 | 2021-03-04 05:06:07.123 | datetime | 23 | 3 | 8
-- expect: 18 | NULL | NULL | NULL | NULL | NULL

-- case: a decimal keeps every digit, beyond what a double holds
CREATE TABLE d (x sql_variant NULL)
INSERT INTO d VALUES (1234567890123456789012345678.0123456789)
SELECT x, SQL_VARIANT_PROPERTY(x, 'BaseType') FROM d
-- expect: 1234567890123456789012345678.0123456789 | numeric

-- case: CAST back to the base type and to others
CREATE TABLE c (x sql_variant NULL)
INSERT INTO c VALUES (CAST(12.75 AS decimal(10,2)))
SELECT CAST(x AS decimal(10,2)), CAST(x AS int), CAST(x AS float), CAST(x AS nvarchar(20)) FROM c
-- expect: 12.75 | 12 | 12.75 | 12.75

-- case: UPDATE gives the new value its own type
CREATE TABLE u (x sql_variant NULL)
INSERT INTO u VALUES (1)
UPDATE u SET x = CAST(2.5 AS decimal(5,1))
SELECT x, SQL_VARIANT_PROPERTY(x, 'BaseType'), SQL_VARIANT_PROPERTY(x, 'Scale') FROM u
-- expect: 2.5 | decimal | 1

-- case: CAST to sql_variant keeps the type of the expression
SELECT SQL_VARIANT_PROPERTY(CAST(CAST(5 AS smallint) AS sql_variant), 'BaseType'), SQL_VARIANT_PROPERTY(CAST(N'ab' AS sql_variant), 'MaxLength')
-- expect: smallint | 4

-- case: a sql_variant cannot hold a max type
CREATE TABLE m (x sql_variant NULL)
INSERT INTO m VALUES (CAST(N'long' AS nvarchar(max)))
-- expect-error: 206

-- case: values of the types their plain form implies are found by comparison
CREATE TABLE f (id int NOT NULL, x sql_variant NULL)
INSERT INTO f VALUES (1, 42)
INSERT INTO f VALUES (2, N'abc')
INSERT INTO f VALUES (3, CAST(0.5 AS float))
SELECT id FROM f WHERE x = 42 OR x = N'abc' OR x = CAST(0.5 AS float) ORDER BY id
-- expect: 1
-- expect: 2
-- expect: 3

-- case: a stored value whose mark names no type is read as its text
CREATE TABLE g (x sql_variant NULL)
INSERT INTO g VALUES (CAST(1 AS smallint))
UPDATE g SET x = CAST(NCHAR(31) + N'nosuchtype' + NCHAR(31) + N'1' AS nvarchar(20))
SELECT LEN(CAST(x AS nvarchar(40))), SQL_VARIANT_PROPERTY(x, 'BaseType') FROM g
-- expect: 13 | nvarchar

-- case: exact numbers of every type are equal by value, a float only to an approximate number
CREATE TABLE e (id int NOT NULL, x sql_variant NULL)
INSERT INTO e VALUES (1, 12)
INSERT INTO e VALUES (2, CAST(12.50 AS decimal(5,2)))
INSERT INTO e VALUES (3, CAST(12.5 AS money))
INSERT INTO e VALUES (4, CAST(12.5 AS float))
INSERT INTO e VALUES (5, CAST(12 AS bigint))
INSERT INTO e VALUES (6, CAST(12 AS tinyint))
INSERT INTO e VALUES (7, N'12.5')
INSERT INTO e VALUES (8, CAST(12.5 AS real))
SELECT 'exact', id FROM e WHERE x = 12.50
UNION ALL SELECT 'int', id FROM e WHERE 12 = x
UNION ALL SELECT 'float', id FROM e WHERE x = CAST(12.5 AS float)
UNION ALL SELECT 'text', id FROM e WHERE x = N'12.5'
ORDER BY 1, 2
-- expect: exact | 2
-- expect: exact | 3
-- expect: float | 4
-- expect: float | 8
-- expect: int | 1
-- expect: int | 5
-- expect: int | 6
-- expect: text | 7

-- case: ranges, lists and inequalities compare within the family
CREATE TABLE r (id int NOT NULL, x sql_variant NULL)
INSERT INTO r VALUES (1, 5)
INSERT INTO r VALUES (2, CAST(7.25 AS decimal(4,2)))
INSERT INTO r VALUES (3, CAST(9 AS smallint))
INSERT INTO r VALUES (4, CAST(8 AS float))
INSERT INTO r VALUES (5, 'eight')
INSERT INTO r VALUES (6, NULL)
SELECT 'between', id FROM r WHERE x BETWEEN 6 AND 9.5
UNION ALL SELECT 'not between', id FROM r WHERE x NOT BETWEEN 6 AND 9.5
UNION ALL SELECT 'in', id FROM r WHERE x IN (5, 7.250, 'EIGHT')
UNION ALL SELECT 'not in', id FROM r WHERE x NOT IN (5, 7.250, 'EIGHT')
UNION ALL SELECT 'greater', id FROM r WHERE x > 7
UNION ALL SELECT 'not equal', id FROM r WHERE x <> 9
ORDER BY 1, 2
-- expect: between | 2
-- expect: between | 3
-- expect: greater | 2
-- expect: greater | 3
-- expect: greater | 4
-- expect: in | 1
-- expect: in | 2
-- expect: in | 5
-- expect: not between | 1
-- expect: not between | 4
-- expect: not between | 5
-- expect: not equal | 1
-- expect: not equal | 2
-- expect: not equal | 4
-- expect: not equal | 5
-- expect: not in | 3
-- expect: not in | 4

-- case: text compares by the collation, case and trailing blanks not counted
CREATE TABLE t (id int NOT NULL, x sql_variant NULL)
INSERT INTO t VALUES (1, 'abc')
INSERT INTO t VALUES (2, N'ABC  ')
INSERT INTO t VALUES (3, CAST('Abc' AS char(6)))
INSERT INTO t VALUES (4, CAST('abd' AS nchar(3)))
INSERT INTO t VALUES (5, 0x616263)
SELECT 'equal', id FROM t WHERE x = 'aBc'
UNION ALL SELECT 'less', id FROM t WHERE x < N'ABD'
ORDER BY 1, 2
-- expect: equal | 1
-- expect: equal | 2
-- expect: equal | 3
-- expect: less | 1
-- expect: less | 2
-- expect: less | 3
-- expect: less | 5

-- case: ORDER BY, MIN and MAX follow the family precedence
CREATE TABLE o (id int NOT NULL, x sql_variant NULL)
INSERT INTO o VALUES (1, CAST(50.0 AS float))
INSERT INTO o VALUES (2, 5000)
INSERT INTO o VALUES (3, CAST('124000' AS char(6)))
INSERT INTO o VALUES (4, CAST('2001-01-01' AS date))
INSERT INTO o VALUES (5, 0xFF)
INSERT INTO o VALUES (6, CAST('6F9619FF-8B86-D011-B42D-00C04FC964FF' AS uniqueidentifier))
INSERT INTO o VALUES (7, NULL)
INSERT INTO o VALUES (8, CAST(12.5 AS decimal(3,1)))
INSERT INTO o VALUES (9, CAST('10:00' AS time))
INSERT INTO o VALUES (10, CAST('2001-01-01 08:00' AS datetime))
SELECT id FROM o ORDER BY x, id
-- expect: 7
-- expect: 6
-- expect: 5
-- expect: 3
-- expect: 8
-- expect: 2
-- expect: 1
-- expect: 9
-- expect: 4
-- expect: 10

-- case: MIN and MAX of a mixed column
CREATE TABLE mm (x sql_variant NULL)
INSERT INTO mm VALUES (CAST(50.0 AS float))
INSERT INTO mm VALUES (5000)
INSERT INTO mm VALUES ('124000')
INSERT INTO mm VALUES (NULL)
SELECT MIN(x), MAX(x), SQL_VARIANT_PROPERTY(MIN(x), 'BaseType'), SQL_VARIANT_PROPERTY(MAX(x), 'BaseType') FROM mm
-- expect: 124000 | 50 | varchar | float

-- case: CAST to sql_variant compares by family as a column does
SELECT CASE WHEN CAST(50000 AS sql_variant) < CAST(5E1 AS sql_variant) THEN 'less' ELSE 'not less' END, CASE WHEN CAST('123' AS sql_variant) < CAST(111 AS sql_variant) THEN 'less' ELSE 'not less' END, CASE WHEN CAST(2 AS sql_variant) = CAST(2.0 AS sql_variant) THEN 'equal' ELSE 'not equal' END
-- expect: less | less | equal

-- case: GROUP BY and DISTINCT put equal values of one family together
CREATE TABLE gd (x sql_variant NULL)
INSERT INTO gd VALUES (1)
INSERT INTO gd VALUES (CAST(1.00 AS decimal(3,2)))
INSERT INTO gd VALUES (CAST(1 AS float))
INSERT INTO gd VALUES ('a')
INSERT INTO gd VALUES (N'A ')
INSERT INTO gd VALUES (NULL)
INSERT INTO gd VALUES (NULL)
SELECT COUNT(*), MIN(CAST(SQL_VARIANT_PROPERTY(x, 'BaseType') AS varchar(20))) FROM gd GROUP BY x ORDER BY x
-- expect: 2 | NULL
-- expect: 2 | nvarchar
-- expect: 2 | decimal
-- expect: 1 | float

-- case: DISTINCT counts each value once
CREATE TABLE dc (x sql_variant NULL)
INSERT INTO dc VALUES (1)
INSERT INTO dc VALUES (CAST(1 AS bigint))
INSERT INTO dc VALUES ('b')
INSERT INTO dc VALUES ('B')
INSERT INTO dc VALUES (CAST(2 AS real))
SELECT COUNT(*) FROM (SELECT DISTINCT x FROM dc) d
-- expect: 3

-- case: NULL matches no comparison
CREATE TABLE n (id int NOT NULL, x sql_variant NULL)
INSERT INTO n VALUES (1, 1)
INSERT INTO n VALUES (2, NULL)
SELECT 'equal', id FROM n WHERE x = NULL
UNION ALL SELECT 'not equal', id FROM n WHERE x <> 2
UNION ALL SELECT 'is null', id FROM n WHERE x IS NULL
UNION ALL SELECT 'case', id FROM n WHERE CASE WHEN x = 1 THEN 1 ELSE 0 END = 0
ORDER BY 1, 2
-- expect: case | 2
-- expect: is null | 2
-- expect: not equal | 1

-- case: a join on sql_variant columns matches values of one family
CREATE TABLE ja (id int NOT NULL, x sql_variant NULL)
CREATE TABLE jb (name varchar(10) NOT NULL, y sql_variant NULL)
INSERT INTO ja VALUES (1, 3)
INSERT INTO ja VALUES (2, 'k')
INSERT INTO ja VALUES (3, CAST(3 AS float))
INSERT INTO jb VALUES ('three', CAST(3.0 AS decimal(2,1)))
INSERT INTO jb VALUES ('kay', N'K  ')
SELECT ja.id, jb.name FROM ja JOIN jb ON ja.x = jb.y ORDER BY ja.id
-- expect: 1 | three
-- expect: 2 | kay

-- case: a primary key on sql_variant refuses a value equal to one it holds
CREATE TABLE pk (x sql_variant NOT NULL PRIMARY KEY)
INSERT INTO pk VALUES (1)
INSERT INTO pk VALUES (CAST(1 AS float))
INSERT INTO pk VALUES ('one')
INSERT INTO pk VALUES (CAST(1.0 AS decimal(2,1)))
-- expect-error: 2627

-- case: a unique index on sql_variant takes values of different families
CREATE TABLE ux (x sql_variant NULL)
CREATE UNIQUE INDEX ux_x ON ux (x)
INSERT INTO ux VALUES (1)
INSERT INTO ux VALUES (CAST(1 AS float))
INSERT INTO ux VALUES (N'1')
SELECT SQL_VARIANT_PROPERTY(x, 'BaseType') FROM ux WHERE x = 1.0
-- expect: int

-- case: IN a subquery and CASE x WHEN compare the other values as sql_variants of their own type
CREATE TABLE q (id int NOT NULL, x sql_variant NULL)
CREATE TABLE src (d decimal(5,2) NULL, s varchar(5) NULL)
INSERT INTO q VALUES (1, 12)
INSERT INTO q VALUES (2, CAST(12 AS float))
INSERT INTO q VALUES (3, N'Abc')
INSERT INTO src VALUES (12.00, 'abc  ')
SELECT id, CASE x WHEN 12.0 THEN 'exact' WHEN 'ABC' THEN 'text' ELSE 'other' END FROM q WHERE x IN (SELECT d FROM src) OR x IN (SELECT TOP 1 s FROM src) OR x = CAST(12 AS real) ORDER BY id
-- expect: 1 | exact
-- expect: 2 | other
-- expect: 3 | text
