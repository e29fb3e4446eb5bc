// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverstore/ServerError.h"

class ServerConnection;

// The tables, functions and roles of a results store on a PostgreSQL server,
// as this program makes them (`kvir-results store init`). They are versioned:
// each version is one forward migration from the one before, applied in one
// transaction, so that a store made by an older program is brought up to
// this one's without anything in it lost, and init run twice changes nothing.
//
// The store keeps what a results folder holds, byte for byte: every line of
// every journal, in order, and every record file, each under the assessment's
// id and the file stem ("<yyyyMMdd-HHmmss>-<id>") it has in a folder. The
// server never reads inside them (a sealed one it could not read at all); it
// checks only their form: a stem and id as the program makes them, a journal
// line that is one whole line, nothing larger than a folder's reader takes.
//
// Roles (cluster-wide, made once, shared by every database initialised in
// the cluster):
//   kvir_owner         owns the schema; nobody logs in as it.
//   kvir_participant   the participants' PCs: may only append journal lines
//                      and put records through the store's functions, and ask
//                      how much of one assessment (whose id it knows) the
//                      server has. No SELECT on anything: one participant
//                      never reads another's answers, and none can change
//                      or remove what was sent.
//   kvir_practitioner  reads everything, and may append as participants do
//                      (an import of folders into the server).
// An administrator makes the login roles and grants them one of the two:
// `CREATE ROLE pc LOGIN PASSWORD ... IN ROLE kvir_participant`.
namespace ServerSchema {

// The version this program makes and needs.
inline constexpr int Version = 2;

inline constexpr auto OwnerRole = "kvir_owner";
inline constexpr auto ParticipantRole = "kvir_participant";
inline constexpr auto PractitionerRole = "kvir_practitioner";

struct Migrated
{
    int from = 0; // 0: there was no store
    int to = 0;
};

// Makes the roles where they are missing and brings the store in the
// connected database to `upTo` (this program's version unless a test wants
// an older one), one migration at a time in one transaction. Needs a role
// that may create roles and schemas (a superuser, or one with CREATEROLE and
// CREATE on the database). A store newer than `upTo` is left as it is.
bool init(ServerConnection &connection, Migrated &migrated, ServerError &error, int upTo = Version);

// The store's version as any of the three roles may ask it: 0 where the
// database holds no store. -1 with the error when it cannot be asked.
int version(ServerConnection &connection, ServerError &error);

// Whether the store is one this program can use: NoSchema where there is
// none, SchemaBehind where it is older than Version (a newer one still has
// every function this version uses).
bool check(ServerConnection &connection, ServerError &error);

} // namespace ServerSchema
