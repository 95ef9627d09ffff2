-- The remote configuration document, one row per key, and its revision (the ETag).
CREATE TABLE config_entries (
    key   text PRIMARY KEY,
    value jsonb NOT NULL
);
CREATE TABLE config_revision (
    id       integer PRIMARY KEY CHECK (id = 1),
    revision bigint NOT NULL
);
INSERT INTO config_revision (id, revision) VALUES (1, 1);

-- Analytics events, partitioned by the day of the event's own time so that a batch sent
-- again on another day lands in the same partition and is stored once.
CREATE TABLE events (
    day         date NOT NULL,
    device_id   text NOT NULL,
    seq         bigint NOT NULL,
    account_id  bigint,
    stream      text NOT NULL,
    event_time  timestamptz NOT NULL,
    line        jsonb NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (day, device_id, seq)
) PARTITION BY RANGE (day);
CREATE TABLE events_default PARTITION OF events DEFAULT;

-- Creates the daily partitions of [first, first + days). Replicas call it at start and every
-- hour; the advisory lock keeps two of them from racing on one partition. A day whose rows
-- already sit in the default partition stays there.
CREATE FUNCTION vorlix_event_partitions(first date, days integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    d date;
    made integer := 0;
    part text;
BEGIN
    PERFORM pg_advisory_xact_lock(7406010204);
    FOR i IN 0 .. days - 1 LOOP
        d := first + i;
        part := 'events_' || to_char(d, 'YYYYMMDD');
        IF to_regclass(part) IS NULL THEN
            BEGIN
                EXECUTE format('CREATE TABLE %I PARTITION OF events FOR VALUES FROM (%L) TO (%L)',
                               part, d, d + 1);
                made := made + 1;
            EXCEPTION WHEN check_violation THEN
                RAISE NOTICE 'partition % left in the default partition', part;
            END;
        END IF;
    END LOOP;
    RETURN made;
END $$;
SELECT vorlix_event_partitions(current_date - 1, 9);
