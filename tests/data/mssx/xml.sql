-- xml values are well-formed XML content as SQL Server takes it: fragments, top-level text and '' are
-- stored, an XML declaration is taken off, anything else is refused with SQL Server's parsing errors.

-- case: fragments, top-level text and empty values are stored as given
CREATE TABLE y (k int NOT NULL, b xml NULL)
INSERT INTO y VALUES (1, N'<a/><b>t</b>'), (2, N'just text'), (3, N''), (4, N'<a x="1">&lt;&amp;&#65;</a>'), (5, NULL)
SELECT k, b, DATALENGTH(b) FROM y ORDER BY k
-- expect: 1 | <a/><b>t</b> | 24
-- expect: 2 | just text | 18
-- expect: 3 |  | 0
-- expect: 4 | <a x="1">&lt;&amp;&#65;</a> | 54
-- expect: 5 | NULL | NULL

-- case: the XML declaration is taken off
CREATE TABLE y (b xml NULL)
INSERT INTO y VALUES (N'<?xml version="1.0" encoding="UTF-16"?><a>1</a>')
SELECT b FROM y
-- expect: <a>1</a>

-- case: an unclosed element is an unexpected end of input
CREATE TABLE y (b xml NULL)
INSERT INTO y (b) VALUES (N'<x>')
-- expect-error: 9400

-- case: the message gives the line and character of the fault
BEGIN TRY
    DECLARE @x xml = N'<x>'
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 9400 | XML parsing: line 1, character 3, unexpected end of input

-- case: a mismatched end tag
CREATE TABLE y (b xml NULL)
INSERT INTO y VALUES (N'<a></b>')
-- expect-error: 9436

-- case: a mismatched end tag on a later line says where
BEGIN TRY
    SELECT CAST(N'<a>
<b></a></b>' AS xml)
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 9436 | XML parsing: line 2, character 8, end tag does not match start tag

-- case: nothing is written when a value is refused
CREATE TABLE y (b xml NULL)
INSERT INTO y VALUES (N'<ok/>')
DECLARE @refused int = 0
BEGIN TRY
    INSERT INTO y VALUES (N'<b>')
END TRY
BEGIN CATCH
    SET @refused = @refused + 1
END CATCH
BEGIN TRY
    UPDATE y SET b = N'<c'
END TRY
BEGIN CATCH
    SET @refused = @refused + 1
END CATCH
SELECT CAST(b AS nvarchar(20)), @refused FROM y
-- expect: <ok/> | 2

-- case: an illegal character
SELECT CONVERT(xml, N'<a>' + NCHAR(1) + N'</a>')
-- expect-error: 9420

-- case: an illegal name character
SELECT CAST('<\row>' AS xml)
-- expect-error: 9455

-- case: a duplicate attribute
SELECT CAST('<a x="1" x="2"/>' AS xml)
-- expect-error: 9437

-- case: an undeclared prefix
DECLARE @x xml
SET @x = '<p:a/>'
-- expect-error: 9459

-- case: an entity without its semicolon
SELECT CAST('<a>&lt</a>' AS xml)
-- expect-error: 9411

-- case: an undefined entity is refused
BEGIN TRY
    SELECT CAST('<a>&nosuch;</a>' AS xml)
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 9448 | XML parsing: line 1, character 12, well formed check: undeclared entity

-- case: a DTD is refused, so an external entity is never fetched
CREATE TABLE y (b xml NULL)
INSERT INTO y VALUES (N'<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>')
-- expect-error: 6359

-- case: a declaration that is not closed
SELECT CAST(N'<?xml version="1.0"' AS xml)
-- expect-error: 9400

-- case: a declaration in the middle is refused
SELECT CAST(N'<a/><?xml version="1.0"?>' AS xml)
-- expect-error: 9438

-- case: converting to text keeps the value
DECLARE @x xml = N'<a>1</a><a>2</a>'
SELECT CAST(@x AS nvarchar(max)), CONVERT(varchar(20), @x)
-- expect: <a>1</a><a>2</a> | <a>1</a><a>2</a>
