-- hierarchyid values kept in SQL Server's binary form: each text with its
-- bytes, the methods over them, their order and what is refused.

-- case: the text of a node gives SQL Server's bytes
CREATE TABLE h (k int NOT NULL, node hierarchyid NULL)
INSERT INTO h VALUES (1, '/1/'), (2, '/1/3/'), (3, '/0/'), (4, '/-1/'), (5, '/1.2/'), (6, '/1/-2.18/')
SELECT k, node FROM h ORDER BY k
-- expect: 1 | 58
-- expect: 2 | 5BC0
-- expect: 3 | 48
-- expect: 4 | 3F80
-- expect: 5 | 6340
-- expect: 6 | 59FB0540

-- case: labels at the ends of the smaller ranges
CREATE TABLE h (k int NOT NULL, node hierarchyid NULL)
INSERT INTO h VALUES (1, '/3/'), (2, '/4/'), (3, '/8/'), (4, '/16/'), (5, '/79/'), (6, '/-8/'), (7, '/-9/')
SELECT k, node, node.ToString() FROM h ORDER BY k
-- expect: 1 | 78 | /3/
-- expect: 2 | 84 | /4/
-- expect: 3 | A2 | /8/
-- expect: 4 | C110 | /16/
-- expect: 5 | DBF0 | /79/
-- expect: 6 | 3880 | /-8/
-- expect: 7 | 2DF8 | /-9/

-- case: the root is an empty value
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES ('/')
SELECT DATALENGTH(node), node.GetLevel(), node.ToString() FROM h
-- expect: 0 | 0 | /

-- case: the largest and smallest labels keep their text
CREATE TABLE h (k int NOT NULL, node hierarchyid NULL)
INSERT INTO h VALUES (1, '/281479271683151/'), (2, '/-281479271682120/'), (3, '/4294972495.5200/'), (4, '/-4169.-4168/')
SELECT k, node.ToString(), DATALENGTH(node) FROM h ORDER BY k
-- expect: 1 | /281479271683151/ | 8
-- expect: 2 | /-281479271682120/ | 8
-- expect: 3 | /4294972495.5200/ | 13
-- expect: 4 | /-4169.-4168/ | 6

-- case: bytes stored as given and read back as text
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES (0x5BC0), (0x59FB0540)
UPDATE h SET node = '/2/' WHERE node = 0x5BC0
SELECT node.ToString(), CAST(node AS nvarchar(20)), CONVERT(varchar(20), node) FROM h ORDER BY node
-- expect: /1/-2.18/ | /1/-2.18/ | /1/-2.18/
-- expect: /2/ | /2/ | /2/

-- case: CAST of text to hierarchyid and back to bytes
SELECT CAST(CAST('/1/3/' AS hierarchyid) AS varbinary(10)), CAST(CAST(0x58 AS hierarchyid) AS nvarchar(10))
-- expect: 5BC0 | /1/

-- case: methods work on the bytes, chained
CREATE TABLE h (node hierarchyid NOT NULL)
INSERT INTO h VALUES ('/1.2/3/')
SELECT node.GetLevel(), node.GetAncestor(1), node.GetAncestor(1).ToString(), node.GetAncestor(2).ToString(), node.GetAncestor(3)
FROM h
-- expect: 2 | 6340 | /1.2/ | / | NULL

-- case: IsDescendantOf compares levels, not text
CREATE TABLE h (k int NOT NULL, node hierarchyid NOT NULL)
INSERT INTO h VALUES (1, '/1/'), (2, '/1/3/'), (3, '/1.1/'), (4, '/'), (5, '/11/')
SELECT k, node.IsDescendantOf('/1/'), node.IsDescendantOf(CAST('/' AS hierarchyid)) FROM h ORDER BY k
-- expect: 1 | 1 | 1
-- expect: 2 | 1 | 1
-- expect: 3 | 0 | 1
-- expect: 4 | 0 | 1
-- expect: 5 | 0 | 1

-- case: a hierarchyid key orders depth first
CREATE TABLE h (node hierarchyid NOT NULL PRIMARY KEY)
INSERT INTO h VALUES ('/2/'), ('/1/1/'), ('/1.1/'), ('/'), ('/1/-5/'), ('/-1/'), ('/1/'), ('/1/1/7/')
SELECT node.ToString() FROM h ORDER BY node
-- expect: /
-- expect: /-1/
-- expect: /1/
-- expect: /1/-5/
-- expect: /1/1/
-- expect: /1/1/7/
-- expect: /1.1/
-- expect: /2/

-- case: the methods in computed columns read the bytes
CREATE TABLE h (node hierarchyid NOT NULL, lvl AS node.GetLevel(), parent AS node.GetAncestor(1), path AS node.ToString())
INSERT INTO h (node) VALUES ('/2/5/')
SELECT lvl, parent, path FROM h
-- expect: 2 | 68 | /2/5/
-- expect-types: smallint | hierarchyid | nvarchar(4000)

-- case: text compared with a hierarchyid is read as one
CREATE TABLE h (node hierarchyid NOT NULL)
INSERT INTO h VALUES ('/1/'), ('/1/3/'), ('/2/')
SELECT node.ToString() FROM h WHERE node = '/1/3/' OR '/2/' = node ORDER BY node
-- expect: /1/3/
-- expect: /2/

-- case: a range of text over a hierarchyid key is depth first
CREATE TABLE h (node hierarchyid NOT NULL PRIMARY KEY)
INSERT INTO h VALUES ('/1/'), ('/1/3/'), ('/1.5/'), ('/2/')
SELECT node.ToString() FROM h WHERE node > '/1/' AND node < N'/2/' ORDER BY node
-- expect: /1/3/
-- expect: /1.5/

-- case: a text with a leading zero is refused
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES ('/01/')
-- expect-error: 6522

-- case: a text without its last slash is refused
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES ('/1/3')
-- expect-error: 6522

-- case: an empty level is refused
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES ('/1//')
-- expect-error: 6522

-- case: a label past the largest range is refused
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES ('/281479271683152/')
-- expect-error: 6522

-- case: a label below the smallest range is refused
SELECT CAST('/-281479271682121/' AS hierarchyid)
-- expect-error: 6522

-- case: bytes that are no hierarchyid are refused
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES (0x00)
-- expect-error: 6522

-- case: bytes ending inside a dotted label are refused
SELECT CAST(0x60 AS hierarchyid)
-- expect-error: 6522

-- case: bytes with a whole byte of padding are refused
SELECT CAST(0x5800 AS hierarchyid)
-- expect-error: 6522

-- case: a number is no hierarchyid
CREATE TABLE h (node hierarchyid NULL)
INSERT INTO h VALUES (1)
-- expect-error: 206
