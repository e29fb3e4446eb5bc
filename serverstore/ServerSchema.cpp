// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerSchema.h"

#include "serverstore/ServerConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The roles, where the cluster does not have them yet. A role that exists is
// left as it is: an administrator may have given it more.
constexpr const char *Roles = R"sql(
DO $roles$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'kvir_owner') THEN
        CREATE ROLE kvir_owner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'kvir_participant') THEN
        CREATE ROLE kvir_participant NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'kvir_practitioner') THEN
        CREATE ROLE kvir_practitioner NOLOGIN;
    END IF;
    -- Whoever runs init makes the schema for the owner and then acts as it.
    IF NOT pg_catalog.pg_has_role(current_user, 'kvir_owner', 'MEMBER') THEN
        EXECUTE pg_catalog.format('GRANT kvir_owner TO %I', current_user);
    END IF;
END
$roles$;
)sql";

// Version 1: the assessments, their journal lines and records, and the
// functions through which participants append to them. Every function that
// another role may call runs as the owner (SECURITY DEFINER) with a search
// path of the system's catalog alone, and names every table of ours with its
// schema, so that nothing a caller sets can stand in for them.
constexpr const char *Version1 = R"sql(
CREATE TABLE kvir.store_version (version integer NOT NULL);
INSERT INTO kvir.store_version VALUES (0);

-- One row per assessment the server has heard of: its id, the file stem a
-- folder names it by, and how much of its journal has arrived.
CREATE TABLE kvir.assessments (
    id text PRIMARY KEY CHECK (id ~ '^[0-9a-f]{32}$'),
    stem text NOT NULL
        CHECK (stem ~ '^[0-9]{8}-[0-9]{6}-[0-9a-f]{32}$' AND right(stem, 32) = id),
    lines integer NOT NULL DEFAULT 0 CHECK (lines >= 0),
    journal_bytes integer NOT NULL DEFAULT 0 CHECK (journal_bytes BETWEEN 0 AND 1048576),
    first_received timestamptz NOT NULL DEFAULT now()
);

-- Each journal line as the folder's journal holds it, its line end included:
-- one line exactly, so that the lines put together are the file again.
CREATE TABLE kvir.journal_lines (
    id text NOT NULL REFERENCES kvir.assessments (id),
    line integer NOT NULL CHECK (line >= 0),
    content bytea NOT NULL CHECK (
        octet_length(content) >= 1 AND position('\x0a'::bytea IN content) = octet_length(content)),
    received timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (id, line)
);
ALTER TABLE kvir.journal_lines ALTER COLUMN content SET STORAGE EXTERNAL;

-- Each finished record, the file's bytes.
CREATE TABLE kvir.records (
    id text PRIMARY KEY REFERENCES kvir.assessments (id),
    content bytea NOT NULL CHECK (octet_length(content) BETWEEN 1 AND 1048576),
    received timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE kvir.records ALTER COLUMN content SET STORAGE EXTERNAL;

-- The assessment `p_stem` names, made if it is new, and locked for the rest
-- of the transaction. Called only by the functions below.
CREATE FUNCTION kvir.claim(p_stem text) RETURNS kvir.assessments
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_row kvir.assessments;
BEGIN
    IF p_stem IS NULL OR p_stem !~ '^[0-9]{8}-[0-9]{6}-[0-9a-f]{32}$' THEN
        RAISE EXCEPTION 'not a file stem of this program' USING ERRCODE = '22023';
    END IF;
    INSERT INTO kvir.assessments (id, stem) VALUES (right(p_stem, 32), p_stem)
        ON CONFLICT (id) DO NOTHING;
    SELECT * INTO STRICT v_row FROM kvir.assessments WHERE id = right(p_stem, 32) FOR UPDATE;
    IF v_row.stem <> p_stem THEN
        RAISE EXCEPTION 'another assessment is held under this id' USING ERRCODE = 'KV001';
    END IF;
    RETURN v_row;
END
$$;

-- Appends line `p_line` (from 0) of the journal `p_stem`. True when it was
-- added; false when the server has that very line already (a line sent again
-- after its answer was lost). A line that differs from the one stored is a
-- conflict (KV001) and a line beyond the next is out of order (KV002); both
-- change nothing.
CREATE FUNCTION kvir.append_line(p_stem text, p_line integer, p_content bytea) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_row kvir.assessments := kvir.claim(p_stem);
    v_stored bytea;
BEGIN
    IF p_line IS NULL OR p_content IS NULL THEN
        RAISE EXCEPTION 'a journal line needs its number and content' USING ERRCODE = '22004';
    END IF;
    IF p_line < 0 THEN
        RAISE EXCEPTION 'journal lines are numbered from 0' USING ERRCODE = '22023';
    END IF;
    IF p_line < v_row.lines THEN
        SELECT content INTO STRICT v_stored FROM kvir.journal_lines
            WHERE id = v_row.id AND line = p_line;
        IF v_stored = p_content THEN
            RETURN false;
        END IF;
        RAISE EXCEPTION 'line % differs from the one stored', p_line USING ERRCODE = 'KV001';
    END IF;
    IF p_line > v_row.lines THEN
        RAISE EXCEPTION 'line % does not follow the % lines stored', p_line, v_row.lines
            USING ERRCODE = 'KV002';
    END IF;
    IF v_row.journal_bytes + octet_length(p_content) > 1048576 THEN
        RAISE EXCEPTION 'the journal would be larger than a folder takes'
            USING ERRCODE = '54000';
    END IF;
    INSERT INTO kvir.journal_lines (id, line, content) VALUES (v_row.id, p_line, p_content);
    UPDATE kvir.assessments
        SET lines = lines + 1, journal_bytes = journal_bytes + octet_length(p_content)
        WHERE id = v_row.id;
    RETURN true;
END
$$;

-- Puts the record file of `p_stem`. True when it was added; false when the
-- server has the same bytes already; another record under that id is a
-- conflict (KV001).
CREATE FUNCTION kvir.put_record(p_stem text, p_content bytea) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_row kvir.assessments := kvir.claim(p_stem);
    v_stored bytea;
BEGIN
    IF p_content IS NULL THEN
        RAISE EXCEPTION 'a record needs its content' USING ERRCODE = '22004';
    END IF;
    IF octet_length(p_content) NOT BETWEEN 1 AND 1048576 THEN
        RAISE EXCEPTION 'a record of % bytes is out of the form', octet_length(p_content)
            USING ERRCODE = '22023';
    END IF;
    SELECT content INTO v_stored FROM kvir.records WHERE id = v_row.id;
    IF FOUND THEN
        IF v_stored = p_content THEN
            RETURN false;
        END IF;
        RAISE EXCEPTION 'another record is held under this id' USING ERRCODE = 'KV001';
    END IF;
    INSERT INTO kvir.records (id, content) VALUES (v_row.id, p_content);
    RETURN true;
END
$$;

-- How many lines of the journal of `p_id` the server has: where a sender
-- goes on. Only for an id the caller knows; it tells nothing else.
CREATE FUNCTION kvir.journal_length(p_id text) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce((SELECT lines FROM kvir.assessments WHERE id = p_id), 0);
$$;

-- Whether the server has the record of `p_id`.
CREATE FUNCTION kvir.has_record(p_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT EXISTS (SELECT FROM kvir.records WHERE id = p_id);
$$;

CREATE FUNCTION kvir.store_version() RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT version FROM kvir.store_version;
$$;

-- Nothing here is anyone's but through the grants below; functions made by
-- later versions start out closed too.
REVOKE ALL ON SCHEMA kvir FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA kvir FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA kvir FROM PUBLIC;
ALTER DEFAULT PRIVILEGES FOR ROLE kvir_owner IN SCHEMA kvir REVOKE ALL ON TABLES FROM PUBLIC;
ALTER DEFAULT PRIVILEGES FOR ROLE kvir_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
GRANT USAGE ON SCHEMA kvir TO kvir_participant, kvir_practitioner;
GRANT EXECUTE ON FUNCTION
    kvir.append_line(text, integer, bytea), kvir.put_record(text, bytea),
    kvir.journal_length(text), kvir.has_record(text), kvir.store_version()
    TO kvir_participant, kvir_practitioner;
GRANT SELECT ON kvir.store_version, kvir.assessments, kvir.journal_lines, kvir.records
    TO kvir_practitioner;
)sql";

// Version 2: what a participant's PC sends and asks in one go. Lines that
// came while the last ones were on their way go together, as one
// transaction (a group commit), each kept or refused as append_line() does.
// A sender going on after the lines the server has first checks that those
// are its own (a digest of them): a journal taken up again on two PCs from
// copies of one would otherwise be spliced into one that neither wrote. At
// its start a PC asks, in one question, what the server has of every
// assessment its results folder holds. Only of the ids given.
constexpr const char *Version2 = R"sql(
-- Appends the lines in `p_lines` (each ended by its line end, as the journal
-- file holds them) from line `p_first` on. Returns how many were added; the
-- rest the server had already.
CREATE FUNCTION kvir.append_lines(p_stem text, p_first integer, p_lines bytea) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_at integer := 1;
    v_end integer;
    v_line integer := p_first;
    v_added integer := 0;
BEGIN
    IF p_first IS NULL OR p_lines IS NULL THEN
        RAISE EXCEPTION 'journal lines need their first number and content'
            USING ERRCODE = '22004';
    END IF;
    IF octet_length(p_lines) = 0 OR get_byte(p_lines, octet_length(p_lines) - 1) <> 10 THEN
        RAISE EXCEPTION 'the last line has no line end' USING ERRCODE = '22023';
    END IF;
    WHILE v_at <= octet_length(p_lines) LOOP
        v_end := position('\x0a'::bytea IN substring(p_lines FROM v_at)) + v_at - 1;
        IF kvir.append_line(p_stem, v_line, substring(p_lines FROM v_at FOR v_end - v_at + 1)) THEN
            v_added := v_added + 1;
        END IF;
        v_at := v_end + 1;
        v_line := v_line + 1;
    END LOOP;
    RETURN v_added;
END
$$;

-- The lines of the journal of `p_id` put together, as its file holds them.
-- Called only by the functions below.
CREATE FUNCTION kvir.journal_text(p_id text) RETURNS bytea
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce(string_agg(content, ''::bytea ORDER BY line), ''::bytea)
    FROM kvir.journal_lines WHERE id = p_id;
$$;

-- How many lines of the journal of `p_id` the server has, and the SHA-256 of
-- them together; no row when it has none.
CREATE FUNCTION kvir.journal_state(p_id text) RETURNS TABLE (lines integer, digest bytea)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT a.lines, sha256(kvir.journal_text(a.id))
    FROM kvir.assessments a WHERE a.id = p_id AND a.lines > 0;
$$;

-- What the server has of each of `p_ids`: its journal's lines and their
-- digest (where it has no record), and its record's digest.
CREATE FUNCTION kvir.stored(p_ids text[])
    RETURNS TABLE (id text, lines integer, journal_digest bytea, record_digest bytea)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT a.id, a.lines,
        CASE WHEN r.id IS NULL AND a.lines > 0 THEN sha256(kvir.journal_text(a.id)) END,
        sha256(r.content)
    FROM kvir.assessments a LEFT JOIN kvir.records r ON r.id = a.id
    WHERE a.id = ANY (p_ids);
$$;
GRANT EXECUTE ON FUNCTION kvir.append_lines(text, integer, bytea), kvir.journal_state(text),
    kvir.stored(text[])
    TO kvir_participant, kvir_practitioner;
)sql";

// In order: the entry at index n takes a store from version n to n + 1, so Version1 at index 0
// makes version 1 out of nothing. A store already at a version never runs that entry again, so a
// change to an entry's text reaches new stores only; a change meant for existing ones has to be a
// further entry at the end.
constexpr const char *Migrations[] = { Version1, Version2 };
// Keeps the loop in init() inside the array: it indexes up to Version - 1, and check() asks for
// Version, which init() must be able to reach.
static_assert(std::size(Migrations) == ServerSchema::Version);

// Whoever inits the store at the same time waits for the other.
constexpr const char *InitLock = "SELECT pg_catalog.pg_advisory_xact_lock(4733168190238)";

} // namespace

namespace ServerSchema {

// Brings the store to version `upTo` in one transaction: lock, roles, the version found, the
// schema if there is no store, then each missing migration as kvir_owner. A failure at any step
// leaves the database as it was, since PostgreSQL takes back roles and tables with the
// transaction. The connection must not be inside a transaction already, because the COMMIT or
// ROLLBACK here would end that one. `migrated` is filled in before the migrations run, so it tells
// what happened only when this returns true.
bool init(ServerConnection &connection, Migrated &migrated, ServerError &error, int upTo)
{
    migrated = {};
    // With Version at 2, an `upTo` of 0 becomes 1 and one of 5 becomes 2, so the loop below cannot
    // read past Migrations.
    upTo = std::clamp(upTo, 1, Version);
    // Ends the transaction, so that the connection is not left in an aborted one that refuses
    // every further statement. The ROLLBACK reports into an error of its own: the caller needs the
    // failure that led here, not what came of cleaning up. With the connection gone there is
    // nothing to send, as the server drops an unfinished transaction with its session.
    const auto fail = [&] {
        ServerError ignored;
        if (connection.isOpen())
            connection.exec("ROLLBACK", ignored);
        return false;
    };
    // The lock comes before anything is looked up. Two inits of one database would otherwise both
    // find a role or the store missing, and the slower one would fail on creating it again. It
    // belongs to the transaction, so COMMIT or ROLLBACK releases it without a call of its own.
    // Roles has to run before the schema is made, which names kvir_owner as its owner.
    if (!connection.exec("BEGIN", error) || !connection.exec(InitLock, error)
        || !connection.exec(Roles, error))
        return fail();

    ServerResult result;
    // to_regclass() gives NULL for a table that does not exist, where selecting from it would
    // raise an error and abort the whole transaction. For the same reason version(), which relies
    // on such an error, is not used here.
    if (!connection.exec("SELECT pg_catalog.to_regclass('kvir.store_version') IS NOT NULL",
            ServerParams(), result, error))
        return fail();
    // Stays 0 for a database without a store, which makes the loop start at the first migration.
    int current = 0;
    // The answer is read before `result` is used again for the version. Without a store the schema
    // is made here, still as the login: creating one takes the CREATE right on the database, which
    // Roles does not give to kvir_owner. A schema kvir that exists without the version table is
    // kept as it is, its owner included.
    if (result.boolean(0, 0)) {
        if (!connection.exec(
                "SELECT version FROM kvir.store_version", ServerParams(), result, error))
            return fail();
        current = int(result.integer(0, 0));
    } else if (!connection.exec(
                   "CREATE SCHEMA IF NOT EXISTS kvir AUTHORIZATION kvir_owner", error)) {
        return fail();
    }
    migrated.from = current;
    // A store is never taken back: at version 2 with `upTo` 1, from and to are both 2 and the loop
    // does not run. The same holds for a store newer than this program.
    migrated.to = std::max(current, upTo);
    // From here on what is created belongs to kvir_owner, and that is whom the SECURITY DEFINER
    // functions then run as. Version1 also sets default privileges for that role, which cover only
    // what the role itself creates. LOCAL ends the change with the transaction, so the connection
    // has its login's role again afterwards.
    if (!connection.exec("SET LOCAL ROLE kvir_owner", error))
        return fail();
    // From 0 to 2 this runs Migrations[0], writes 1, runs Migrations[1] and writes 2; from 1 to 2
    // it runs only Migrations[1].
    for (int version = current + 1; version <= upTo; ++version) {
        ServerResult ignored;
        // The migration goes through the exec() without parameters, the one that takes several
        // statements in one text. The number is written after it because Version1 itself makes the
        // table and its single row, holding 0, which the UPDATE changes.
        if (!connection.exec(Migrations[version - 1], error)
            || !connection.exec("UPDATE kvir.store_version SET version = $1",
                ServerParams().integer(version), ignored, error))
            return fail();
    }
    // Other sessions see the roles, the tables and the new version all at once, or none of them.
    // If the connection goes during the COMMIT, the outcome is unknown, but running init() again
    // is enough: it starts from the version it finds stored.
    if (!connection.exec("COMMIT", error))
        return fail();
    return true;
}

// The version of the store, 0 when the database holds none, or -1 with `error` set when it could
// not be asked. It calls the function rather than reading the table, since participants may
// execute the one but have no right to select from the other.
int version(ServerConnection &connection, ServerError &error)
{
    ServerResult result;
    if (connection.exec("SELECT kvir.store_version()", ServerParams(), result, error))
        return int(result.integer(0, 0));
    // A missing store is an answer here and not a failure, so the error is cleared; a caller that
    // looks at error.failed() after a 0 finds nothing set.
    if (error.kind == ServerError::Kind::NoSchema) {
        error = {};
        return 0;
    }
    return -1;
}

// Whether this program can work with the store: true from Version upwards, so a store that a newer
// program has taken further is accepted too. It changes nothing in the database; bringing a store
// up to date is left to init().
bool check(ServerConnection &connection, ServerError &error)
{
    const int found = version(connection, error);
    // `error` already says why the question failed, such as a lost connection, and is passed on as
    // it is.
    if (found < 0)
        return false;
    if (found == 0) {
        // version() cleared its error on the way to 0, so it is made anew, with no SQLSTATE
        // because these words are not the server's.
        error = { ServerError::Kind::NoSchema, {}, u"no results store in this database"_s };
        return false;
    }
    // A store at 1 with Version at 2 ends here: it lacks append_lines(), journal_state() and
    // stored(), which Version2 adds, and calls to them would fail later, in the middle of the
    // work.
    if (found < Version) {
        error = { ServerError::Kind::SchemaBehind, {},
            u"the store is at version %1, this program needs %2"_s.arg(found).arg(Version) };
        return false;
    }
    return true;
}

} // namespace ServerSchema
