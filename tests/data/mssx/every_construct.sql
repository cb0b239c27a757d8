-- One script with every construct the embedded server accepts, loaded whole by tvxsql -i.
:setvar DbName every
:on error exit
CREATE DATABASE $(DbName)
GO
USE $(DbName)
GO
SET ANSI_NULLS ON
SET QUOTED_IDENTIFIER ON
GO
CREATE SCHEMA sales
GO
EXEC sp_addtype N'code_t', N'varchar(8)', N'NOT NULL'
CREATE TYPE dbo.amount_t FROM decimal(12, 2) NULL
GO
CREATE XML SCHEMA COLLECTION dbo.doc_schema AS N'<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="d" type="xs:string"/></xs:schema>'
GO
CREATE TABLE sales.item (
    id int IDENTITY(1, 1) NOT NULL CONSTRAINT pk_item PRIMARY KEY CLUSTERED,
    code code_t,
    name nvarchar(20) NOT NULL,
    price amount_t,
    qty smallint NOT NULL CONSTRAINT df_item_qty DEFAULT ((1)),
    total AS (price * qty) PERSISTED,
    added datetime2(3) NOT NULL DEFAULT ('2024-01-31 10:00:00'),
    ver rowversion,
    CONSTRAINT ck_item_qty CHECK (qty >= 0)
)
GO
CREATE UNIQUE NONCLUSTERED INDEX ix_item_code ON sales.item (code DESC)
GO
CREATE TABLE dbo.kinds (
    k int NOT NULL PRIMARY KEY,
    c char(5) NULL,
    vc varchar(10) COLLATE Latin1_General_CI_AS NULL,
    nc nchar(3) NULL,
    big bigint NULL,
    d decimal(7, 2) NULL,
    m money NULL,
    f float NULL,
    b varbinary(8) NULL,
    g uniqueidentifier NULL,
    dt date NULL,
    sv sql_variant NULL,
    h hierarchyid NULL,
    x xml(dbo.doc_schema) NULL
)
GO
ALTER TABLE dbo.kinds ADD note nvarchar(10) NULL;
ALTER TABLE dbo.kinds ADD flag bit NOT NULL CONSTRAINT df_kinds_flag DEFAULT (0) WITH VALUES;
ALTER TABLE dbo.kinds ADD lvl AS (h.GetLevel());
GO
CREATE TABLE dbo.loaded (id int NOT NULL PRIMARY KEY, v nvarchar(20) NULL)
CREATE TABLE dbo.caught (n int NOT NULL, msg nvarchar(200) NULL)
GO
SET IDENTITY_INSERT sales.item ON
INSERT INTO sales.item (id, code, name, price, qty) VALUES (10, 'A1', N'Ten', 2.675, 3)
SET IDENTITY_INSERT sales.item OFF
INSERT INTO sales.item (code, name, price) VALUES ('B2', N'Eleven', 1.005)
GO
INSERT INTO dbo.kinds (k, c, vc, nc, big, d, m, f, b, g, dt, sv, h, x)
VALUES (1, 'ab', 'caf' + CHAR(233), NCHAR(0x263A), 9223372036854775807, 12.345, $4.5, 0.1,
        0x00FF, '6F9619FF-8B86-D011-B42D-00C04FC964FF', DATEADD(month, 1, '2024-01-31'),
        CAST(12.50 AS decimal(5, 2)), '/1/3/', N'<d>x</d>')
GO
DECLARE @i int = 0, @s nvarchar(100) = N''
WHILE @i < 10
BEGIN
    SET @i += 1
    IF @i = 2 CONTINUE
    IF @i > 4 BREAK
    SET @s = @s + CAST(@i AS nvarchar(5))
END
INSERT INTO dbo.kinds (k, note, c, dt) VALUES (2, @s, REPLICATE('z', 2), EOMONTH('2024-02-10'))
IF @@ERROR = 0 AND @@ROWCOUNT = 1 INSERT INTO dbo.kinds (k, note) VALUES (3, CAST(DB_ID() AS nvarchar(10)))
GO
INSERT INTO dbo.kinds (k, note) VALUES (4, N'x')
IF (SELECT COUNT(*) FROM dbo.kinds WHERE note = N'x   ') = 1 GOTO padded
INSERT INTO dbo.kinds (k, note) VALUES (5, N'not padded')
padded:
GO
BEGIN TRY
    INSERT INTO dbo.kinds (k) VALUES (1)
END TRY
BEGIN CATCH
    INSERT INTO dbo.caught VALUES (ERROR_NUMBER(), ERROR_MESSAGE())
END CATCH
BEGIN TRY
    INSERT INTO dbo.kinds (k, d) VALUES (6, 123456.78)
END TRY
BEGIN CATCH
    INSERT INTO dbo.caught VALUES (ERROR_NUMBER(), NULL)
END CATCH
GO
DECLARE @k int, @total decimal(12, 2) = 0
DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT total FROM sales.item ORDER BY id
OPEN c
FETCH NEXT FROM c INTO @total
WHILE @@FETCH_STATUS = 0
BEGIN
    INSERT INTO dbo.caught VALUES (0, CAST(@total AS nvarchar(20)))
    FETCH NEXT FROM c INTO @total
END
CLOSE c
DEALLOCATE c
GO
BULK INSERT dbo.loaded FROM 'every_construct.csv' WITH (FORMAT = 'CSV', FIELDTERMINATOR = ',', FIRSTROW = 2)
GO
UPDATE sales.item SET qty = qty + 1 WHERE code = 'B2'
RETURN
INSERT INTO dbo.kinds (k) VALUES (99)
GO
