/*
 * Creates the PostgreSQL tables, tie sequence, index and functions of the durable record.
 * match3_submit first looks for a submit with the same player and submit id and answers from it;
 * otherwise it locks and checks the nonce, draws the next tie, stores the submit and raises the
 * player's bests. The row lock makes two tries with one nonce wait for each other, which is why a
 * nonce found spent leads to a second look for the submit. Refusals come back as an outcome with
 * nulls, not as SQL errors.
 */
#include "server/store/shared/SharedSchema.h"

#include "server/store/shared/PgConnection.h"

namespace server::shared {

namespace {

// Every value reaches these statements as a bound parameter; nothing is spliced in.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS match3_players (
    id text PRIMARY KEY,
    public_key text NOT NULL UNIQUE,  -- hex of the 32-byte Ed25519 key
    name text NOT NULL
);
CREATE TABLE IF NOT EXISTS match3_nonces (
    value text PRIMARY KEY,
    player_id text NOT NULL,
    board text NOT NULL,
    seed bigint NOT NULL,
    issued_at_ms bigint NOT NULL,
    spent_by text  -- the submit id that spent it
);
-- The order of arrival of submits, shared by every server: the tie-break.
CREATE SEQUENCE IF NOT EXISTS match3_tie AS bigint MINVALUE 1;
CREATE TABLE IF NOT EXISTS match3_submits (
    player_id text NOT NULL,
    submit_id text NOT NULL,
    nonce text UNIQUE,  -- none for bulk loads
    board text NOT NULL,
    score bigint NOT NULL,
    tie bigint NOT NULL,
    received_at_ms bigint NOT NULL,
    periods text[] NOT NULL,  -- indexed by span: all, week, day
    PRIMARY KEY (player_id, submit_id)
);
-- One best per player in each board, span and period.
CREATE TABLE IF NOT EXISTS match3_bests (
    board text NOT NULL,
    span int NOT NULL,
    period text NOT NULL,
    player_id text NOT NULL,
    score bigint NOT NULL,
    tie bigint NOT NULL,
    recorded_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board, span, period, player_id)
);
-- Bests newer than a rank index's mark are found by tie. Ties grow with the table, so a block
-- range index finds the recent ones, for next to nothing on each write (a b-tree would take
-- three more entries a submit).
DROP INDEX IF EXISTS match3_bests_by_tie;
CREATE INDEX IF NOT EXISTS match3_bests_tie_range ON match3_bests USING brin (tie);

-- The games of the top entries of each board, span and period, for playing them back.
CREATE TABLE IF NOT EXISTS match3_records (
    board text NOT NULL,
    span int NOT NULL,
    period text NOT NULL,
    player_id text NOT NULL,
    score bigint NOT NULL,
    tie bigint NOT NULL,
    record bytea NOT NULL,
    PRIMARY KEY (board, span, period, player_id)
);

-- What a recorded submit answered: the player's bests in that submit's periods.
CREATE OR REPLACE FUNCTION match3_replay(p_player text, p_submit text)
RETURNS TABLE (outcome text, board text, span int, period text, score bigint, tie bigint, name text)
LANGUAGE sql STABLE AS $$
    SELECT 'replayed', b.board, b.span, b.period, b.score, b.tie, p.name
    FROM match3_submits s
    CROSS JOIN LATERAL generate_subscripts(s.periods, 1) AS i
    JOIN match3_bests b ON b.board = s.board AND b.player_id = s.player_id AND b.span = i - 1 AND b.period = s.periods[i]
    JOIN match3_players p ON p.id = s.player_id
    WHERE s.player_id = p_player AND s.submit_id = p_submit
    ORDER BY b.span
$$;

-- One submit, whole or not at all: a resend answers as the first did, a nonce is spent once,
-- the submit gets the next tie and each span keeps the player's best.
CREATE OR REPLACE FUNCTION match3_submit(p_player text, p_board text, p_submit text, p_nonce text,
                                         p_score bigint, p_received bigint, p_periods text[], p_lifetime bigint)
RETURNS TABLE (outcome text, board text, span int, period text, score bigint, tie bigint, name text)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    n match3_nonces%ROWTYPE;
    t bigint;
BEGIN
    IF EXISTS (SELECT 1 FROM match3_submits s WHERE s.player_id = p_player AND s.submit_id = p_submit) THEN
        RETURN QUERY SELECT * FROM match3_replay(p_player, p_submit);
        RETURN;
    END IF;
    -- A game the device dealt itself comes without a nonce: there is none to check or spend.
    IF p_nonce <> '' THEN
        SELECT * INTO n FROM match3_nonces WHERE value = p_nonce FOR UPDATE;
        IF NOT FOUND OR n.player_id <> p_player OR n.board <> p_board OR p_received - n.issued_at_ms > p_lifetime THEN
            RETURN QUERY SELECT 'nonce_invalid'::text, NULL::text, NULL::int, NULL::text, NULL::bigint, NULL::bigint, NULL::text;
            RETURN;
        END IF;
        IF n.spent_by IS NOT NULL THEN
            -- Waited on the nonce behind this same submit's first try: that one is the answer.
            IF EXISTS (SELECT 1 FROM match3_submits s WHERE s.player_id = p_player AND s.submit_id = p_submit) THEN
                RETURN QUERY SELECT * FROM match3_replay(p_player, p_submit);
                RETURN;
            END IF;
            RETURN QUERY SELECT 'nonce_used'::text, NULL::text, NULL::int, NULL::text, NULL::bigint, NULL::bigint, NULL::text;
            RETURN;
        END IF;
        UPDATE match3_nonces SET spent_by = p_submit WHERE value = p_nonce;
    END IF;
    t := nextval('match3_tie');
    INSERT INTO match3_submits (player_id, submit_id, nonce, board, score, tie, received_at_ms, periods)
        VALUES (p_player, p_submit, NULLIF(p_nonce, ''), p_board, p_score, t, p_received, p_periods);
    INSERT INTO match3_bests AS b (board, span, period, player_id, score, tie)
        SELECT p_board, i - 1, p_periods[i], p_player, p_score, t FROM generate_subscripts(p_periods, 1) AS i
        ON CONFLICT (board, span, period, player_id)
        DO UPDATE SET score = EXCLUDED.score, tie = EXCLUDED.tie, recorded_at = now() WHERE b.score < EXCLUDED.score;
    RETURN QUERY
        SELECT 'accepted'::text, b.board, b.span, b.period, b.score, b.tie, p.name FROM match3_bests b
        JOIN generate_subscripts(p_periods, 1) AS i ON b.span = i - 1 AND b.period = p_periods[i]
        JOIN match3_players p ON p.id = b.player_id
        WHERE b.board = p_board AND b.player_id = p_player
        ORDER BY b.span;
END
$$;
)SQL";

} // namespace

// Can run at every server start: tables and the sequence are skipped when present, and functions
// are replaced. A table that exists is left as it is, so a column added to its CREATE TABLE does
// not reach older databases; that takes an ALTER TABLE of its own. PostgreSQL also refuses to
// replace a function whose result columns changed, so such a change needs a DROP FUNCTION first.
void EnsureSchema(PgConnection& db) {
    // The lock and the schema have to share one transaction. The advisory lock lasts until that
    // transaction ends, so a second server waits on it until the first one's tables are committed
    // and then finds them. PostgreSQL's DDL is transactional too, so a rollback undoes all of
    // these statements together.
    db.transaction([&] {
        // One server at a time: CREATE ... IF NOT EXISTS is not safe against itself.
        db.exec("SELECT pg_advisory_xact_lock(7212083)");
        // A traced submit: array subscripts 1 to 3 are spans 0 to 2, hence i - 1. Say a player's
        // bests are 900 for all time and 400 for the week, with none today, and 500 arrives. The
        // day gets a new row, the week rises to 500 with the new tie, and all-time stays at 900
        // with its old tie because 900 < 500 is false. An equal score changes nothing either, so
        // the earlier tie keeps its place. The answer is read from the bests afterwards: 900, 500,
        // 500.
        db.exec(kSchema);
    });
}

} // namespace server::shared
