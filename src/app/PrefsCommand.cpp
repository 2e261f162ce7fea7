/*
 * Runs one preference command on a data folder and reports by exit status. RunPrefsCommand splits
 * the words into options, command and operands and checks them against a table, so a wrong command
 * never reaches the folder. A writing command then takes the folder's lock, a reading one does
 * without; the store is opened, installed as the active one of a fresh RunContext, and handed to
 * Run, which carries out the command. Run relies on those earlier checks when it indexes the
 * operands.
 */
#include "app/PrefsCommand.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "engine/Log.h"
#include "engine/RunContext.h"
#include "engine/ShownText.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/FolderLock.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/SaveData.h"
#include "persistence/zWrenDataPackString.h"
#include "services/online/OnlineRecords.h"

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: match3 prefs [--data-dir DIR] [--force] COMMAND\n"
    "  list                        every key, sorted: key<TAB>type<TAB>value\n"
    "  get KEY                     one key in the same form\n"
    "  set KEY int|string VALUE    store a value\n"
    "  delete KEY                  remove a key\n"
    "  wipe                        erase everything and reset the records\n"
    "  decode KEY                  the data pack stored under KEY, one entry a line\n"
    "Tabs, line breaks and backslashes inside keys and values are shown as \\t, \\n, \\r and \\\\,\n"
    "other control characters and bytes that are not UTF-8 as \\xNN.\n"
    "A row that cannot be read is listed as key<TAB>malformed<TAB>why; set and delete repair it.\n"
    "A game's own record is written only with its own type, unless --force is given.\n"
    "While a game runs on the folder, list, get and decode work and the other commands refuse.\n";

// Strict on purpose: what is typed is what gets stored.
std::optional<std::int32_t> ParseTypedInt(const std::string& text) {
    // from_chars reports a value outside 32 bits, such as 2147483648, and takes no leading space
    // or plus sign; "5x" leaves stop before x and is refused as well.
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// Keeps one key per line whatever the stored text holds, and the terminal as it was: tabs,
// line breaks and backslashes in their short forms, other control characters and broken
// bytes as the leaderboard shows them.
std::string Escaped(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        switch (text[at]) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: {
                // A piece may span several bytes, so the position moves by its length and continue
                // skips the single step below, which is for the four short forms.
                const ShownPiece piece = NextShownPiece(text, at);
                out += piece.text;
                at += piece.bytes;
                continue;
            }
        }
        ++at;
    }
    return out;
}

// Writes one row as key, type and value with tabs between. Both texts are escaped, so a tab in the
// row is a separator and not data.
void PrintLine(std::ostream& out, const std::string& key, const PreferenceStore::Value& value) {
    // The device's signing key stays on the device: a listing pasted into a report must not
    // carry it.
    if (key == OnlineRecords::kSecretKey) {
        out << Escaped(key) << "\tstring\t(secret, not shown)\n";
    } else if (const auto* n = std::get_if<std::int32_t>(&value)) {
        out << Escaped(key) << "\tint\t" << *n << '\n';
    } else {
        out << Escaped(key) << "\tstring\t" << Escaped(std::get<std::string>(value)) << '\n';
    }
}

// Tests the kinds in turn; what is none of the first three is reported as a string.
std::string KindName(const DataPackValue& value) {
    if (std::holds_alternative<bool>(value)) return "bool";
    if (std::holds_alternative<std::int32_t>(value)) return "int";
    if (std::holds_alternative<float>(value)) return "float";
    return "string";
}

// The type each of the game's own records is read with; null for any other key.
const char* RecordType(const std::string& key) {
    // Built on the first call and kept. These types are what stops set from storing a record in a
    // form the game does not read.
    static const std::map<std::string, const char*> kTypes = {
        {SaveData::kDateKey, "string"},        {SaveData::kOptionGroup, "string"},      {SaveData::kMusicKey, "string"},
        {SaveData::kSfxKey, "string"},         {SaveData::kHighScoreGroup, "string"},   {SaveData::kHighScoreDataKey, "string"},
        {SaveData::kHeartKey, "int"},          {SaveData::kQuitTimeKey, "string"},      {SaveData::kRechargeKey, "int"},
    };
    auto it = kTypes.find(key);
    return it != kTypes.end() ? it->second : nullptr;
}

struct Command {
    std::optional<std::string> dataDir;
    bool force = false;
    std::string name;
    std::vector<std::string> operands;
};

// The log goes to err while the command runs.
class LogToStream {
public:
    // SetSink hands back the sink it replaces, which the destructor puts in place again, on early
    // returns and exceptions too. The sink holds err by reference, so the stream must outlive this
    // object.
    explicit LogToStream(std::ostream& err)
        : previous_(Log::SetSink([&err](LogLevel level, std::string_view text) { err << '[' << Log::LevelName(level) << "] " << text << '\n'; })) {}
    ~LogToStream() { Log::SetSink(std::move(previous_)); }
    // A copy would restore the sink a second time.
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    Log::Sink previous_;
};

int Usage(std::ostream& err, const std::string& problem) {
    err << "match3 prefs: " << problem << '\n' << kUsageText;
    return kUsage;
}

// Carries out a command whose name and operand count have been checked. store must be the active
// store, because wipe works through SaveData and not through this reference. Problems with the key
// are told on err and give kRefused.
int Run(const Command& command, PreferenceStore& store, std::ostream& out, std::ostream& err) {
    const auto& ops = command.operands;
    if (command.name == "list") {
        // Readable and malformed rows share one map so that they come out sorted together. An
        // empty value marks a malformed row, and emplace keeps the value already there if a key is
        // in both.
        std::map<std::string, std::optional<PreferenceStore::Value>> rows;
        for (auto& [key, value] : store.All()) rows.emplace(key, std::move(value));
        const auto malformed = store.Malformed();
        for (const auto& [key, why] : malformed) rows.emplace(key, std::nullopt);
        for (const auto& [key, value] : rows) {
            if (value) PrintLine(out, key, *value);
            else out << Escaped(key) << "\tmalformed\t" << Escaped(malformed.at(key)) << '\n';
        }
        return kDone;
    }
    if (command.name == "wipe") {
        SaveData::DeleteAndInit(true);
        return kDone;
    }
    // list and wipe have returned by now; the commands left have at least a key, so ops[0] exists.
    // A delete whose key the store does not have passes over the next branch and meets the lookup
    // further down, so it is answered with "no key" and status 1.
    const std::string& key = ops[0];
    // A malformed row is still there: it can be deleted or written over.
    if (command.name == "delete" && store.HasKey(key)) {
        store.DeleteKey(key);
        store.Flush();
        return kDone;
    }
    if (command.name == "set") {
        // own is compared with the typed type by content: an int record set with "string" is
        // refused, while a key that is not in the table may take either type.
        if (const char* own = RecordType(key); own != nullptr && ops[1] != own && !command.force) {
            err << "match3 prefs: \"" << key << "\" is one of the game's records and holds " << (std::string(own) == "int" ? "an int" : "a string")
                << "; the game would not read a " << ops[1] << " there (give --force to write it anyway)\n";
            return kRefused;
        }
        // ParseTypedInt cannot come back empty here, as RunPrefsCommand has already refused text
        // that does not parse.
        if (ops[1] == "int") store.SetInt(key, *ParseTypedInt(ops[2]));
        else store.SetString(key, ops[2]);
        // Flushed before returning, while the caller still holds the folder's lock.
        store.Flush();
        return kDone;
    }
    const auto value = store.Get(key);
    if (!value) {
        err << "match3 prefs: no key \"" << Escaped(key) << "\"\n";
        return kRefused;
    }
    if (command.name == "get") {
        PrintLine(out, key, *value);
    } else if (command.name == "decode") {
        // decode has its own test for this key, since it prints without PrintLine, where get and
        // list hide it.
        if (key == OnlineRecords::kSecretKey) {
            err << "match3 prefs: \"" << key << "\" is the device's secret key, which is not shown\n";
            return kRefused;
        }
        if (!std::holds_alternative<std::string>(*value)) {
            err << "match3 prefs: \"" << Escaped(key) << "\" holds an integer, not a data pack\n";
            return kRefused;
        }
        zWrenDataPackString pack;
        if (!pack.DecodeDataPackString(zWrenDataPackString::PrefsGetStringUTF8(store, key))) {
            err << "match3 prefs: \"" << Escaped(key) << "\" does not hold a data pack (its text does not open with WDPS)\n";
            return kRefused;
        }
        for (const auto& [name, entry] : pack.Entries())
            out << Escaped(name) << '\t' << KindName(entry) << '\t' << Escaped(zWrenDataPackString::ValueText(entry)->first) << '\n';
    }
    return kDone;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Command command;
    std::size_t at = 0;
    // Help is looked for only as the first word; after an option, --help is an unknown option.
    if (at < args.size() && (args[at] == "--help" || args[at] == "-h")) {
        out << kUsageText;
        out.flush();
        if (out) return kDone;
        err << "match3 prefs: could not write the output\n";
        return kRefused;
    }
    // Options come before the command; each at most once.
    for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
        if (args[at] == "--data-dir") {
            if (command.dataDir) return Usage(err, "--data-dir given twice");
            if (at + 1 >= args.size() || args[at + 1].empty()) return Usage(err, "--data-dir needs a folder");
            command.dataDir = args[++at];
        } else if (args[at] == "--force") {
            if (command.force) return Usage(err, "--force given twice");
            command.force = true;
        } else {
            return Usage(err, "unknown option \"" + args[at] + "\"");
        }
    }
    if (at >= args.size()) return Usage(err, "no command given");
    // The option loop stopped at the first word without "--", so later words are operands even
    // when they begin with it, as in set KEY string --x.
    command.name = args[at++];
    command.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());

    struct Shape {
        const char* name;
        std::size_t operands;
        bool writes;
    };
    // Name, operand count and whether the command writes. set has 3 for KEY, type and VALUE;
    // writes decides below on the lock and on how the store is opened.
    static constexpr Shape kShapes[] = {{"list", 0, false}, {"get", 1, false}, {"set", 3, true},
                                        {"delete", 1, true}, {"wipe", 0, true}, {"decode", 1, false}};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (command.name == s.name) shape = &s;
    if (shape == nullptr) return Usage(err, "unknown command \"" + command.name + "\"");
    if (command.operands.size() != shape->operands)
        return Usage(err, "\"" + command.name + "\" takes " + std::to_string(shape->operands) + " argument(s), got " +
                              std::to_string(command.operands.size()));
    if (command.force && command.name != "set") return Usage(err, "--force goes with set only");
    // Checked here so that a wrong word gives status 2 before the folder is locked or opened.
    if (command.name == "set") {
        const std::string& type = command.operands[1];
        if (command.operands[0].empty()) return Usage(err, "the key must not be empty");
        if (type != "int" && type != "string") return Usage(err, "unknown type \"" + type + "\" (use int or string)");
        if (type == "int" && !ParseTypedInt(command.operands[2]))
            return Usage(err, "\"" + command.operands[2] + "\" is not a 32-bit integer");
    }

    LogToStream logToErr(err);
    int status = kDone;
    try {
        std::filesystem::path folder;
        // Declared outside the branch and ahead of run, so it outlives both the command and its
        // context.
        std::shared_ptr<FolderLock> lock;  // held until the change is written
        if (shape->writes) {
            folder = DataFolder::Resolve(command.dataDir);
            std::string problem;
            FolderLock::Result taken = FolderLock::Result::Failed;
            lock = FolderLock::Hold(folder, taken, problem);
            // The running game would overwrite the change with what it holds in memory.
            if (taken == FolderLock::Result::HeldElsewhere) {
                err << "match3 prefs: a game is running on the data folder " << folder.string()
                    << "; close it first (it would overwrite the change); nothing was changed\n";
                return kRefused;
            }
            // Any other failure to get the lock leaves it null, with the reason in problem.
            if (!lock) {
                err << "match3 prefs: " << problem << "; nothing was changed\n";
                return kRefused;
            }
        } else {
            // Reading creates nothing: a folder or file that is not there reads as empty.
            folder = command.dataDir ? std::filesystem::path(*command.dataDir) : DataFolder::Default();
            std::error_code ec;
            if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
                throw std::runtime_error("the data folder " + folder.string() + " is not a folder");
        }
        // The command's store is the active one of a run of its own (wipe goes through SaveData).
        RunContext run;
        Preferences::Install(PreferenceStore::OpenAsItIs(folder, !shape->writes));
        status = Run(command, Preferences::Active(), out, err);
    } catch (const std::exception& e) {
        err << "match3 prefs: " << e.what() << "; nothing was changed\n";
        return kRefused;
    }
    // A listing cut short must not pass for success, so the flush comes before the test.
    out.flush();
    if (!out) {
        err << "match3 prefs: could not write the output\n";
        return kRefused;
    }
    return status;
}
