#!/usr/bin/env bash
# Makes the damaged and awkward history files the fault tests open. Each holds
# the same three items (ids 1001-1003) in the layout of version 3, in
# rollback-journal mode so that the file is complete by itself.
set -euo pipefail
cd "$(dirname "$0")"

good() {
  rm -f "$1"
  sqlite3 "$1" <<'SQL'
PRAGMA page_size = 4096;
CREATE TABLE items(id TEXT PRIMARY KEY, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL,
  last_price INTEGER, last_rate INTEGER) WITHOUT ROWID;
CREATE TABLE observations(item_id TEXT NOT NULL, time INTEGER NOT NULL, source TEXT NOT NULL, price INTEGER,
  commission_rate INTEGER, commission INTEGER, promotions INTEGER, sales INTEGER, coupon TEXT,
  price_after_coupon INTEGER, title TEXT);
CREATE INDEX observations_by_item ON observations(item_id, time);
CREATE INDEX observations_by_time ON observations(time);
CREATE TABLE runs(id INTEGER PRIMARY KEY, started INTEGER NOT NULL, conditions BLOB NOT NULL, pages INTEGER NOT NULL,
  last_page INTEGER NOT NULL DEFAULT 0, finished INTEGER NOT NULL DEFAULT 0);
CREATE TABLE run_rows(run_id INTEGER NOT NULL, position INTEGER NOT NULL, cells BLOB NOT NULL,
  PRIMARY KEY(run_id, position)) WITHOUT ROWID;
-- 4000000000 is in 2096: the age limit never drops these observations.
INSERT INTO items VALUES('1001', 4000000000, 4000000000, 1250, 550), ('1002', 4000000000, 4000000000, 990, 1000),
  ('1003', 4000000000, 4000000000, NULL, NULL);
INSERT INTO observations VALUES('1001', 4000000000, 'pages', 1250, 550, 69, 10, NULL, NULL, NULL, NULL),
  ('1002', 4000000000, 'pages', 990, 1000, 99, 3, NULL, NULL, NULL, NULL),
  ('1003', 4000000000, 'api', NULL, NULL, NULL, 0, 7, '5', 1190, NULL);
PRAGMA user_version = 3;
SQL
}

good read-only.sqlite
good locked-by-other-program.sqlite
good at-size-limit.sqlite

good newer-version.sqlite
sqlite3 newer-version.sqlite 'ALTER TABLE items ADD COLUMN tags TEXT; PRAGMA user_version = 4;'

# The root page of the items table overwritten with 0xff bytes.
good damaged-items-page.sqlite
root=$(sqlite3 damaged-items-page.sqlite "SELECT rootpage FROM sqlite_master WHERE name = 'items'")
head -c 4096 /dev/zero | tr '\0' '\377' |
  dd of=damaged-items-page.sqlite bs=4096 seek=$((root - 1)) conv=notrunc status=none

# Text where the SQLite header should be.
yes 'These are not the bytes of an SQLite file.' | head -c 4096 > not-a-database.sqlite
