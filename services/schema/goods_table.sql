-- The template securities database shipped with the application. The table sync fills it at the
-- first start; a missing version row reads as version 0 (the whole table is asked for).
-- Write-ahead logging lets the search read while the sync writes, and makes each batch's commit cheap.
PRAGMA journal_mode = WAL;
CREATE TABLE tbl_goods (
  id INTEGER PRIMARY KEY,
  name TEXT,
  spell TEXT,
  code TEXT
);
CREATE TABLE tbl_goods_version (
  version INTEGER
);
