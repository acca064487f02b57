-- The local auth stand-in keeps passwords where the hosted auth service does (the password grant
-- checks them); a hosted project has the column already.
alter table auth.users add column if not exists encrypted_password text;
