-- The leaderboard: one row per account that reported a score. score is what is ranked:
-- the best report, capped by the number of levels the account has proven.
CREATE TABLE scores (
    account_id    bigint PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
    score         integer NOT NULL,
    best_reported integer NOT NULL,
    updated_at    timestamptz NOT NULL DEFAULT now()
);
-- The board's order (score down, then id) as one ascending key, so row comparisons walk it.
CREATE INDEX scores_order ON scores ((-score), account_id);

-- How many accounts hold each score, split in 16 shards by account so that concurrent
-- writers of a popular score rarely wait on one row. A rank is 1 + the accounts above.
CREATE TABLE score_counts (
    score integer NOT NULL,
    shard integer NOT NULL,
    n     bigint NOT NULL,
    PRIMARY KEY (score, shard)
);

CREATE FUNCTION vorlix_score_counts() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.score = OLD.score THEN
        RETURN NULL;
    END IF;
    -- Scores only grow, so the old score's row is always locked before the new one's:
    -- writers take row locks in one order and cannot deadlock.
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        UPDATE score_counts SET n = n - 1 WHERE score = OLD.score AND shard = OLD.account_id % 16;
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        INSERT INTO score_counts (score, shard, n) VALUES (NEW.score, NEW.account_id % 16, 1)
        ON CONFLICT (score, shard) DO UPDATE SET n = score_counts.n + 1;
    END IF;
    RETURN NULL;
END $$;

CREATE TRIGGER scores_counts AFTER INSERT OR UPDATE OF score OR DELETE ON scores
    FOR EACH ROW EXECUTE FUNCTION vorlix_score_counts();

CREATE TABLE score_history (
    id          bigserial PRIMARY KEY,
    account_id  bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    score       integer NOT NULL,
    reported_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX score_history_account ON score_history (account_id, id DESC);

CREATE TABLE proofs (
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    level      integer NOT NULL,
    moves      integer NOT NULL,
    proven_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, level)
);

-- Records a proof that the server has already replayed. One round trip: the account row is
-- locked, a level proven before costs nothing, a new one spends `least` seconds of the play
-- budget (which refills with wall-clock time up to `cap`). status: 'new', 'known' or
-- 'too_fast' (then wait_seconds says when the budget will allow it).
CREATE FUNCTION vorlix_prove(p_account bigint, p_level integer, p_moves integer,
                             p_least double precision, p_cap double precision,
                             OUT status text, OUT proven integer, OUT score integer,
                             OUT wait_seconds double precision)
LANGUAGE plpgsql AS $$
DECLARE
    budget double precision;
BEGIN
    SELECT LEAST(p_cap, a.play_budget + GREATEST(0, extract(epoch FROM now() - a.play_budget_at))),
           a.proven
      INTO budget, proven
      FROM accounts a WHERE a.id = p_account FOR UPDATE;
    IF NOT FOUND THEN
        status := 'no_account';
        RETURN;
    END IF;
    wait_seconds := 0;
    SELECT s.score INTO score FROM scores s WHERE s.account_id = p_account;
    IF EXISTS (SELECT 1 FROM proofs p WHERE p.account_id = p_account AND p.level = p_level) THEN
        status := 'known';
        RETURN;
    END IF;
    IF budget < p_least THEN
        status := 'too_fast';
        wait_seconds := p_least - budget;
        RETURN;
    END IF;
    INSERT INTO proofs (account_id, level, moves) VALUES (p_account, p_level, p_moves);
    UPDATE accounts SET proven = accounts.proven + 1, play_budget = budget - p_least,
                        play_budget_at = now()
     WHERE id = p_account;
    proven := proven + 1;
    -- A report made before its proofs arrived counts once they do.
    UPDATE scores s SET score = GREATEST(s.score, LEAST(s.best_reported, proven)), updated_at = now()
     WHERE s.account_id = p_account
    RETURNING s.score INTO score;
    status := 'new';
END $$;
