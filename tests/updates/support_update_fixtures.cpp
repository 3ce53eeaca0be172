/*
 * Builds the update tests' fixtures by running real tools: minisign for keys and signatures, the
 * mingw binutils for installers, openssl for a certificate and python3 for the fake update
 * service. Each maker writes its files below a folder the caller names and returns paths or
 * contents, and a tool that fails becomes an exception. FakeUpdateServer takes a Certificate,
 * starts the script as a child process and learns its ports from the first line it prints. After
 * that, tests and server share only the served folder: set_manifest() writes manifests into it and
 * requests() reads the log from it.
 */
#include "updates/support_update_fixtures.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "platform/crypto_base64.hpp"
#include "platform/https_download.hpp"
#include "support/file_content.hpp"
#include "support/run_program.hpp"

// POSIX leaves it to the program to declare environ; the spawned server is given the test's own
// environment through it.
extern char** environ;

namespace update_fixtures {

namespace {

using testing_support::read_file;
using testing_support::run_program;
using testing_support::write_file;

// Throws on any exit code but 0, so a maker never goes on to read a file its tool did not write.
// The message names only the program, the first argument.
void must_run(const std::vector<std::string>& arguments) {
    const auto run = run_program(arguments);
    if (run.exit_code != 0)
        throw std::runtime_error("fixture tool failed: " + arguments.front());
}

// The folder above tests/, from the environment, so that the server script is found whatever the
// working directory is. An unset variable throws, as building a string from a null pointer would
// be undefined.
std::string source_dir() {
    const char* dir = std::getenv("CORVANTA_SOURCE_DIR");
    if (!dir)
        throw std::runtime_error("CORVANTA_SOURCE_DIR is not set");
    return dir;
}

// A VERSIONINFO string: the script's quotes doubled.
std::string rc_text(const std::string& text) {
    // The result also carries its enclosing quotes: a"b becomes "a""b". Backslashes pass through
    // as they are, so the resource compiler still reads them as escapes.
    std::string quoted;
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "\"" + quoted + "\"";
}

}  // namespace

// Two pairs in one folder need different names: -f overwrites files that exist. -W makes a secret
// key without a password, so neither this call nor a later signing stops at a prompt.
Keys make_keys(const std::filesystem::path& folder, const std::string& name) {
    Keys keys{folder / (name + ".pub"), folder / (name + ".sec"), {}};
    std::filesystem::create_directories(folder);
    must_run({"minisign", "-G", "-W", "-f", "-p", keys.public_file.string(), "-s",
              keys.secret_file.string()});
    // The whole file is encoded, its comment line included, not just the key line.
    keys.pubkey = platform::base64_encode(read_file(keys.public_file));
    return keys;
}

// The signature lands beside the file, as installer.exe.minisig for installer.exe, and a second
// signing of the same file overwrites it. The text is returned, so earlier results stay valid. -t
// fixes the trusted comment; without it minisign would write one with the current time.
std::string signature_file(const Keys& keys, const std::filesystem::path& file, bool legacy,
                           const std::string& trusted_comment) {
    const std::filesystem::path out = file.string() + ".minisig";
    std::vector<std::string> arguments{"minisign", "-S",           "-s", keys.secret_file.string(),
                                       "-m",       file.string(),  "-x", out.string(),
                                       "-t",       trusted_comment};
    if (legacy)
        arguments.push_back("-l");
    must_run(arguments);
    return read_file(out);
}

std::string sign(const Keys& keys, const std::filesystem::path& file, bool legacy,
                 const std::string& trusted_comment) {
    return platform::base64_encode(signature_file(keys, file, legacy, trusted_comment));
}

// Writes the resource script, compiles it and a one-instruction program to objects, then links
// both. The intermediate files stay in the folder, so two installers built in the same folder
// replace each other's.
std::vector<std::uint8_t> make_installer(const std::filesystem::path& folder,
                                         const Identity& identity) {
    std::filesystem::create_directories(folder);
    const auto rc = folder / "version.rc";
    // The numeric versions are constant; only the ProductVersion string follows the identity. The
    // block name 040904b0 joins the two numbers of the Translation entry below in hex: 0x409 and
    // 1200, which is 0x04b0.
    std::string script =
        "1 VERSIONINFO\nFILEVERSION 0,13,15,0\nPRODUCTVERSION 0,13,15,0\nBEGIN\n"
        "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n";
    script += "      VALUE \"ProductName\", " + rc_text(identity.product) + "\n";
    script += "      VALUE \"CORVANTABundleId\", " + rc_text(identity.bundle) + "\n";
    if (identity.platform)
        script += "      VALUE \"CORVANTAPlatform\", " + rc_text(*identity.platform) + "\n";
    script += "      VALUE \"ProductVersion\", " + rc_text(identity.version) + "\n    END\n";
    // This table holds the platform and nothing else. With identity.platform left empty, the
    // platform is then found only under the second translation.
    if (identity.second_table_with_platform)
        script +=
            "    BLOCK \"040704b0\"\n    BEGIN\n"
            "      VALUE \"CORVANTAPlatform\", \"windows-x86_64\"\n    END\n";
    script += "  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n";
    // Every string table needs its pair here, so the second pair appears exactly when the second
    // table does.
    script += identity.second_table_with_platform
                  ? "    VALUE \"Translation\", 0x409, 1200, 0x407, 1200\n"
                  : "    VALUE \"Translation\", 0x409, 1200\n";
    script += "  END\nEND\n";
    write_file(rc, script);
    const auto start = folder / "start.s";
    // The linker needs an entry point, and a single ret is enough for one. No runtime library is
    // linked.
    write_file(start, ".globl _start\n_start:\n  ret\n");
    const auto resource = folder / "version.o";
    const auto code = folder / "start.o";
    const auto exe = folder / "installer.exe";
    must_run({"x86_64-w64-mingw32-windres", "--preprocessor=cpp", rc.string(), "-O", "coff", "-o",
              resource.string()});
    must_run({"x86_64-w64-mingw32-as", start.string(), "-o", code.string()});
    must_run({"x86_64-w64-mingw32-ld", "-e", "_start", code.string(), resource.string(), "-o",
              exe.string()});
    return testing_support::read_bytes(exe);
}

Certificate make_certificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Certificate certificate{folder / "server.pem", folder / "server.key"};
    // -nodes leaves the key unencrypted, so it loads without a passphrase. The address has to be
    // in subjectAltName, since TLS clients match an IP address there, and CA:TRUE lets the same
    // certificate serve as the trust anchor that clients get as their CA file.
    must_run({"openssl",
              "req",
              "-x509",
              "-newkey",
              "ec",
              "-pkeyopt",
              "ec_paramgen_curve:P-256",
              "-nodes",
              "-days",
              "2",
              "-subj",
              "/CN=127.0.0.1",
              "-addext",
              "subjectAltName=IP:127.0.0.1",
              "-addext",
              "basicConstraints=critical,CA:TRUE",
              "-keyout",
              certificate.key.string(),
              "-out",
              certificate.cert.string()});
    return certificate;
}

FakeUpdateServer::FakeUpdateServer(const Certificate& certificate,
                                   const std::filesystem::path& folder)
    : folder_(folder) {
    std::filesystem::create_directories(folder);
    int input[2];
    int output[2];
    // Close-on-exec keeps the pipe ends out of other programs the tests start. The copies dup2
    // makes in the child as descriptors 0 and 1 do not carry the flag, so those two survive the
    // exec.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string script = source_dir() + "/tests/support/fake_update_server.py";
    std::vector<std::string> arguments{"python3", script, certificate.cert.string(),
                                       certificate.key.string(), folder.string()};
    // posix_spawnp wants mutable, null-terminated pointers. They point into the strings of
    // arguments, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    // The parent's copies of the child's ends must go: with output[1] still open here, the read
    // below would never see end of file if the child died before printing its line.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    if (spawned != 0)
        throw std::runtime_error("could not start the fake update server");
    std::string line;
    char c = 0;
    // Blocks until the server has printed its line or closed its output, so no waiting time has to
    // be guessed.
    while (::read(output[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(output[0]);
    std::istringstream fields(line);
    std::string token;
    // The line "40001 40002 abc" gives the two ports and the token abc. An empty line leaves both
    // ports at 0 and the token empty, which the next test refuses.
    fields >> port1_ >> port2_ >> token;
    if (port1_ == 0 || port2_ == 0 || token.empty())
        throw std::runtime_error("the fake update server did not start");
    // What answers on the ports must be this server.
    for (const std::uint16_t port : {port1_, port2_}) {
        const auto whoami =
            platform::https_get({.url = "https://127.0.0.1:" + std::to_string(port) + "/whoami",
                                 .ca_file = certificate.cert,
                                 .max_bytes = 1024});
        if (!whoami || *whoami != token)
            throw std::runtime_error("another server answers on the fake's port");
    }
    // Clears the log after the probes above, so that requests() shows what the test itself caused.
    // A log that does not exist is no error for remove.
    std::filesystem::remove(folder_ / "requests.jsonl");
}

FakeUpdateServer::~FakeUpdateServer() {
    ::close(input_);
    // The guard matters because kill with -1 signals every process the user may signal. waitpid
    // then reaps the child, so the server is gone when the destructor returns.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string FakeUpdateServer::endpoint(int index) const {
    return "https://127.0.0.1:" + std::to_string(port(index)) + "/print/windows/latest.json";
}

std::string FakeUpdateServer::installer_url(const std::string& name,
                                            const std::string& query) const {
    // Always the first port. The query is given without its question mark: x=1 ends the address in
    // ?x=1.
    return "https://127.0.0.1:" + std::to_string(port1_) + "/dl/" + name +
           (query.empty() ? "" : "?" + query);
}

void FakeUpdateServer::set_manifest(int index, const std::string& body) const {
    write_file(folder_ / ("manifest-" + std::to_string(index) + ".json"), body);
}

std::vector<std::string> FakeUpdateServer::requests() const {
    std::vector<std::string> lines;
    std::istringstream all(read_file(folder_ / "requests.jsonl"));
    for (std::string line; std::getline(all, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FakeUpdateServer::installer_requests() const {
    std::vector<std::string> lines;
    // Matches the raw text of a log line, with one space after the colon. A log written with other
    // JSON separators would yield no lines here.
    for (const std::string& line : requests())
        if (line.find("\"path\": \"/dl/") != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
    // The three texts go in without JSON escaping, so a quote or backslash in one of them breaks
    // the manifest.
    return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2025-06-01T12:00:00Z",)" +
           R"("platforms":{"windows-x86_64":{"url":")" + url + R"(","signature":")" + signature +
           R"("}}})";
}

}  // namespace update_fixtures
