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

-- case: a name with two colons
SELECT CAST(N'<a xml:s:b="1"/>' AS xml)
-- expect-error: 9456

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

-- case: a typed column takes what its collection's schema declares
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<?xml version="1.0" encoding="UTF-16"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <xsd:element name="doc">
    <xsd:complexType><xsd:sequence><xsd:element name="n" type="xsd:int" maxOccurs="unbounded"/></xsd:sequence></xsd:complexType>
  </xsd:element>
</xsd:schema>'
GO
CREATE TABLE x (k int NOT NULL, b xml(dbo.doc_schema) NULL)
INSERT INTO x VALUES (1, N'<doc><n>1</n><n>2</n></doc>'), (2, NULL), (3, N'<doc><n>3</n></doc><doc><n>4</n></doc>')
UPDATE x SET b = N'<doc><n>5</n></doc>' WHERE k = 2
SELECT k, b FROM x ORDER BY k
-- expect: 1 | <doc><n>1</n><n>2</n></doc>
-- expect: 2 | <doc><n>5</n></doc>
-- expect: 3 | <doc><n>3</n></doc><doc><n>4</n></doc>

-- case: an element the collection does not declare is refused with its location
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="doc" type="xsd:string"/></xsd:schema>'
GO
CREATE TABLE x (b xml(CONTENT dbo.doc_schema) NULL)
BEGIN TRY
    INSERT INTO x VALUES (N'<doc>a</doc><other/>')
END TRY
BEGIN CATCH
    SELECT ERROR_NUMBER(), ERROR_MESSAGE()
END CATCH
-- expect: 6913 | XML Validation: Declaration not found for element 'other'. Location: /*:other[1]

-- case: content that breaks the schema is refused, in every way it is written
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="doc"><xsd:complexType><xsd:sequence><xsd:element name="n" type="xsd:int"/></xsd:sequence></xsd:complexType></xsd:element></xsd:schema>'
GO
CREATE TABLE x (k int NOT NULL, b xml(dbo.doc_schema) NULL)
CREATE TABLE src (k int NOT NULL, t nvarchar(100) NULL)
INSERT INTO src VALUES (1, N'<doc><n>x</n></doc>')
DECLARE @refused int = 0
BEGIN TRY
    INSERT INTO x VALUES (1, N'<doc><m>1</m></doc>')
END TRY
BEGIN CATCH
    IF ERROR_NUMBER() = 6965 SET @refused = @refused + 1
END CATCH
BEGIN TRY
    INSERT INTO x SELECT k, t FROM src
END TRY
BEGIN CATCH
    IF ERROR_NUMBER() = 6965 SET @refused = @refused + 1
END CATCH
INSERT INTO x VALUES (2, N'<doc><n>2</n></doc>')
BEGIN TRY
    UPDATE x SET b = (SELECT t FROM src) WHERE k = 2
END TRY
BEGIN CATCH
    IF ERROR_NUMBER() = 6965 SET @refused = @refused + 1
END CATCH
SELECT @refused, COUNT(*), CAST(MAX(CAST(b AS nvarchar(100))) AS nvarchar(100)) FROM x
-- expect: 3 | 1 | <doc><n>2</n></doc>

-- case: DOCUMENT takes exactly one top-level element, CONTENT several
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="doc" type="xsd:string"/></xsd:schema>'
GO
CREATE TABLE d (b xml(DOCUMENT dbo.doc_schema) NULL)
CREATE TABLE c (b xml(CONTENT dbo.doc_schema) NULL)
INSERT INTO c VALUES (N'<doc>1</doc><doc>2</doc>')
INSERT INTO d VALUES (N'<doc>1</doc>')
INSERT INTO d VALUES (N'<doc>1</doc><doc>2</doc>')
-- expect-error: 6901

-- case: text at the top of a typed value is refused
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="doc" type="xsd:string"/></xsd:schema>'
GO
CREATE TABLE c (b xml(dbo.doc_schema) NULL)
INSERT INTO c VALUES (N'loose <doc>1</doc>')
-- expect-error: 6909

-- case: a schema with a target namespace validates elements of that namespace
CREATE XML SCHEMA COLLECTION ns_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" elementFormDefault="qualified"><xsd:element name="doc" type="xsd:int"/></xsd:schema>'
GO
CREATE TABLE c (b xml(ns_schema) NULL)
INSERT INTO c VALUES (N'<doc xmlns="urn:t">7</doc>')
SELECT b FROM c
-- expect: <doc xmlns="urn:t">7</doc>

-- case: a column typed by a collection that does not exist is refused
CREATE TABLE x (b xml(dbo.nosuch) NULL)
-- expect-error: 6314

-- case: a column added with a collection that does not exist is refused
CREATE TABLE x (k int NULL)
ALTER TABLE x ADD b xml(CONTENT nosuch) NULL
-- expect-error: 6314

-- case: a collection whose text is no schema is refused
CREATE XML SCHEMA COLLECTION bad AS N'<notaschema/>'
-- expect-error: 50000

-- case: a collection whose text is not well-formed is refused
CREATE XML SCHEMA COLLECTION bad AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
-- expect-error: 9400

-- case: a schema that includes another file is refused, nothing is read
CREATE XML SCHEMA COLLECTION bad AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:include schemaLocation="file:///etc/passwd"/></xsd:schema>'
-- expect-error: 50000

-- case: a typed column altered to xml becomes untyped
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"><xsd:element name="doc" type="xsd:string"/></xsd:schema>'
GO
CREATE TABLE x (b xml(dbo.doc_schema) NULL)
INSERT INTO x VALUES (N'<doc>1</doc>')
ALTER TABLE x ALTER COLUMN b xml NULL
INSERT INTO x VALUES (N'<other/>')
SELECT COUNT(*) FROM x
-- expect: 2
