-- Accounts and the devices that sign in to them. A device is known only by the SHA-256 of
-- its key, so a copy of the database cannot sign in as anyone.
CREATE TABLE accounts (
    id             bigserial PRIMARY KEY,
    name           text NOT NULL,
    created_at     timestamptz NOT NULL DEFAULT now(),
    -- Distinct levels proven so far: the ceiling of the leaderboard score.
    proven         integer NOT NULL DEFAULT 0,
    -- Seconds of play time the account may still spend on new proofs, as of play_budget_at.
    play_budget    double precision NOT NULL DEFAULT 0,
    play_budget_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE devices (
    id         bigserial PRIMARY KEY,
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    key_hash   bytea NOT NULL UNIQUE,
    created_at timestamptz NOT NULL DEFAULT now(),
    last_seen  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX devices_account ON devices (account_id);

-- One-time codes that let another device join an account; stored hashed like device keys.
CREATE TABLE link_codes (
    code_hash  bytea PRIMARY KEY,
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    expires_at timestamptz NOT NULL,
    used_at    timestamptz
);
CREATE INDEX link_codes_expiry ON link_codes (expires_at);
