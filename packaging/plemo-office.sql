-- The office's shared register: run once on the PostgreSQL server as its superuser,
--   sudo -u postgres psql -f plemo-office.sql
-- The role plemo owns the database; plemo-server logs in as plemo and makes the register's
-- tables at its first start. Each user logs in with a role of their own that is a member of
-- plemo, so they may read and write the register and are told apart in its locks.
CREATE ROLE plemo LOGIN;
CREATE DATABASE plemo OWNER plemo ENCODING 'UTF8' TEMPLATE template0;
REVOKE ALL ON DATABASE plemo FROM PUBLIC;
GRANT CONNECT ON DATABASE plemo TO plemo;
-- One line per user of the office.
CREATE ROLE anna LOGIN IN ROLE plemo;
CREATE ROLE petro LOGIN IN ROLE plemo;
