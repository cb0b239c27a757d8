-- A variable holds what its type holds: text and binary longer than the variable are cut without a word,
-- as SQL Server cuts them; numbers that do not fit are still errors.

-- case: DECLARE with a value cuts text, national text and binary to the variable's length
DECLARE @v varchar(3) = 'abcdef', @n nvarchar(2) = N'xyz', @b varbinary(2) = 0x010203, @c char(4) = 'ab'
SELECT @v, @n, @b, @c + '|'
-- expect: abc | xy | 0102 | ab  |

-- case: SET and SELECT @v = cut as DECLARE does
DECLARE @v varchar(3)
SET @v = 'qwerty'
DECLARE @w nvarchar(4)
SELECT @w = N'longer text'
SELECT @v, @w
-- expect: qwe | long

-- case: a character beyond the BMP is not cut in half
DECLARE @n nvarchar(3) = N'ab' + NCHAR(0x1F600)
SELECT LEN(@n), DATALENGTH(@n)
-- expect: 2 | 4

-- case: FETCH INTO cuts as SET does
CREATE TABLE t (s varchar(20))
INSERT INTO t VALUES ('abcdefgh')
DECLARE @s varchar(2)
DECLARE c CURSOR FOR SELECT s FROM t
OPEN c
FETCH NEXT FROM c INTO @s
CLOSE c
DEALLOCATE c
SELECT @s
-- expect: ab

-- case: a number too big for the variable is still an overflow
DECLARE @t tinyint = 300
-- expect-error: 220

-- case: a variable reads with its declared type's scale, alone and in arithmetic
DECLARE @d decimal(5,2) = 1.5, @m money = 2
SELECT @d, @m, @d + 1
-- expect: 1.50 | 2.0000 | 2.50
-- expect-types: decimal(5,2) | money | decimal(13,2)
