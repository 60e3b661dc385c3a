/*
 * Keeps the server's lasting records in one SQLite database: members, sessions, mission events,
 * counters, payouts and survey answers. Each public method locks mutex_ before it touches the
 * connection and holds it to the end, so calls from several request threads run one after another.
 * Values are bound, never written into the SQL text. Results are copied into strings and
 * containers, so they stay valid after the statement and the lock are gone.
 */
#include "store.hpp"

#include "sqlite_db.hpp"

#include <ctime>

namespace kest::devserver {
namespace {

// Runs at each start; IF NOT EXISTS leaves existing tables as they are, so a changed column here
// does not reach an existing database file. The primary keys of members, sessions, tags and
// member_info are what the upserts below rely on to find the row to replace. base_units is text,
// so amounts are not bound to SQLite's 64-bit integers.
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS members (
  fb_id TEXT PRIMARY KEY, os_id TEXT NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL,
  photo TEXT NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_digest TEXT PRIMARY KEY, fb_id TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS mission_events (
  id INTEGER PRIMARY KEY, fb_id TEXT NOT NULL, act_id INTEGER NOT NULL, msn_id INTEGER NOT NULL,
  kind TEXT NOT NULL, completed INTEGER NOT NULL, data TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS mission_events_member ON mission_events (fb_id, kind, completed);
CREATE TABLE IF NOT EXISTS tags (
  fb_id TEXT NOT NULL, act_id INTEGER NOT NULL, tag TEXT NOT NULL, value INTEGER NOT NULL,
  PRIMARY KEY (fb_id, act_id, tag));
CREATE TABLE IF NOT EXISTS member_info (
  fb_id TEXT NOT NULL, act_id INTEGER NOT NULL, mbr_info TEXT NOT NULL, PRIMARY KEY (fb_id, act_id));
CREATE TABLE IF NOT EXISTS payouts (
  id INTEGER PRIMARY KEY, fb_id TEXT NOT NULL, msn_id INTEGER NOT NULL, account TEXT NOT NULL,
  base_units TEXT NOT NULL, transaction_id TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS payouts_account ON payouts (account);
CREATE TABLE IF NOT EXISTS survey_answers (
  id INTEGER PRIMARY KEY, fb_id TEXT NOT NULL, sheet_id TEXT NOT NULL, user TEXT NOT NULL,
  answers TEXT NOT NULL, at INTEGER NOT NULL);
)sql";

// Whole seconds since 1970, the unit of the time columns.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

Store::Store(const std::string& path) : db_(std::make_unique<SqliteDb>(path)) {
    // In WAL mode readers and a writer do not block each other. With synchronous NORMAL a power
    // cut may lose the latest commits but does not damage the database.
    db_->execute("PRAGMA journal_mode=WAL");
    db_->execute("PRAGMA synchronous=NORMAL");
    db_->execute(schema);
}

// Defined here, where sqlite_db.hpp is included, because unique_ptr needs the complete SqliteDb
// type to delete it.
Store::~Store() = default;

void Store::saveMember(const Member& member) {
    std::lock_guard lock(mutex_);
    // The temporary statement lives until the end of the whole expression, so the chained calls
    // are valid, and it is finalised right after run(). Numbered parameters let one bound value
    // serve both the insert and the update. A known fb_id has its row overwritten, so there is one
    // row per member.
    SqliteStatement(*db_,
                    "INSERT INTO members (fb_id, os_id, name, email, photo, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                    "ON CONFLICT (fb_id) DO UPDATE SET os_id = ?2, name = ?3, email = ?4, photo = ?5, updated_at = ?6")
        .bind(1, member.fbId)
        .bind(2, member.osId)
        .bind(3, member.name)
        .bind(4, member.email)
        .bind(5, member.photo)
        .bind(6, now())
        .run();
}

// Works on the digest it is given and does no hashing, so sessionMember must be asked with a
// digest made in the same way.
void Store::saveSession(std::string_view tokenDigest, std::string_view fbId) {
    std::lock_guard lock(mutex_);
    SqliteStatement(*db_, "INSERT OR REPLACE INTO sessions (token_digest, fb_id, created_at) VALUES (?1, ?2, ?3)")
        .bind(1, tokenDigest)
        .bind(2, fbId)
        .bind(3, now())
        .run();
}

std::optional<std::string> Store::sessionMember(std::string_view tokenDigest) {
    std::lock_guard lock(mutex_);
    SqliteStatement query(*db_, "SELECT fb_id FROM sessions WHERE token_digest = ?1");
    query.bind(1, tokenDigest);
    // The digest is the primary key, so there is at most one row; none means the session is
    // unknown.
    if (!query.step()) return std::nullopt;
    return query.textAt(0);
}

void Store::recordMissionEnd(const MissionEnd& end) {
    std::lock_guard lock(mutex_);
    // Event and counters are stored together or not at all. Being declared after the lock, the
    // transaction is destroyed first, so a rollback still runs under the lock.
    SqliteTransaction transaction(*db_);
    SqliteStatement(*db_,
                    "INSERT INTO mission_events (fb_id, act_id, msn_id, kind, completed, data, at) "
                    "VALUES (?1, ?2, ?3, 'end', ?4, ?5, ?6)")
        .bind(1, end.fbId)
        .bind(2, end.actId)
        .bind(3, end.msnId)
        .bind(4, end.completed ? 1 : 0)
        .bind(5, end.data)
        .bind(6, now())
        .run();
    // A completed end raises both counters by one, so three completed ends in an activity add 3
    // gold. An end that was not completed leaves only its event. The Locked variant is called
    // because mutex_ is already held.
    if (end.completed) {
        increaseTagLocked(end.fbId, end.actId, finishedMissionsTag);
        increaseTagLocked(end.fbId, end.actId, goldTag);
    }
    // Without this call the destructor would roll everything back.
    transaction.commit();
}

// Stored with kind 'abort' and completed 0, so completionCounts passes over it. A single INSERT is
// atomic by itself and needs no transaction.
void Store::recordMissionAbort(std::string_view fbId, int actId, int msnId) {
    std::lock_guard lock(mutex_);
    SqliteStatement(*db_,
                    "INSERT INTO mission_events (fb_id, act_id, msn_id, kind, completed, data, at) "
                    "VALUES (?1, ?2, ?3, 'abort', 0, '', ?4)")
        .bind(1, fbId)
        .bind(2, actId)
        .bind(3, msnId)
        .bind(4, now())
        .run();
}

// Counts over all activities. For ends of mission 4 that were completed, not completed and
// completed, the map holds 4 with 2; a mission without a completed end has no entry.
std::map<int, int> Store::completionCounts(std::string_view fbId) {
    std::lock_guard lock(mutex_);
    SqliteStatement query(*db_,
                          "SELECT msn_id, COUNT(*) FROM mission_events "
                          "WHERE fb_id = ?1 AND kind = 'end' AND completed = 1 GROUP BY msn_id");
    query.bind(1, fbId);
    std::map<int, int> counts;
    while (query.step()) counts[static_cast<int>(query.integerAt(0))] = static_cast<int>(query.integerAt(1));
    return counts;
}

void Store::increaseTag(std::string_view fbId, int actId, std::string_view tag) {
    std::lock_guard lock(mutex_);
    increaseTagLocked(fbId, actId, tag);
}

// The caller must hold mutex_. The first raise inserts the row with 1, later ones add 1 within the
// same SQL statement, so no separate read is needed.
void Store::increaseTagLocked(std::string_view fbId, int actId, std::string_view tag) {
    SqliteStatement(*db_,
                    "INSERT INTO tags (fb_id, act_id, tag, value) VALUES (?1, ?2, ?3, 1) "
                    "ON CONFLICT (fb_id, act_id, tag) DO UPDATE SET value = value + 1")
        .bind(1, fbId)
        .bind(2, actId)
        .bind(3, tag)
        .run();
}

// Holds only counters raised at least once; a reader has to supply the zeros for the rest.
std::map<std::string, int> Store::tags(std::string_view fbId, int actId) {
    std::lock_guard lock(mutex_);
    SqliteStatement query(*db_, "SELECT tag, value FROM tags WHERE fb_id = ?1 AND act_id = ?2");
    query.bind(1, fbId).bind(2, actId);
    std::map<std::string, int> values;
    while (query.step()) values[query.textAt(0)] = static_cast<int>(query.integerAt(1));
    return values;
}

// Replaces the former text as a whole; nothing is merged.
void Store::saveMemberInfo(std::string_view fbId, int actId, std::string_view mbrInfo) {
    std::lock_guard lock(mutex_);
    SqliteStatement(*db_, "INSERT OR REPLACE INTO member_info (fb_id, act_id, mbr_info) VALUES (?1, ?2, ?3)")
        .bind(1, fbId)
        .bind(2, actId)
        .bind(3, mbrInfo)
        .run();
}

std::string Store::memberInfo(std::string_view fbId, int actId) {
    std::lock_guard lock(mutex_);
    SqliteStatement query(*db_, "SELECT mbr_info FROM member_info WHERE fb_id = ?1 AND act_id = ?2");
    query.bind(1, fbId).bind(2, actId);
    // An empty result means either that nothing was saved or that an empty text was.
    return query.step() ? query.textAt(0) : std::string();
}

void Store::recordPayout(const Payout& payout) {
    std::lock_guard lock(mutex_);
    SqliteStatement(*db_,
                    "INSERT INTO payouts (fb_id, msn_id, account, base_units, transaction_id, at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, payout.fbId)
        .bind(2, payout.msnId)
        .bind(3, payout.account)
        .bind(4, payout.baseUnits)
        .bind(5, payout.transactionId)
        .bind(6, now())
        .run();
}

// One entry per payout, unsummed and in no promised order. lower() folds ASCII letters only, which
// is enough for hexadecimal addresses.
std::vector<std::string> Store::payoutBaseUnitsTo(std::string_view account) {
    std::lock_guard lock(mutex_);
    // Addresses differ only in their checksum capitals between writers, so compare without case.
    SqliteStatement query(*db_, "SELECT base_units FROM payouts WHERE lower(account) = lower(?1)");
    query.bind(1, account);
    std::vector<std::string> amounts;
    while (query.step()) amounts.push_back(query.textAt(0));
    return amounts;
}

// Each submission adds a row, so earlier answers of the same member are kept.
void Store::saveSurveyAnswers(std::string_view fbId, std::string_view sheetId, std::string_view user,
                              std::string_view answers) {
    std::lock_guard lock(mutex_);
    SqliteStatement(*db_,
                    "INSERT INTO survey_answers (fb_id, sheet_id, user, answers, at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, fbId)
        .bind(2, sheetId)
        .bind(3, user)
        .bind(4, answers)
        .bind(5, now())
        .run();
}

std::vector<std::string> Store::surveyAnswers(std::string_view fbId, std::string_view sheetId) {
    std::lock_guard lock(mutex_);
    // rowid is the same as the id column here, so the answers come back in the order they were
    // stored, oldest first.
    SqliteStatement query(*db_, "SELECT answers FROM survey_answers WHERE fb_id = ?1 AND sheet_id = ?2 ORDER BY rowid");
    query.bind(1, fbId).bind(2, sheetId);
    std::vector<std::string> answers;
    while (query.step()) answers.push_back(query.textAt(0));
    return answers;
}

}  // namespace kest::devserver
