-- Saved games. A write names the version it read; version 0 means "there is none yet".
CREATE TABLE saves (
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    name       text NOT NULL CHECK (name ~ '^[A-Za-z0-9_-]{1,64}$'),
    version    bigint NOT NULL,
    data       bytea NOT NULL CHECK (octet_length(data) <= 65536),
    modified   timestamptz NOT NULL DEFAULT now(),
    device     text NOT NULL,
    PRIMARY KEY (account_id, name)
);
